// Writes that the file system refuses: a full disk, a write cut off midway, an immutable folder
// or file, a read-only file, a disk that loses what it was sent. Each must leave the project
// byte-identical, no temporary file behind, and the run must name the failed step. Immutable
// files and small disks need root.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "golden.h"
#include "posix_system.h"
#include "project_folder.h"
#include "project_rewriter.h"

// How many more fsync calls succeed before each fails with EIO; negative: all succeed.
static std::atomic<int> syncsBeforeFailure{-1};

// Every fsync of this program comes here: the one the platform layer calls to put a file on
// the disk before it takes the target's name. No file system at hand fails it on request.
extern "C" int fsync(int fd) {
    if (syncsBeforeFailure.load() == 0) {
        errno = EIO;
        return -1;
    }
    if (syncsBeforeFailure.load() > 0) --syncsBeforeFailure;
    return static_cast<int>(syscall(SYS_fsync, fd));
}

// How many more closes of a temporary file succeed before each fails with EIO; negative: all
// succeed.
static std::atomic<int> temporaryClosesBeforeFailure{-1};

// Whether `fd` is a temporary file of the platform layer's: its name begins with a dot.
static bool IsTemporaryFile(int fd) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* slash = strrchr(target, '/');
    return slash != nullptr && slash[1] == '.';
}

// Every close of this program comes here too. A file system that writes back on close (NFS, a
// network share) reports a lost write there, after the descriptor is gone, as Linux's close does.
extern "C" int close(int fd) {
    bool fails = false;
    if (temporaryClosesBeforeFailure.load() >= 0 && IsTemporaryFile(fd)) {
        fails = temporaryClosesBeforeFailure.load() == 0;
        if (!fails) --temporaryClosesBeforeFailure;
    }
    const int closed = static_cast<int>(syscall(SYS_close, fd));
    if (!fails) return closed;
    errno = EIO;
    return -1;
}

namespace pelimar {
namespace {

using namespace testing;

bool SetImmutable(const fs::path& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

bool MakeImmutable(const fs::path& path, Undo& undo) {
    if (!SetImmutable(path, true)) return false;
    undo.Add([path] { SetImmutable(path, false); });
    return true;
}

// A 64 KiB disk mounted over the (empty) folder.
bool MountSmallDisk(const fs::path& folder, Undo& undo) {
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
    undo.Add([folder] {
        if (umount2(folder.c_str(), 0) != 0) umount2(folder.c_str(), MNT_DETACH);
    });
    return true;
}

void FillDisk(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) close(fd);
}

// Files may grow to `limit` bytes; a write past it fails with EFBIG instead of a signal.
bool LimitFileSize(rlim_t limit, Undo& undo) {
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    undo.Add([old, oldHandler] {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    });
    const rlimit small{limit, old.rlim_max};
    return setrlimit(RLIMIT_FSIZE, &small) == 0;
}

const std::string& UsualSource() {
    static const std::string source = ReadGolden("usual/Sales.dpr");
    return source;
}

// The usual project with a main block of about 40 KB, more than a 64 KiB disk has left after it.
const std::string& LargeSource() {
    static const std::string source = [] {
        std::string text = UsualSource();
        std::string statements;
        while (statements.size() < 40000) statements += "  Application.ProcessMessages;\r\n";
        return text.insert(text.find("  Application.Run;"), statements);
    }();
    return source;
}

struct Fault {
    const char* name;
    bool needsRoot;
    const std::string& (*source)();
    // Puts the fault in place around the project file; false when this machine cannot.
    std::function<bool(const fs::path& folder, Undo& undo)> before;
    std::function<bool(const fs::path& folder, Undo& undo)> after;
    RunOutcome outcome;
    const char* message;
    std::vector<std::string> names;
    const char* why = nullptr;  // the run's reason, where this fault fixes it
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

bool Nothing(const fs::path&, Undo&) { return true; }

// The disk reports that the `nth` file sent to it (0: the first) did not arrive.
auto SyncFails(int nth) {
    return [nth](const fs::path&, Undo& undo) {
        syncsBeforeFailure = nth;
        undo.Add([] { syncsBeforeFailure = -1; });
        return true;
    };
}

// The disk reports on close that the `nth` file sent to it (0: the first) was lost.
auto CloseFails(int nth) {
    return [nth](const fs::path&, Undo& undo) {
        temporaryClosesBeforeFailure = nth;
        undo.Add([] { temporaryClosesBeforeFailure = -1; });
        return true;
    };
}

const Fault kFaults[] = {
    {"ProjectReadOnly", false, UsualSource, Nothing,
     [](const fs::path& folder, Undo&) { return chmod((folder / "Sales.dpr").c_str(), 0444) == 0; },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"ProjectImmutable", true, UsualSource, Nothing,
     [](const fs::path& folder, Undo& undo) { return MakeImmutable(folder / "Sales.dpr", undo); },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"FolderImmutable", true, UsualSource, Nothing,
     [](const fs::path& folder, Undo& undo) { return MakeImmutable(folder, undo); },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr"}},
    {"UpdateProgramReadOnly", false, UsualSource, Nothing,
     [](const fs::path& folder, Undo&) {
         Spill(folder / "Update.dpr", kOldUpdate);
         return chmod((folder / "Update.dpr").c_str(), 0444) == 0;
     },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "Update.dpr"}},
    {"UpdateProgramImmutable", true, UsualSource, Nothing,
     [](const fs::path& folder, Undo& undo) {
         Spill(folder / "Update.dpr", kOldUpdate);
         return MakeImmutable(folder / "Update.dpr", undo);
     },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "Update.dpr"}},
    {"UpdateProgramIsAFolder", false, UsualSource, Nothing,
     [](const fs::path& folder, Undo&) { return fs::create_directory(folder / "Update.dpr"); },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "Update.dpr"}},
    {"DiskFullBeforeTheRun", true, UsualSource, MountSmallDisk,
     [](const fs::path& folder, Undo&) {
         FillDisk(folder / "filler");
         return true;
     },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "filler"}},
    {"ProjectLargerThanTheSpaceLeft", true, LargeSource, MountSmallDisk, Nothing,
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"WriteCutOffMidway", false, LargeSource, Nothing,
     [](const fs::path&, Undo& undo) { return LimitFileSize(16384, undo); },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"UpdateProgramLostOnTheWayToTheDisk", false, UsualSource, Nothing, SyncFails(0),
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr"}, "Update.dpr: Input/output error"},
    // The update program and its resource file come first.
    {"ProjectLostOnTheWayToTheDisk", false, UsualSource, Nothing, SyncFails(2),
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}, "Sales.dpr: Input/output error"},
    {"UpdateProgramLostWhenClosed", false, UsualSource, Nothing, CloseFails(0),
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr"}, "Update.dpr: Input/output error"},
    {"ProjectLostWhenClosed", false, UsualSource, Nothing, CloseFails(2),
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}, "Sales.dpr: Input/output error"},
};

