/*
 * Drives a whole run against real files in a temporary folder and compares what it leaves behind
 * with stored expectations. The job is first told the chosen project and network directory, then
 * run with that same project and the directory it handed back. Time stamps are read just before
 * and just after the run, so the golden text can be adjusted to the clock. The compilers are
 * separate processes, so their record files are polled for after the run has returned.
 */
#include "win32_system.h"

#include <cstring>

#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "run_sequence.h"
#include "win32_test_support.h"

namespace pelimar {
namespace {

using testing::ReadGolden;
using testing::SameBytes;
using testing::Slurp;
using testing::Spill;
using testing::TempFolder;
using testing::WaitFor;

constexpr const char* kGoldenStamp = "15.12.2026 10:30:00";

std::string WithStamp(std::string text, const std::string& stamp) {
    // The search resumes behind the inserted stamp. Resuming at the same position would loop
    // forever if the new stamp equalled the golden one.
    for (std::size_t at = text.find(kGoldenStamp); at != std::string::npos; at = text.find(kGoldenStamp, at))
        text.replace(at, std::strlen(kGoldenStamp), stamp), at += stamp.size();
    return text;
}

// The golden files with the stamp of either end of the run: a second may tick over in between.
::testing::AssertionResult MatchesGolden(const std::string& golden, const std::string& actual,
                                         const std::string& before, const std::string& after) {
    const std::string expected = ReadGolden(golden);
    // The later stamp is tried silently. If it does not match, the earlier one decides, and a
    // failure message shows the difference against that one.
    if (actual == WithStamp(expected, after)) return ::testing::AssertionSuccess();
    return SameBytes(WithStamp(expected, before), actual) << " in " << golden;
}

// The whole run on real files: the project box's dialog closes on the fixture, the network
// box's on the share, then "Do It!" with both compile boxes ticked.
TEST(FullRun, WritesTheGoldenFilesAndStartsBothCompilers) {
    // The second name contains a space, so that pass checks the quoted form of the compiler
    // arguments.
    for (const char* leaf : {"Sales", "My Sales"}) {
        SCOPED_TRACE(leaf);
        TempFolder folder(leaf);
        Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        char previous[MAX_PATH];
        ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));

        Win32System system;
        Job job(system);
        job.ProjectChosen(folder / "Sales.dpr");
        const std::string netDir = job.NetDirChosen(R"(\\server\share\sales\)");
        EXPECT_EQ(netDir, R"(\\server\share\sales\)");

        const std::string before = system.TimeStamp();
        const RunResult result = job.Run({folder / "Sales.dpr", netDir, "Update", true, true});
        const std::string after = system.TimeStamp();
        // Restored before the folder goes out of scope, since Windows does not delete a directory
        // that is a process's current one.
        SetCurrentDirectoryA(previous);

        EXPECT_EQ(result.outcome, RunOutcome::Done);
        EXPECT_EQ(result.caption, "Results");
        EXPECT_EQ(result.notes, std::vector<std::string>{});
        EXPECT_EQ(job.Fields().ProjectDir, folder.Path() + "\\");
        EXPECT_TRUE(MatchesGolden("usual/Update.expected.dpr", Slurp(folder / "Update.dpr"), before, after));
        EXPECT_TRUE(MatchesGolden("usual/Sales.expected.dpr", Slurp(folder / "Sales.dpr"), before, after));

        // Reads the folder afresh on each call, which the polling below relies on. Sorting makes
        // the result independent of which compiler wrote first.
        const auto records = [&] {
            std::vector<std::string> found;
            for (const std::string& name : folder.Names())
                if (name.starts_with("dcc32-") && name.ends_with(".txt")) found.push_back(Slurp(folder / name));
            std::sort(found.begin(), found.end());
            return found;
        };
        ASSERT_TRUE(WaitFor([&] { return records().size() == 2; })) << "dcc32.exe was not started twice";
        const std::string dir = folder.Path() + "\\";
        // Taken from the full path, not from the leaf, because a space in a parent folder calls
        // for quotes too.
        const bool quoted = dir.find(' ') != std::string::npos;
        const auto argument = [&](const std::string& name) { return quoted ? '"' + dir + name + '"' : dir + name; };
        std::vector<std::string> expected = {
            "show=0\nargs=" + argument("Sales.dpr") + " /Q\n",
            "show=0\nargs=" + argument("Update") + " /Q/CC\n",
        };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(records(), expected);
    }
}

}  // namespace
}  // namespace pelimar
