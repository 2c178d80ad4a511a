// Times the project rewrite against a plain copy of the same file, in the same run, and
// the rewrite of a file against one ten times its size; then pelimar-cli as a process against a
// durable copy by dd (conv=fsync), run in turns, and on a 20,000-line project. Prints medians,
// ratios and the goals they are held to; never fails.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "posix_system.h"
#include "project_rewriter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string UsualProject(std::size_t statements) {
    std::string text = "program Big;\r\n\r\nuses\r\n  Forms,\r\n  Main in 'Main.pas' {MainForm};\r\n\r\n{$R *.RES}\r\n\r\nbegin\r\n";
    for (std::size_t i = 0; i < statements; ++i) text += "  Application.ProcessMessages; // step " + std::to_string(i) + "\r\n";
    return text + "end.\r\n";
}

// Token-dense: a routine on every line, so the reader meets a block word every few bytes.
std::string DenseProject(std::size_t routines) {
    std::string text = "program Big;\r\n\r\nuses\r\n  Forms,\r\n  Main in 'Main.pas' {MainForm};\r\n\r\n{$R *.RES}\r\n\r\n";
    for (std::size_t i = 0; i < routines; ++i)
        text += "procedure P" + std::to_string(i) + "; begin if A then Run(1, 'x') else Stop; end;\r\n";
    return text + "begin\r\n  Application.Run;\r\nend.\r\n";
}

// A project rewritten before, with a header on top and `markers` inserted lines to strip.
std::string MarkedProject(std::size_t markers) {
    std::string text = "(* Lines beginning with {*} were inserted by Pelimar 1.1.2026 *)\r\n" + UsualProject(1000);
    const std::size_t at = text.find("begin\r\n") + 7;
    std::string inserted;
    for (std::size_t i = 0; i < markers; ++i) inserted += "{*}          FillChar(TSI,SizeOf(TSI),0);\r\n";
    return text.insert(at, inserted);
}

double MedianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

pelimar::JobFields Fields(const fs::path& dir, const std::string& file) {
    pelimar::JobFields fields;
    fields.ProjectDir = dir.string() + "/";
    fields.ProjectFile = file;
    fields.ExeName = "Big.exe";
    fields.NetDir = "\\\\server\\share\\big\\";
    fields.UpdateName = "Update";
    return fields;
}

void Compare(const char* name, const std::string& source, const fs::path& dir, int runs) {
    pelimar::PosixSystem system;
    const fs::path project = dir / "Big.dpr";
    const fs::path copy = dir / "Copy.dpr";
    const pelimar::JobFields fields = Fields(dir, "Big.dpr");

    const double copySeconds = MedianSeconds(runs, [&] {
        std::string error;
        const auto text = system.ReadWholeFile(project.string(), error);
        system.WriteFileAtomically(copy.string(), *text, error);
    });
    // Each rewrite starts from the original: strip work is part of what is measured.
    const double rewriteSeconds = MedianSeconds(runs, [&] {
        std::string error;
        system.WriteFileAtomically(project.string(), source, error);
        pelimar::ModifyProject(fields, false, system);
    });
    const double resetSeconds = MedianSeconds(runs, [&] {
        std::string error;
        system.WriteFileAtomically(project.string(), source, error);
    });
    const double pureRewrite = std::max(rewriteSeconds - resetSeconds, 0.0);
    std::printf("%-34s %9.1f MB  copy %7.1f ms  rewrite %7.1f ms  rewrite/copy %.2f\n", name, static_cast<double>(source.size()) / 1e6,
                copySeconds * 1e3, pureRewrite * 1e3, pureRewrite / copySeconds);
}

double InMemorySeconds(const std::string& source, int runs) {
    const pelimar::JobFields fields = Fields("/x", "Big.dpr");
    return MedianSeconds(runs, [&] {
        const auto text = pelimar::RewriteProject(source, fields, "1.1.2026");
        if (!text.text) std::printf("unexpected failure: %s\n", text.reason.c_str());
    });
}

extern "C" char** environ;

