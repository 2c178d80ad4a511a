// Publishing through the Win32 layer under Wine: a desk copying the published program holds it
// open in a second process while a new build is published.

#include "win32_publish_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "fake_builds.h"
#include "golden.h"
#include "publishing.h"
#include "share_swap.h"
#include "win32_system.h"
#include "win32_test_support.h"
#include "wired_sales.h"

namespace pelimar {
namespace {

using testing::BuildOf;
using testing::FakeProgram;
using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

constexpr const char* kDeskFile = "PELIMAR_DESK_FILE";      // the file the desk copies
constexpr const char* kDeskShare = "PELIMAR_DESK_SHARE";    // "read" or "read-delete": what it lets others do
constexpr const char* kDeskEvents = "PELIMAR_DESK_EVENTS";  // the names of its ready and release events
constexpr const char* kDeskHold = "PELIMAR_DESK_HOLD";      // how long it holds the file at most, in ms
constexpr const char* kDeskCopy = "PELIMAR_DESK_COPY";      // where its copy goes

const std::string& kNetDir = testing::kSalesNetDir;

struct Event {
    explicit Event(const std::string& name) : handle(CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { CloseHandle(handle); }
    HANDLE handle;
};

// A wired Sales.dpr and a share folder beside it.
class PublishUnderWine : public ::testing::Test {
protected:
    TempFolder dir{"Sales"};
    std::string share = dir / "share";
    Win32System system;
    Win32PublishFiles files;
    FILETIME base{};

    void SetUp() override {
        Spill(dir / "Sales.dpr", testing::ReadGolden("usual/Sales.dpr"));
        std::filesystem::create_directory(share);
        testing::WireSales(system, dir / "Sales.dpr");
        // An hour ago, on an even second: FileAge counts in 2-second steps.
        FileTime hourAgo = files.Now() - 3600 * kTicksPerSecond;
        hourAgo -= hourAgo % (2 * kTicksPerSecond);
        base = {static_cast<DWORD>(hourAgo & 0xFFFFFFFF), static_cast<DWORD>(hourAgo >> 32)};
    }

    std::string Program(int n) { return FakeProgram(kNetDir + "Sales.exe", n, (512 << 10) + static_cast<std::size_t>(n)); }
    std::string Update(int n) { return FakeProgram(kNetDir + "Sales.exe", n, 4096 + static_cast<std::size_t>(n)); }

    // Build `n` of both programs in the project's folder, dated `seconds` after an hour ago.
    void Build(int n, long long seconds) {
        Spill(dir / "Sales.exe", Program(n));
        Spill(dir / "Update.exe", Update(n));
        for (const char* name : {"Sales.exe", "Update.exe"}) SetTime(dir / name, seconds);
    }
    void SetTime(const std::string& path, long long seconds) {
        const FileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ULARGE_INTEGER at{};
        at.LowPart = base.dwLowDateTime;
        at.HighPart = base.dwHighDateTime;
        at.QuadPart += static_cast<ULONGLONG>(seconds) * 10'000'000;
        const FILETIME time{at.LowPart, at.HighPart};
        ASSERT_TRUE(file.Valid() && SetFileTime(file.Get(), nullptr, nullptr, &time)) << path;
    }
    FileTime TimeOf(const std::string& path) { return files.Facts(path).stamp.time; }

    PublishResult Publish() {
        PublishRequest request;
        request.project = dir / "Sales.dpr";
        request.to = share;
        return pelimar::Publish(request, system, files);
    }

