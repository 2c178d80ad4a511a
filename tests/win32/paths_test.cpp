/*
 * Checks how names become absolute paths and network directories, using the real Win32 calls and
 * real temporary folders. Relative names depend on the process-wide current directory, so those
 * checks run inside a helper that switches it and puts it back.
 */
#include "win32_system.h"

#include <gtest/gtest.h>

#include "network_derivation.h"
#include "win32_test_support.h"

namespace pelimar {
namespace {

using testing::TempFolder;

// Runs `body` with `directory` as the current directory, restoring the previous one after.
template <typename Body>
void InDirectory(const std::string& directory, Body body) {
    // A failed assertion here returns from this helper alone: the body is then skipped and the
    // calling test carries on.
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(directory.c_str())) << directory;
    body();
    SetCurrentDirectoryA(previous);
}

TEST(FullPath, RelativeNamesAreMadeAbsoluteAgainstTheCurrentDirectory) {
    TempFolder folder;
    InDirectory(folder.Path(), [&] {
        const std::string here = folder.Path();
        // The drive part, such as "C:". A name starting with one backslash is resolved against the
        // root of the current drive, not against the current directory.
        const std::string drive = here.substr(0, 2);
        const struct {
            std::string in, out;
        } cases[] = {
            {"sales", here + "\\sales"},
            {"sales\\", here + "\\sales\\"},
            {".\\a\\..\\sales", here + "\\sales"},
            {"\\apps\\sales", drive + "\\apps\\sales"},
            {"C:\\Work\\..\\Apps\\.\\Sales", "C:\\Apps\\Sales"},
            {"C:/Work/Sales", "C:\\Work\\Sales"},
            {R"(\\server\share\sales\)", R"(\\server\share\sales\)"},
            {"", ""},
        };
        Win32System system;
        for (const auto& c : cases) EXPECT_EQ(system.FullPath(c.in), c.out) << "[" << c.in << "]";
    });
}

// The network directory of a local folder is the folder itself, made absolute; a UNC name
// stays as it is.
TEST(NetworkDerivation, LocalFolderStaysLocalAndUncStaysUnchanged) {
    TempFolder folder("sales");
    Win32System system;
    EXPECT_EQ(system.UniversalName(folder.Path()), std::nullopt);
    EXPECT_EQ(DeriveNetDir(folder.Path(), system), folder.Path());
    EXPECT_EQ(DeriveNetDir(folder.Path() + "\\", system), folder.Path() + "\\");

    // Cuts off the last component: for "C:\T\sales" the parent is "C:\T", from where the bare name
    // "sales" must lead back to the full path.
    const std::string parent = folder.Path().substr(0, folder.Path().rfind('\\'));
    InDirectory(parent, [&] { EXPECT_EQ(DeriveNetDir("sales", system), folder.Path()); });

    EXPECT_EQ(DeriveNetDir(R"(\\server\share\sales\)", system), R"(\\server\share\sales\)");
    EXPECT_EQ(DeriveNetDir(R"(\\server\share\sales)", system), R"(\\server\share\sales)");
}

}  // namespace
}  // namespace pelimar