// Runs a program to its end, its output discarded; false when it could not run or failed.
bool RunQuietly(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The highest ratio of one run to the run of the other program right after it.
double WorstRatio(const std::vector<double>& numerators, const std::vector<double>& denominators) {
    double worst = 0;
    for (std::size_t i = 0; i < numerators.size(); ++i) worst = std::max(worst, numerators[i] / denominators[i]);
    return worst;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The whole command as a user's build script starts it, against dd copying the same file to
// disk: each run starts from the original project, put back (and synced) outside the timing.
// `goal`: the most cli/dd may be, or 0 for a figure without one. Returns pelimar-cli's median.
double CompareCli(const char* name, const std::string& cli, const std::string& source, const fs::path& dir, int runs, double goal) {
    pelimar::PosixSystem system;
    const fs::path original = dir / "Original.dpr";
    const fs::path project = dir / "Big.dpr";
    std::string error;
    system.WriteFileAtomically(original.string(), source, error);
    std::vector<double> cliSeconds;
    std::vector<double> ddSeconds;
    bool failed = false;
    for (int i = 0; i < runs; ++i) {
        system.WriteFileAtomically(project.string(), source, error);
        auto start = Clock::now();
        // A network directory in Windows form, where the users' machines look, as on a build machine.
        failed |= !RunQuietly({cli, "--project", project.string(), "--net-dir", "X:\\apps"});
        cliSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        failed |= !RunQuietly({"dd", "if=" + original.string(), "of=" + (dir / "Copy.dpr").string(), "bs=1M", "conv=fsync",
                               "status=none"});
        ddSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (failed) std::printf("pelimar-cli or dd failed in some run: the figures below are not comparable\n");
    const double cliMedian = Median(cliSeconds);
    const double ddMedian = Median(ddSeconds);
    std::printf("pelimar-cli process, %s  %5.1f MB  dd conv=fsync %7.1f ms  pelimar-cli %7.1f ms  cli/dd %.2f"
                "  (medians of %d, in turns; worst run pair %.2f)",
                name, static_cast<double>(source.size()) / 1e6, ddMedian * 1e3, cliMedian * 1e3, cliMedian / ddMedian, runs,
                WorstRatio(cliSeconds, ddSeconds));
    if (goal > 0) {
        std::printf("  goal <= %.2f\n", goal);
    } else {
        std::printf("  no goal\n");
    }
    return cliMedian;
}

// The whole command on a project of its own, timed alone: the median of `runs`, returned.
double TimeCli(const char* name, const std::string& cli, const std::string& source, const fs::path& dir, int runs, double goalMs) {
    pelimar::PosixSystem system;
    const fs::path project = dir / "Big.dpr";
    std::string error;
    std::vector<double> seconds;
    bool failed = false;
    for (int i = 0; i < runs; ++i) {
        system.WriteFileAtomically(project.string(), source, error);
        const auto start = Clock::now();
        failed |= !RunQuietly({cli, "--project", project.string(), "--net-dir", "X:\\apps"});
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (failed) std::printf("pelimar-cli failed in some run: the figure below is not comparable\n");
    std::printf("pelimar-cli process, %s  %5.2f MB  %7.1f ms  (median of %d)  goal <= %.0f ms\n", name,
                static_cast<double>(source.size()) / 1e6, Median(seconds) * 1e3, runs, goalMs);
    return Median(seconds);
}

// A dry run (the rewrite planned, then shown as a diff) against the run itself, on the same
// project: what printing the diff costs.
void CompareDryRun(const std::string& cli, const char* name, const std::string& source, const fs::path& dir, int runs) {
    pelimar::PosixSystem system;
    const fs::path project = dir / "Big.dpr";
    std::string error;
    std::vector<double> drySeconds;
    std::vector<double> runSeconds;
    bool failed = false;
    const std::vector<std::string> args = {cli, "--project", project.string(), "--net-dir", "X:\\apps"};
    for (int i = 0; i < runs; ++i) {
        system.WriteFileAtomically(project.string(), source, error);
        std::vector<std::string> dry = args;
        dry.push_back("--dry-run");
        auto start = Clock::now();
        failed |= !RunQuietly(dry);
        drySeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        failed |= !RunQuietly(args);
        runSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (failed) std::printf("pelimar-cli failed in some run: the figures below are not comparable\n");
    const double dryMedian = Median(drySeconds);
    const double runMedian = Median(runSeconds);
    std::printf("--dry-run, %-34s run %7.1f ms  dry run %7.1f ms  dry/run %.2f  (medians of %d, in turns)\n", name,
                runMedian * 1e3, dryMedian * 1e3, dryMedian / runMedian, runs);
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (fs::temp_directory_path() / "pelimar-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const int runs = 7;

    const std::string usual = UsualProject(200000);
    const std::string marked = MarkedProject(100000);
    std::string error;
    pelimar::PosixSystem().WriteFileAtomically((dir / "Big.dpr").string(), usual, error);
    Compare("200,000-line project", usual, dir, runs);
    pelimar::PosixSystem().WriteFileAtomically((dir / "Big.dpr").string(), marked, error);
    Compare("100,000 marker lines after header", marked, dir, runs);
    const std::string dense = DenseProject(200000);
    pelimar::PosixSystem().WriteFileAtomically((dir / "Big.dpr").string(), dense, error);
    Compare("200,000 routines, one a line", dense, dir, runs);

    // Growth: the rewrite alone, in memory, at N and 10N lines.
    const double n = InMemorySeconds(UsualProject(20000), 31);
    const double tenN = InMemorySeconds(UsualProject(200000), runs);
    const double markedN = InMemorySeconds(MarkedProject(10000), 31);
    const double marked10N = InMemorySeconds(MarkedProject(100000), runs);
    const double denseN = InMemorySeconds(DenseProject(20000), 31);
    const double dense10N = InMemorySeconds(DenseProject(200000), runs);
    std::printf("in memory, 200k/20k lines: %.2f (goal <= 11.00)   100k/10k marker lines: %.2f   200k/20k routines: %.2f"
                "   (10.00 is linear)\n",
                tenN / n, marked10N / markedN, dense10N / denseN);

    const std::string cli = argc > 1 ? argv[1] : PELIMAR_CLI;
    const double cliTenN = CompareCli("200,000 lines   ", cli, usual, dir, 31, 2.0);
    CompareCli("200,000 routines", cli, dense, dir, 31, 0);
    const double cliN = TimeCli("20,000 lines", cli, UsualProject(20000), dir, 31, 50);
    std::printf("pelimar-cli process, 200k/20k lines: %.2f (the goal is held in memory, above)\n", cliTenN / cliN);
    CompareDryRun(cli, "200,000-line project", usual, dir, runs);
    CompareDryRun(cli, "100,000 marker lines after header", marked, dir, runs);

    fs::remove_all(dir);
}
