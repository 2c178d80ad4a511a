// Ten builds published while a reader copies the published program over and over, as desks
// do: every copy is one whole build, and the update program beside it is as new or newer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "fake_builds.h"
#include "golden.h"
#include "posix_handles.h"
#include "posix_publish_files.h"
#include "posix_system.h"
#include "publishing.h"
#include "temp_folder.h"
#include "wired_sales.h"

namespace pelimar {
namespace {

using testing::BuildOf;
using testing::FakeProgram;
using testing::TempFolder;

constexpr int kBuilds = 10;
const std::string& kNetDir = testing::kSalesNetDir;

// The rest of an open file, read as a desk's copy reads it; nothing when it is not open.
std::optional<std::string> ReadRest(const FileDescriptor& fd) {
    // An empty file gives an empty string, so a caller can tell it from a file that could not be
    // opened. A read that fails ends the loop as the end of the file does, and the short result
    // then fails the comparison.
    if (!fd.Valid()) return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    for (ssize_t got; (got = read(fd.Get(), buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

// The temporary descriptor lives until the whole expression ends, so the file is still open while
// ReadRest reads it.
std::optional<std::string> CopyOf(const std::string& path) { return ReadRest(FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC))); }

void SetTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failed assertion here returns from SetTime only; the test that called it goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The test thread publishes builds 1 to 10 while the reader thread copies both programs and
// compares each pair with the exact bytes expected. They share only the atomics, the finished byte
// strings and firstFailure, and the test thread waits on the copies count after each publish so
// that no build goes by unread.
TEST(PublishLoop, AReaderAlwaysCopiesOneWholeBuildWithItsUpdateProgramOrALaterOne) {
    TempFolder dir;
    testing::Spill(dir / "Sales.dpr", testing::ReadGolden("usual/Sales.dpr"));
    PosixSystem system;
    testing::WireSales(system, dir / "Sales.dpr");
    std::filesystem::create_directory(dir / "share");

    std::vector<std::string> programs, updates;
    for (int k = 0; k <= kBuilds; ++k) {
        // Index and build number agree because build 0 is made too, though it is not published.
        // Each build has its own size and filler: program 3 is 1048576 + 12288 = 1060864 bytes, so
        // a mix of two builds matches neither.
        programs.push_back(FakeProgram(kNetDir + "Sales.exe", k, (1 << 20) + static_cast<std::size_t>(k) * 4096));
        updates.push_back(FakeProgram(kNetDir + "Sales.exe", k, (256 << 10) + static_cast<std::size_t>(k) * 512));
    }

    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::atomic<int> failures{0};
    // A plain string is enough: only the reader writes it, at most once, and the test thread reads
    // it after the join.
    std::string firstFailure;
    // Stopped and joined however the test ends, a failed assertion included.
    struct Joined {
        std::atomic<bool>& stop;
        std::thread thread;
        ~Joined() {
            // Set before the join, or the reader's loop would not end. The reader is declared
            // after everything its lambda refers to, so it is destroyed, and joined, before any of
            // that goes away.
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } reader{stop, std::thread([&] {
        while (!stop) {
            // Both opened at once, then read: what the two names held at one moment.
            const FileDescriptor programFile(open((dir / "share/Sales.exe").c_str(), O_RDONLY | O_CLOEXEC));
            // Opened after the program, so a publish falling between the two opens can only leave
            // a later update program here. Opening this one first could pair it with a newer
            // program.
            const FileDescriptor updateFile(open((dir / "share/Update.exe").c_str(), O_RDONLY | O_CLOEXEC));
            const std::optional<std::string> program = ReadRest(programFile);
            // Until the first publish there is no program on the share, and such a round does not
            // count as a copy.
            if (!program) continue;
            const std::optional<std::string> update = ReadRest(updateFile);
            const int k = BuildOf(*program);
            const int u = update ? BuildOf(*update) : -1;
            // The range is checked before k is used as an index, so a copy without a readable
            // build number counts as a failure.
            const bool whole = k >= 1 && k <= kBuilds && *program == programs[static_cast<std::size_t>(k)];
            // With program 3, update program 3 or 4 passes and 2 fails.
            const bool besideIt = u >= k && u <= kBuilds && *update == updates[static_cast<std::size_t>(u)];
            if ((!whole || !besideIt) && failures++ == 0)
                firstFailure = "a copy of " + std::to_string(program->size()) + " bytes read as build " + std::to_string(k) +
                               ", the update program as build " + std::to_string(u);
            ++copies;
        }
    })};

    PosixPublishFiles files;
    PublishRequest request;
    request.project = dir / "Sales.dpr";
    request.to = dir / "share";
    // Build 1 is stamped start + 2 and build 10 start + 20, all in the past. Steps of two seconds
    // stay distinct even in the DOS time format, which keeps only even seconds.
    const std::time_t start = std::time(nullptr) - 3600;
    for (int k = 1; k <= kBuilds; ++k) {
        testing::Spill(dir / "Sales.exe", programs[static_cast<std::size_t>(k)]);
        testing::Spill(dir / "Update.exe", updates[static_cast<std::size_t>(k)]);
        // Stamped after both files are written, since writing sets the time to now.
        SetTime(dir / "Sales.exe", start + 2 * k);
        SetTime(dir / "Update.exe", start + 2 * k);
        const PublishResult result = Publish(request, system, files);
        ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
        // The reader sees every build at least once.
        const int seen = copies;
        while (copies < seen + 2) std::this_thread::yield();
    }
    stop = true;
    // The results below are read only once the reader has ended. The thread is then no longer
    // joinable, so ~Joined skips its own join.
    reader.thread.join();

    EXPECT_EQ(failures, 0) << firstFailure;
    // Each of the ten rounds waits for two more copies, because the first to finish may have
    // opened its files before that publish.
    EXPECT_GE(copies, 2 * kBuilds);
    EXPECT_EQ(*CopyOf(dir / "share/Sales.exe"), programs[kBuilds]);
    // One earlier build is kept: after build 10 this is build 9.
    EXPECT_EQ(*CopyOf(dir / "share/Sales.exe.previous"), programs[kBuilds - 1]);
    EXPECT_EQ(dir.Names().size(), 6u) << "Sales.dpr, Update.dpr, Update.res, the two builds and the share";
    std::vector<std::string> onShare;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "share")) onShare.push_back(entry.path().filename());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(onShare.begin(), onShare.end());
    // The exact list also fails on any temporary file left behind on the share.
    EXPECT_EQ(onShare, (std::vector<std::string>{"Sales.exe", "Sales.exe.previous", "Update.exe", "Update.exe.previous"}));
}

}  // namespace
}  // namespace pelimar
