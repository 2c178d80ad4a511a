/*
 * Checks the file work behind publishing a build on POSIX systems: finding the mounted folder of a
 * network directory, turning file times into DOS ages, and copying, reading, linking, renaming and
 * removing files. The folder lookup runs on a fixed mount table; the file tests use real files in
 * a temporary folder of their own. Results carry a status, and the tests compare it to tell a
 * missing file from one in use, an unsupported request or another failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "posix_handles.h"
#include "posix_publish_files.h"
#include "smb_mounts.h"
#include "temp_folder.h"

namespace pelimar {
namespace {

using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

TEST(PosixPublishPaths, TheMountedFolderOfANetworkDirectory) {
    const std::string& mounts = testing::kSmbMounts;
    // Server and share are matched whole and in any letter case, so "sharedocs" is not "share" and
    // a full host name is not its short form. A mount showing only a folder of its share serves
    // just that part: `\\srv\s\sub\x` is found, `\\srv\s\x` is not. `\\server\share\deep` has no
    // folder because another share is mounted at that place.
    const struct {
        const char* netDir;
        std::optional<std::string> folder;
    } cases[] = {
        {"\\\\server\\share\\sales\\", "/mnt/net/sales"},
        {"\\\\SERVER\\Share\\sales\\", "/mnt/net/sales"},
        {"\\\\server\\share\\", "/mnt/net"},
        {"\\\\server\\share", "/mnt/net"},
        {"\\\\server\\sharedocs\\sales\\", std::nullopt},
        {"\\\\server.example.com\\share\\sales\\", std::nullopt},
        {"\\\\other\\disk\\x\\", "/mnt/net/deep/x"},
        {"\\\\srv\\s\\sub\\x\\", "/mnt/bind dir/x"},
        {"\\\\srv\\s\\x\\", std::nullopt},
        {"\\\\files\\apps\\sales\\v2\\", "/srv/apps/v2"},
        {"\\\\files\\apps\\", std::nullopt},
        // Covered by a later mount: the folder shows another share.
        {"\\\\first\\old\\x\\", std::nullopt},
        {"\\\\second\\new\\x\\", "/mnt/twice/x"},
        {"\\\\server\\share\\deep\\x\\", std::nullopt},
        {"X:\\apps\\", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MountedFolderFromMounts(c.netDir, mounts), c.folder) << c.netDir;
}

// Windows converts with today's offset from UTC whatever the date: the same offset for all.
TEST(PosixPublishAges, LocalTimeAtTheGivenOffsetInTwoSecondSteps) {
    const FileTime utc = FileTimeFromUnix(1'797'325'201, 999'999'999);  // 2026-12-15 09:00:01.999999999 UTC
    // Odd seconds are cut down, not rounded: nearly 09:00:02 still gives 09:00:00, and only the
    // full second added further down reaches 09:00:02.
    EXPECT_EQ(AgeText(AgeWithOffset(utc, 0)), "2026-12-15 09:00:00");
    EXPECT_EQ(AgeText(AgeWithOffset(utc, 3600)), "2026-12-15 10:00:00");
    // Ten hours back from 09:00 crosses midnight, so the date must change along with the hour.
    EXPECT_EQ(AgeText(AgeWithOffset(utc, -10 * 3600)), "2026-12-14 23:00:00");
    EXPECT_EQ(AgeText(AgeWithOffset(utc + kTicksPerSecond, 0)), "2026-12-15 09:00:02");
    EXPECT_EQ(AgeWithOffset(FileTimeFromUnix(0), 0), kNoAge) << "1970 is before DOS dates begin";

    PosixPublishFiles files;
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // `tm` counts years from 1900 and months from 0, hence the two additions. The moment is now,
    // so its own offset and today's are the same.
    EXPECT_EQ(files.AgeOf(FileTimeFromUnix(now)), DosFileAge(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                            local.tm_hour, local.tm_min, local.tm_sec));
}

TEST(PosixPublishFiles, ACopyIsWrittenStampedAndReadBack) {
    TempFolder dir;
    PosixPublishFiles files;
    const std::string copy = dir / "Sales.exe.pelimar-new";
    // The 17 bytes past 3 MiB keep the size off any block boundary, so the last part of the copy
    // is a short one.
    const std::string bytes(3 * 1024 * 1024 + 17, 'x');
    // The fraction is a whole number of 100 ns ticks, so the time can come back exactly equal
    // instead of merely close.
    const FileTime time = FileTimeFromUnix(1'797'325'201, 123'456'700);
    ASSERT_TRUE(files.WriteCopy(copy, bytes, time));
    const FileFacts facts = files.Facts(copy);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts.size, bytes.size());
    EXPECT_EQ(facts.stamp.time, time);
    EXPECT_EQ(facts.stamp.age, files.AgeOf(time));
    const FileContent back = files.ReadBack(copy);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.bytes, bytes);
    EXPECT_EQ(back.stamp.time, time);

    EXPECT_EQ(files.WriteCopy(copy, "again", time).status, FileStatus::Failed) << "a copy never replaces a file";
    EXPECT_EQ(Slurp(copy), bytes);
    // A folder that isn't there reads as Missing, unlike the taken name above, which is Failed.
    EXPECT_EQ(files.WriteCopy(dir / "none/Sales.exe", "x", time).status, FileStatus::Missing);
}

TEST(PosixPublishFiles, ABuildStillOpenForWritingIsInUse) {
    TempFolder dir;
    PosixPublishFiles files;
    const std::string build = dir / "Sales.exe";
    Spill(build, "MZ build");
    {
        // The block closes this descriptor at its end; were it still open, the read in the next
        // block would find a writer too.
        const FileDescriptor compiler(open(build.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(compiler.Valid());
        EXPECT_EQ(files.ReadWhole(build).status, FileStatus::InUse);
    }
    {
        const FileDescriptor reader(open(build.c_str(), O_RDONLY | O_CLOEXEC));
        const FileContent content = files.ReadWhole(build);
        ASSERT_TRUE(content) << content.error << ": a reader is no writer";
        EXPECT_EQ(content.bytes, "MZ build");
    }
    EXPECT_EQ(files.ReadWhole(dir / "Missing.exe").status, FileStatus::Missing);
    // The folder exists, so it isn't Missing; it just can't be read as a file.
    EXPECT_EQ(files.ReadWhole(dir.Path()).status, FileStatus::Failed);
}

TEST(PosixPublishFiles, RenamesRemovalsAndNames) {
    TempFolder dir;
    PosixPublishFiles files;
    Spill(dir / "Sales.exe", "new");
    Spill(dir / "Sales.exe.previous", "old");
    ASSERT_TRUE(files.Rename(dir / "Sales.exe", dir / "Sales.exe.previous")) << "the name is replaced";
    EXPECT_EQ(Slurp(dir / "Sales.exe.previous"), "new");
    // The rename above took the first name away, so the source is gone.
    EXPECT_EQ(files.Rename(dir / "Sales.exe", dir / "x").status, FileStatus::Missing);
    std::string error;
    EXPECT_EQ(files.Names(dir.Path() + "/", error), std::optional<std::vector<std::string>>({"Sales.exe.previous"}));
    EXPECT_FALSE(files.Names(dir / "none/", error));
    EXPECT_TRUE(files.Remove(dir / "Sales.exe.previous"));
    EXPECT_EQ(files.Remove(dir / "Sales.exe.previous").status, FileStatus::Missing);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// The swap in one step: the published file gets a second name, then the copy is renamed onto
// the first, which the second keeps.
TEST(PosixPublishFiles, ALinkKeepsTheFileAFileRenamedOntoItsOtherNameReplaces) {
    TempFolder dir;
    PosixPublishFiles files;
    Spill(dir / "Sales.exe", "build 1");
    Spill(dir / "copy", "build 2");
    // Both names now belong to one file. The rename below moves only the first name to the new
    // build, so at no point is that name without a file.
    ASSERT_TRUE(files.Link(dir / "Sales.exe", dir / "Sales.exe.previous"));
    EXPECT_EQ(Slurp(dir / "Sales.exe.previous"), "build 1");
    {
        // Opened before the rename, this stays with the old file, whatever its name shows later.
        const FileDescriptor desk(open((dir / "Sales.exe").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(files.Rename(dir / "copy", dir / "Sales.exe"));
        char got[16] = {};
        // Seven is the length of "build 1"; the rest of `got` is zero, which ends the string for
        // the comparison below.
        EXPECT_EQ(read(desk.Get(), got, sizeof got), 7) << "an open file keeps its content";
        EXPECT_EQ(std::string(got), "build 1");
    }
    EXPECT_EQ(Slurp(dir / "Sales.exe"), "build 2");
    EXPECT_EQ(Slurp(dir / "Sales.exe.previous"), "build 1");

    const FileResult taken = files.Link(dir / "Sales.exe", dir / "Sales.exe.previous");
    EXPECT_EQ(taken.status, FileStatus::Failed) << "a link never replaces a file";
    EXPECT_EQ(Slurp(dir / "Sales.exe.previous"), "build 1");
    EXPECT_EQ(files.Link(dir / "Missing.exe", dir / "x").status, FileStatus::Missing);
    EXPECT_EQ(files.Link(dir.Path(), dir / "folder").status, FileStatus::Unsupported) << "Linux links no folder: EPERM";
}

}  // namespace
}  // namespace pelimar
