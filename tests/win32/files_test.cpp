#include "win32_system.h"

#include <gtest/gtest.h>

#include "win32_handle.h"
#include "win32_test_support.h"

namespace pelimar {
namespace {

using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\nline\n\rend";
}

TEST(ReadWholeFile, GivesEveryByteOrNothing) {
    std::string error;
    TempFolder folder;
    Win32System system;
    const std::string big(3 * 65536 + 17, 'x');  // more than one read
    const struct {
        const char* name;
        std::string content;
    } cases[] = {{"empty", ""}, {"bytes", EveryByte()}, {"big", big}};
    for (const auto& c : cases) {
        Spill(folder / c.name, c.content);
        EXPECT_EQ(system.ReadWholeFile(folder / c.name, error), c.content) << c.name;
    }
    EXPECT_EQ(system.ReadWholeFile(folder / "missing", error), std::nullopt);
    EXPECT_EQ(system.ReadWholeFile(folder.Path(), error), std::nullopt);
}

TEST(ReadWholeFile, FileHeldWithoutSharingCannotBeRead) {
    std::string error;
    TempFolder folder;
    Spill(folder / "Sales.dpr", "program Sales;");
    const FileHandle held(CreateFileA((folder / "Sales.dpr").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(Win32System().ReadWholeFile(folder / "Sales.dpr", error), std::nullopt);
}

TEST(WriteFileAtomically, WritesExactlyTheContentAndLeavesNoTemporaryFile) {
    std::string error;
    const struct {
        const char* name;
        const char* old;  // nullptr: no file before
        std::string content;
    } cases[] = {
        {"new file", nullptr, "program Update;\r\n"},
        {"every byte", nullptr, EveryByte()},
        {"longer file shortened", "0123456789012345678901234567890123456789", "short"},
        {"emptied", "something", ""},
        {"large", "x", std::string(5 * 1024 * 1024 + 3, 'y')},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.old) Spill(folder / "Update.dpr", c.old);
        EXPECT_TRUE(Win32System().WriteFileAtomically(folder / "Update.dpr", c.content, error)) << c.name;
        EXPECT_TRUE(Slurp(folder / "Update.dpr") == c.content) << c.name;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Update.dpr"}) << c.name;
    }
}

TEST(WriteFileAtomically, FileInTheCurrentDirectoryByItsBareName) {
    std::string error;
    TempFolder folder;
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    const bool replaced = Win32System().WriteFileAtomically("Update.dpr", "text", error);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(Slurp(folder / "Update.dpr"), "text");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Update.dpr"});
}

// Each way the target can refuse: the call fails, the old bytes stay, no temporary file remains.
TEST(WriteFileAtomically, RefusedTargetStaysAsItWas) {
    std::string error;
    const std::string old = "program Sales;\r\nbegin\r\nend.\r\n";
    {
        TempFolder folder;
        Spill(folder / "Sales.dpr", old);
        ASSERT_TRUE(SetFileAttributesA((folder / "Sales.dpr").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(Win32System().WriteFileAtomically(folder / "Sales.dpr", "new", error)) << "read-only";
        EXPECT_EQ(GetFileAttributesA((folder / "Sales.dpr").c_str()) & FILE_ATTRIBUTE_READONLY,
                  static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(Slurp(folder / "Sales.dpr"), old) << "read-only";
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"}) << "read-only";
    }
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        TempFolder folder;
        Spill(folder / "Sales.dpr", old);
        {
            const FileHandle held(CreateFileA((folder / "Sales.dpr").c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held.Valid());
            EXPECT_FALSE(Win32System().WriteFileAtomically(folder / "Sales.dpr", "new", error)) << "held, share " << share;
        }
        EXPECT_EQ(Slurp(folder / "Sales.dpr"), old) << "held, share " << share;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"}) << "held, share " << share;
    }
    {
        TempFolder folder("Sales.dpr");
        EXPECT_FALSE(Win32System().WriteFileAtomically(folder.Path(), "new", error)) << "a folder";
    }
    {
        TempFolder folder;
        EXPECT_FALSE(Win32System().WriteFileAtomically(folder / "missing\\Update.dpr", "new", error)) << "no such folder";
        EXPECT_TRUE(folder.Names().empty());
    }
}

}  // namespace
}  // namespace pelimar