    // A desk (this program, running only Desk.DISABLED_CopiesTheProgram) opens `file` with
    // `mode` sharing and copies it slowly to `copy`, holding it until released or `holdMs` is up.
    HANDLE StartDesk(const std::string& file, const char* mode, int holdMs, const std::string& copy, const std::string& events) {
        SetEnvironmentVariableA(kDeskFile, file.c_str());
        SetEnvironmentVariableA(kDeskShare, mode);
        SetEnvironmentVariableA(kDeskEvents, events.c_str());
        SetEnvironmentVariableA(kDeskHold, std::to_string(holdMs).c_str());
        SetEnvironmentVariableA(kDeskCopy, copy.c_str());
        const HANDLE desk = testing::StartThisProgramRunning("Desk.DISABLED_CopiesTheProgram");
        for (const char* name : {kDeskFile, kDeskShare, kDeskEvents, kDeskHold, kDeskCopy}) SetEnvironmentVariableA(name, nullptr);
        return desk;
    }

    // Publishes build 2 over build 1 while a desk copies build 1 sharing it as `mode`.
    PublishResult PublishWhileADeskCopies(const char* mode, int holdMs, bool release) {
        Build(1, 0);
        EXPECT_EQ(Publish().outcome, PublishOutcome::Published);
        const std::string events = "pelimar-desk-" + std::to_string(GetCurrentProcessId());
        const Event ready(events + "-ready"), released(events + "-release");
        const HANDLE desk = StartDesk(share + "\\Sales.exe", mode, holdMs, dir / "copy.exe", events);
        EXPECT_NE(desk, nullptr);
        const HANDLE waits[] = {ready.handle, desk};
        EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0) << "the desk did not open the program";
        Build(2, 60);
        const PublishResult result = Publish();
        if (release) SetEvent(released.handle);
        EXPECT_EQ(WaitForSingleObject(desk, 60000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(desk, &code);
        EXPECT_EQ(code, 0u) << "the desk's copy failed";
        CloseHandle(desk);
        EXPECT_EQ(Slurp(dir / "copy.exe"), Program(1)) << "the desk's copy is build 1, whole";
        EXPECT_EQ(Slurp(share + "\\Sales.exe"), Program(2));
        EXPECT_EQ(Slurp(share + "\\Sales.exe.previous"), Program(1));
        EXPECT_EQ(Slurp(share + "\\Update.exe"), Update(2));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(share)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Sales.exe", "Sales.exe.previous", "Update.exe", "Update.exe.previous"}));
        return result;
    }
};

bool Says(const PublishResult& result, const std::string& start) {
    return std::any_of(result.done.begin(), result.done.end(), [&](const std::string& line) { return line.starts_with(start); });
}

// Nobody holds the program: it is replaced in one step, the build it replaces kept as
// Sales.exe.previous by a link.
TEST_F(PublishUnderWine, NobodyHoldingTheProgramItIsReplacedInOneStep) {
    Build(1, 0);
    ASSERT_EQ(Publish().outcome, PublishOutcome::Published);
    Build(2, 60);
    const PublishResult result = Publish();
    ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    for (const char* name : {"Sales.exe", "Update.exe"}) {
        EXPECT_TRUE(Says(result, std::string("linked ") + name + " as " + name + ".previous")) << name;
        EXPECT_TRUE(Says(result, std::string("renamed ") + name + ".")) << name;
    }
    EXPECT_EQ(std::count_if(result.done.begin(), result.done.end(),
                            [](const std::string& line) { return line.find(", replacing it in one step: ") != std::string::npos; }),
              2);
    EXPECT_FALSE(Says(result, "Sales.exe goes into place by two renames"));
    EXPECT_FALSE(Says(result, "Sales.exe was held"));
    EXPECT_EQ(Slurp(share + "\\Sales.exe"), Program(2));
    EXPECT_EQ(Slurp(share + "\\Sales.exe.previous"), Program(1));
    EXPECT_EQ(Slurp(share + "\\Update.exe.previous"), Update(1));
}

// A desk copying through a handle that lets nobody delete the file holds the replace up until
// its copy is done, a moment within the replace's tries: still one step.
TEST_F(PublishUnderWine, ADeskCopyingBrieflyIsWaitedForAndTheProgramReplacedInOneStep) {
    const PublishResult result = PublishWhileADeskCopies("read", 2000, false);
    EXPECT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    EXPECT_TRUE(Says(result, "Sales.exe was held by another process: replaced after ")) << "the replace did not wait";
    EXPECT_TRUE(Says(result, "renamed Sales.exe.")) << "the copy";
    EXPECT_FALSE(Says(result, "Sales.exe goes into place by two renames"));
}

// Holding it longer than the replace is tried: the link cannot go while the desk shares no
// deletion, so it is renamed aside once the desk is done, and two renames put the program in place.
TEST_F(PublishUnderWine, ADeskHoldingTheProgramPastTheReplacesTriesGetsItByTwoRenames) {
    const PublishResult result = PublishWhileADeskCopies("read", kReplaceTries * kRenamePauseMilliseconds + 2000, false);
    EXPECT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    EXPECT_TRUE(Says(result, "linked Sales.exe as Sales.exe.previous"));
    EXPECT_TRUE(Says(result, "Sales.exe goes into place by two renames: another process held it through ")) << "no fallback";
    EXPECT_TRUE(Says(result, "renamed Sales.exe to Sales.exe.previous"));
    EXPECT_TRUE(std::any_of(result.done.begin(), result.done.end(), [](const std::string& line) {
        return line.starts_with("renamed Sales.exe.") && line.find(" to Sales.exe, the second of two renames: ") != std::string::npos;
    }));
}

// Wine never replaces a file that any process has open; a desk that shares deletion lets the
// renames through at once, and reads on from the renamed file. The link is removed while the
// desk holds it: its name lingers until the desk closes it, so it must not be what frees
// Sales.exe.previous.
TEST_F(PublishUnderWine, ADeskCopyingWithShareDeleteReadsOnFromTheRenamedFile) {
    const PublishResult result = PublishWhileADeskCopies("read-delete", 60000, true);
    EXPECT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    EXPECT_TRUE(Says(result, "Sales.exe goes into place by two renames: another process held it through "));
    EXPECT_TRUE(Says(result, "renamed the link Sales.exe.previous to Sales.exe.previous.1.pelimar-old"));
    EXPECT_FALSE(Says(result, "Sales.exe was held by another process: renamed")) << "a rename waited";
}

TEST_F(PublishUnderWine, TimeStampsAsTheDesksSeeThem) {
    Build(1, 0);
    ASSERT_EQ(Publish().outcome, PublishOutcome::Published);
    for (const char* name : {"Sales.exe", "Update.exe"}) EXPECT_EQ(TimeOf(share + "\\" + name), TimeOf(dir / name)) << name;

    Build(2, 1);
    PublishResult result = Publish();
    EXPECT_EQ(result.outcome, PublishOutcome::Refused);
    EXPECT_TRUE(result.reason.ends_with("desks take only a build with a later time stamp; build it again, or give " +
                                        (dir / "Sales.exe") + " a new time stamp"))
        << result.reason;

    Build(2, 2);
    ASSERT_EQ(Publish().outcome, PublishOutcome::Published);
    const FileTime replaced = TimeOf(share + "\\Sales.exe");
    PublishRequest request;
    request.project = dir / "Sales.dpr";
    request.to = share;
    result = Rollback(request, system, files);
    ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    EXPECT_EQ(BuildOf(Slurp(share + "\\Sales.exe")), 1);
    EXPECT_GT(files.AgeOf(TimeOf(share + "\\Sales.exe")), files.AgeOf(replaced));
    EXPECT_GE(TimeOf(share + "\\Sales.exe"), files.Now() - 60 * kTicksPerSecond) << "dated now, the later time";
}

TEST(Win32PublishFiles, ABuildOpenForWritingIsInUseAndACopyKeepsItsTime) {
    TempFolder dir;
    Win32PublishFiles files;
    Spill(dir / "Sales.exe", "MZ build");
    {
        const FileHandle compiler(CreateFileA((dir / "Sales.exe").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(compiler.Valid());
        EXPECT_EQ(files.ReadWhole(dir / "Sales.exe").status, FileStatus::InUse);
    }
    {
        const FileHandle reader(CreateFileA((dir / "Sales.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        const FileContent content = files.ReadWhole(dir / "Sales.exe");
        ASSERT_TRUE(content) << content.error << ": a reader is no writer";
        EXPECT_EQ(content.bytes, "MZ build");
    }
    EXPECT_EQ(files.ReadWhole(dir / "Missing.exe").status, FileStatus::Missing);

    const std::string bytes(3 * 1024 * 1024 + 17, 'x');
    const FileTime time = files.Now() - 86400 * kTicksPerSecond + 1234567;
    ASSERT_TRUE(files.WriteCopy(dir / "copy", bytes, time));
    EXPECT_EQ(files.Facts(dir / "copy").stamp.time, time);
    EXPECT_EQ(files.Facts(dir / "copy").size, bytes.size());
    const FileContent back = files.ReadBack(dir / "copy");
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.bytes, bytes);
    EXPECT_EQ(files.WriteCopy(dir / "copy", "again", time).status, FileStatus::Failed) << "a copy never replaces a file";
    EXPECT_EQ(files.AgeOf(time - time % (2 * kTicksPerSecond)), files.AgeOf(time - time % (2 * kTicksPerSecond) + kTicksPerSecond));
    EXPECT_LT(files.AgeOf(time), files.AgeOf(time + 2 * kTicksPerSecond));

    SetFileAttributesA((dir / "copy").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(files.Remove(dir / "copy")) << "a read-only file is removed too";
    EXPECT_EQ(files.Remove(dir / "copy").status, FileStatus::Missing);
}

// The swap in one step: a second name for the published file, then the copy renamed onto the first.
TEST(Win32PublishFiles, ALinkKeepsTheFileAFileRenamedOntoItsOtherNameReplaces) {
    TempFolder dir;
    Win32PublishFiles files;
    Spill(dir / "Sales.exe", "build 1");
    Spill(dir / "copy", "build 2");
    ASSERT_TRUE(files.Link(dir / "Sales.exe", dir / "Sales.exe.previous"));
    ASSERT_TRUE(files.Rename(dir / "copy", dir / "Sales.exe"));
    EXPECT_EQ(Slurp(dir / "Sales.exe"), "build 2");
    EXPECT_EQ(Slurp(dir / "Sales.exe.previous"), "build 1");
    EXPECT_EQ(files.Link(dir / "Sales.exe", dir / "Sales.exe.previous").status, FileStatus::Failed) << "a link never replaces a file";
    EXPECT_EQ(Slurp(dir / "Sales.exe.previous"), "build 1");
    EXPECT_EQ(files.Link(dir / "Missing.exe", dir / "x").status, FileStatus::Missing);
}

// Not a test on its own: the desk StartDesk starts.
TEST(Desk, DISABLED_CopiesTheProgram) {
    const char* file = std::getenv(kDeskFile);
    const char* mode = std::getenv(kDeskShare);
    const char* events = std::getenv(kDeskEvents);
    const char* hold = std::getenv(kDeskHold);
    const char* copy = std::getenv(kDeskCopy);
    if (!file || !mode || !events || !hold || !copy) GTEST_SKIP() << "started by PublishUnderWine only";
    const DWORD share = std::string(mode) == "read-delete" ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
    std::string bytes;
    {
        const FileHandle held(CreateFileA(file, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.Valid());
        const Event ready(std::string(events) + "-ready"), release(std::string(events) + "-release");
        SetEvent(ready.handle);
        // Slowly, as over a network: a piece, then a pause.
        char piece[64 << 10];
        for (DWORD got = 0; ReadFile(held.Get(), piece, sizeof piece, &got, nullptr) && got > 0;) {
            bytes.append(piece, got);
            Sleep(20);
        }
        WaitForSingleObject(release.handle, static_cast<DWORD>(std::atoi(hold)));
    }
    Spill(copy, bytes);
}

}  // namespace
}  // namespace pelimar
