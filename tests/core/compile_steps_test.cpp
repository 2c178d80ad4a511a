#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "run_sequence.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::Launch;
using testing::ReadGolden;

constexpr CompilerWait kWindow = CompilerWait::None;
constexpr CompilerWait kCli = CompilerWait::ToItsEnd;

// A run with both compile options, on `project` in a machine that has it.
RunResult RunBoth(FakeSystem& system, const std::string& project, const std::string& updateName, CompilerWait wait) {
    system.files[project] = ReadGolden("usual/Sales.dpr");
    Job job(system);
    RunRequest request{project, "\\\\server\\share\\sales", updateName, true, true};
    request.compilerWait = wait;
    return job.Run(request);
}

// What each compile is given: the project's source (not its program) and the update program's
// name without extension; pelimar-cli runs both in the project's folder, the window starts
// them where it stands.
TEST(CompileSteps, EachCompileNamesItsSourceInTheWindowAndTheCommandLine) {
    const struct {
        const char* name;
        std::string project, updateName;
        CompilerWait wait;
        std::vector<Launch> launches;  // in the order they were asked for
    } cases[] = {
        {"window", "C:\\Work\\Sales\\Sales.dpr", "Update", kWindow,
         {{"C:\\Work\\Sales\\Update", "/Q/CC"}, {"C:\\Work\\Sales\\Sales.dpr", "/Q"}}},
        {"command line", "C:\\Work\\Sales\\Sales.dpr", "Update", kCli,
         {{"C:\\Work\\Sales\\Update", "/Q/CC", "dcc32.exe", "C:\\Work\\Sales\\"},
          {"C:\\Work\\Sales\\Sales.dpr", "/Q", "dcc32.exe", "C:\\Work\\Sales\\"}}},
        {"window, blanks", "C:\\My Work\\My Sales.dpr", "Fetch", kWindow,
         {{"C:\\My Work\\Fetch", "/Q/CC"}, {"C:\\My Work\\My Sales.dpr", "/Q"}}},
        {"command line, blanks", "C:\\My Work\\My Sales.dpr", "Fetch", kCli,
         {{"C:\\My Work\\Fetch", "/Q/CC", "dcc32.exe", "C:\\My Work\\"},
          {"C:\\My Work\\My Sales.dpr", "/Q", "dcc32.exe", "C:\\My Work\\"}}},
        {"the source's letter case as named", "\\\\server\\src\\SALES.DPR", "Update", kCli,
         {{"\\\\server\\src\\Update", "/Q/CC", "dcc32.exe", "\\\\server\\src\\"},
          {"\\\\server\\src\\SALES.DPR", "/Q", "dcc32.exe", "\\\\server\\src\\"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        const RunResult result = RunBoth(system, c.project, c.updateName, c.wait);
        EXPECT_EQ(result.outcome, RunOutcome::Done);
        EXPECT_EQ(system.launches, c.launches);
    }
}

// pelimar-cli learns how each compile ended: one line for each that failed or could not be
// started, naming its source; the project step runs whatever the update compile did.
TEST(CompileSteps, CompilesRunToTheirEndReportEachFailureInTheOrderTheyRan) {
    const std::string update = "C:\\Work\\Sales\\Update";
    const std::string project = "C:\\Work\\Sales\\Sales.dpr";
    const struct {
        const char* name;
        std::map<std::string, std::string> failures;  // source -> how its compile ended
        std::string notStarted;                        // the system's reason, for every start
        std::vector<std::string> lines;
    } cases[] = {
        {"both succeed", {}, "", {}},
        {"the update compile fails", {{update, "exited with status 2"}}, "", {"dcc32.exe on Update.dpr exited with status 2"}},
        {"the project compile fails", {{project, "exited with status 1"}}, "", {"dcc32.exe on Sales.dpr exited with status 1"}},
        {"both fail",
         {{update, "exited with status 2"}, {project, "was ended by signal 9 (Killed)"}},
         "",
         {"dcc32.exe on Update.dpr exited with status 2", "dcc32.exe on Sales.dpr was ended by signal 9 (Killed)"}},
        {"no compiler",
         {},
         "No such file or directory",
         {"dcc32.exe on Update.dpr could not be started: No such file or directory",
          "dcc32.exe on Sales.dpr could not be started: No such file or directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.compilerFailures = c.failures;
        system.compilerError = c.notStarted;
        const RunResult result = RunBoth(system, project, "Update", kCli);
        EXPECT_EQ(result.outcome, RunOutcome::Done);
        EXPECT_EQ(result.text, "Done!           ");
        EXPECT_EQ(result.compileFailures, c.lines);
        // Notes are the window's: what it shows beside a check box.
        EXPECT_TRUE(result.notes.empty());
        EXPECT_TRUE(result.notStarted.empty());
        EXPECT_EQ(system.launches.size(), 2u);
        EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Sales.expected.dpr"), system.files[project]));
    }
}

// A failed project step still reports the update compile that ran before it.
TEST(CompileSteps, AFailedProjectStepKeepsTheUpdateCompilesLine) {
    FakeSystem system;
    system.readOnly.insert("C:\\Work\\Sales\\Sales.dpr");
    system.compilerFailures["C:\\Work\\Sales\\Update"] = "exited with status 2";
    const RunResult result = RunBoth(system, "C:\\Work\\Sales\\Sales.dpr", "Update", kCli);
    EXPECT_EQ(result.outcome, RunOutcome::ModifyFailed);
    EXPECT_EQ(result.reason, "Sales.dpr: the file is read-only");
    EXPECT_EQ(result.compileFailures, std::vector<std::string>{"dcc32.exe on Update.dpr exited with status 2"});
    EXPECT_EQ(system.launches.size(), 1u);
}

}  // namespace
}  // namespace pelimar
