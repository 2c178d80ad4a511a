#include <ctime>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "posix_system.h"
#include "temp_folder.h"

namespace pelimar {
namespace {

namespace fs = std::filesystem;

using testing::Slurp;
using testing::TempFolder;

TEST(PosixTimeStamp, LocaleDateThenTimeLeavingOutMidnight) {
    struct tm morning {};
    morning.tm_year = 126, morning.tm_mon = 11, morning.tm_mday = 15, morning.tm_hour = 9, morning.tm_min = 5, morning.tm_sec = 7;
    struct tm midnight = morning;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    EXPECT_EQ(FormatTimeStamp(morning, "C"), "12/15/26 09:05:07");
    EXPECT_EQ(FormatTimeStamp(midnight, "C"), "12/15/26");
    EXPECT_EQ(FormatTimeStamp(morning, "no_such_locale"), "12/15/26 09:05:07");
}

TEST(PosixPaths, FullPathAndUncForms) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"net", "/home/dev/net"},
        {"./a/../b/", "/home/dev/b/"},
        {"/srv//apps/./sales", "/srv/apps/sales"},
        {"/", "/"},
        {"\\\\server\\share\\apps", "\\\\server\\share\\apps"},
        {"//server/share/apps", "\\\\server\\share\\apps"},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPathFrom(c.in, "/home/dev"), c.out) << c.in;
}

TEST(PosixPaths, UniversalNameFromSmbMounts) {
    const std::string mounts =
        "22 1 0:21 / / rw - ext4 /dev/vda rw\n"
        "40 22 0:40 / /mnt/net rw,relatime shared:5 - cifs //server/share rw\n"
        "41 40 0:41 / /mnt/net/deep rw - cifs //other/disk/ rw\n"
        "42 22 0:42 /sub /mnt/bind\\040dir rw - smb3 //srv/s rw\n"
        "43 22 0:43 / /mnt/nfs rw - nfs host:/export rw\n";
    const struct {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"/mnt/net/apps/sales", "\\\\server\\share\\apps\\sales"},
        {"/mnt/net", "\\\\server\\share"},
        {"/mnt/network", std::nullopt},
        {"/mnt/net/deep/x", "\\\\other\\disk\\x"},
        {"/mnt/bind dir/x", "\\\\srv\\s\\sub\\x"},
        {"/mnt/nfs/x", std::nullopt},
        {"/home/dev", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UniversalNameFromMounts(c.in, mounts), c.out) << c.in;
}

TEST(PosixFiles, ReplaceWritesAllAndLeavesNoTemporaryFile) {
    TempFolder dir;
    PosixSystem system;
    std::string error;
    const std::string file = dir / "Sales.dpr";
    ASSERT_TRUE(system.WriteFileAtomically(file, "first", error));
    ASSERT_TRUE(system.WriteFileAtomically(file, std::string(100000, 'x'), error));
    EXPECT_EQ(system.ReadWholeFile(file, error), std::string(100000, 'x'));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Sales.dpr"});
}

TEST(PosixFiles, ReplaceKeepsTheFileModeAndRefusesReadOnlyFiles) {
    TempFolder dir;
    PosixSystem system;
    std::string error;
    const fs::path file = dir / "Sales.dpr";
    std::ofstream(file) << "old";
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(system.WriteFileAtomically(file.string(), "new", error));
    struct stat info {};
    stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    chmod(file.c_str(), 0444);
    EXPECT_FALSE(system.WriteFileAtomically(file.string(), "newer", error));
    EXPECT_EQ(Slurp(file), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Sales.dpr"});
}

TEST(PosixFiles, ReplacingThroughALinkWritesItsTarget) {
    TempFolder dir;
    PosixSystem system;
    std::string error;
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real/Sales.dpr") << "old";
    fs::create_symlink("real/Sales.dpr", dir / "Sales.dpr");
    ASSERT_TRUE(system.WriteFileAtomically(dir / "Sales.dpr", "new", error));
    EXPECT_TRUE(fs::is_symlink(dir / "Sales.dpr"));
    EXPECT_EQ(Slurp(dir / "real/Sales.dpr"), "new");
}

TEST(PosixFiles, MissingDirectoryOrFileFails) {
    PosixSystem system;
    std::string error;
    EXPECT_FALSE(system.WriteFileAtomically("/nonexistent-dir/x/Update.dpr", "x", error));
    EXPECT_FALSE(system.ReadWholeFile("/nonexistent-dir/x/Sales.dpr", error).has_value());
}

TEST(PosixCompilerLaunch, StartsDetachedWithTwoArgumentsAndLeavesNoChild) {
    TempFolder dir;
    const fs::path record = dir / "args.txt";
    const fs::path stub = dir / "dcc32.exe";
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << record.string() << ".tmp\"\n"
                        << "ps -o sid= -p $$ | tr -d ' ' >> \"" << record.string() << ".tmp\"\n"
                        << "mv \"" << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    chmod(stub.c_str(), 0755);
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    std::string error;
    EXPECT_TRUE(PosixSystem().LaunchCompiler("/work/My Sales/Sales.exe", "/Q", error)) << error;
    setenv("PATH", oldPath.c_str(), 1);
    for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
    const std::string got = Slurp(record);
    EXPECT_TRUE(got.starts_with("/work/My Sales/Sales.exe|/Q|")) << got;
    EXPECT_NE(got.substr(got.rfind('|') + 1, std::to_string(getsid(0)).size()), std::to_string(getsid(0)));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours may be left to reap";
}

TEST(PosixCompilerLaunch, MissingCompilerIsReportedWithTheSystemsReason) {
    const std::string oldPath = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    std::string error;
    EXPECT_FALSE(PosixSystem().LaunchCompiler("x", "/Q", error));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace pelimar