class WriteFault : public ::testing::TestWithParam<Fault> {};

TEST_P(WriteFault, ProjectKeepsEveryByteAndNoTemporaryFileRemains) {
    const Fault& fault = GetParam();
    if (fault.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root";
    TempFolder folder;
    Undo undo;
    if (!fault.before(folder.Path(), undo)) GTEST_SKIP() << "cannot set the fault up on this machine";
    const std::string& source = fault.source();
    Spill(folder / "Sales.dpr", source);
    ASSERT_EQ(Slurp(folder / "Sales.dpr"), source);
    if (!fault.after(folder.Path(), undo)) GTEST_SKIP() << "cannot set the fault up on this machine";

    PosixSystem system;
    const JobRun run = RunJob(system, folder / "Sales.dpr");

    ExpectFaultLeftNoTrace(folder, run, source, fault.outcome, fault.message, fault.names);
    if (fault.why != nullptr) {
        EXPECT_EQ(run.reason, fault.why);
    }
}

INSTANTIATE_TEST_SUITE_P(Posix, WriteFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& row) { return std::string(row.param.name); });

// With the folder closed to writing, the project step fails on its own, not only behind the
// update program's.
TEST(WriteFaultDirect, ImmutableFolderFailsTheProjectStep) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    TempFolder folder;
    Spill(folder / "Sales.dpr", UsualSource());
    Undo undo;
    if (!MakeImmutable(folder.Path(), undo)) GTEST_SKIP() << "no immutable flag on this file system";
    JobFields fields;
    fields.ProjectDir = folder.Path() + "/";
    fields.ProjectFile = "Sales.dpr";
    fields.ExeName = "Sales.exe";
    fields.NetDir = "\\\\server\\share\\sales\\";
    fields.UpdateName = "Update";
    PosixSystem system;
    EXPECT_FALSE(ModifyProject(fields, false, system));
    EXPECT_EQ(Slurp(folder / "Sales.dpr"), UsualSource());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"});
}

}  // namespace
}  // namespace pelimar
