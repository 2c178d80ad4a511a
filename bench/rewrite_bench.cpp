// Times the project rewrite against a plain copy of the same file, in the same run, and
// the rewrite of a file against one twice its size. Prints ratios; never fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
        if (!text) std::printf("unexpected failure\n");
    });
}

}  // namespace

int main() {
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

    // Growth: the rewrite alone, in memory, at N and 2N lines.
    const double n = InMemorySeconds(UsualProject(200000), runs);
    const double twoN = InMemorySeconds(UsualProject(400000), runs);
    const double markedN = InMemorySeconds(MarkedProject(100000), runs);
    const double marked2N = InMemorySeconds(MarkedProject(200000), runs);
    std::printf("in memory, 400k/200k lines: %.2f   200k/100k marker lines: %.2f   (2.00 is linear)\n", twoN / n, marked2N / markedN);

    fs::remove_all(dir);
}
