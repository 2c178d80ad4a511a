/*
 * Tests the check that tells whether a project is still wired as a run would wire it. A helper
 * puts a project into a fake system, runs the real job on it and moves the clock on; a test then
 * changes the files or the request and reads the verdict. That verdict is an outcome, a line of
 * text, and for a differing line the found and expected versions. The run has to come first, since
 * its output is what the check is held against. The check itself must leave files and launches
 * alone, which the table verifies for each case.
 */
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "project_rewriter.h"
#include "wiring_check.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::ReadGolden;

const std::string kProject = "C:\\Work\\Sales\\Sales.dpr";
const std::string kUpdate = "C:\\Work\\Sales\\Update.dpr";

// The directory is given without a closing backslash, while the texts expected below show it with
// one. Callers change further fields, such as safeUpdate, on the returned request.
RunRequest Wiring(std::string netDir = "\\\\server\\share\\sales", std::string updateName = "Update") {
    RunRequest request;
    request.project = kProject;
    request.netDir = std::move(netDir);
    request.updateName = std::move(updateName);
    return request;
}

// The usual project (`source`) wired by a run an hour before the check.
FakeSystem WiredMachine(const std::string& source = ReadGolden("usual/Sales.dpr"), bool safe = false) {
    FakeSystem system;
    system.folders.insert("C:\\Work\\Sales");
    system.files[kProject] = source;
    // The clock stands at 09:30 for the run and is moved to 10:30 afterwards. A check that took
    // its own time for the run's would report a difference wherever the time is written, so both
    // settings are needed.
    system.timeStamp = "15.12.2026 09:30:00";
    RunRequest request = Wiring();
    request.safeUpdate = safe;
    Job job(system);
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(job.Run(request).outcome, RunOutcome::Done);
    system.timeStamp = "15.12.2026 10:30:00";
    return system;
}

// Changes the first occurrence only. A missing text fails the test, since the case would otherwise
// run on an unchanged file; the ASSERT leaves this function but not the caller.
void Replace(std::string& text, std::string_view what, std::string_view with) {
    const std::size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    text.replace(at, what.size(), with);
}

std::string WithLf(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The text without its last `count` lines, as when a copy or a save was cut short.
std::string WithoutLastLines(const std::string& text, std::size_t count) {
    // The lines are views into the text, which must outlive them.
    std::vector<std::string_view> lines = SplitLines(text);
    // The min keeps the unsigned subtraction from wrapping when more lines are to go than there
    // are. A text of 31 lines less 2 keeps 29, and less 40 keeps none.
    lines.resize(lines.size() - std::min(count, lines.size()));
    std::string kept;
    for (std::string_view line : lines) (kept += line) += "\r\n";
    return kept;
}

TEST(WiringCheck, SaysWiredOrTheFirstDifference) {
    const std::string usual = ReadGolden("usual/Sales.dpr");
    const struct {
        const char* name;
        std::function<void(FakeSystem&)> change;  // after the run
        RunRequest request;
        WiringOutcome outcome;
        std::string text;
        std::vector<std::string> detail;
    } cases[] = {
        {"as a run left it", [](FakeSystem&) {}, Wiring(), WiringOutcome::Wired, "", {}},
        {"line ends turned LF by an editor",
         [](FakeSystem& s) {
             // Only the line ends change here, in both files, and the verdict must stay Wired: the
             // comparison goes by lines, not by bytes.
             s.files[kProject] = WithLf(s.files[kProject]);
             s.files[kUpdate] = WithLf(s.files[kUpdate]);
         },
         Wiring(), WiringOutcome::Wired, "", {}},
        {"the compile choices do not count", [](FakeSystem&) {},
         [] { RunRequest r = Wiring(); r.compileProject = r.compileUpdate = true; return r; }(), WiringOutcome::Wired, "", {}},
        {"never wired", [&](FakeSystem& s) { s.files[kProject] = usual; }, Wiring(), WiringOutcome::NotWired,
         "Sales.dpr holds no lines inserted by Pelimar", {}},
        {"another network directory", [](FakeSystem&) {}, Wiring("\\\\other\\apps"), WiringOutcome::NotWired,
         "Sales.dpr is wired for the network directory \\\\server\\share\\sales\\, not \\\\other\\apps\\", {}},
        {"another update name", [](FakeSystem&) {}, Wiring("\\\\server\\share\\sales", "Fetch"), WiringOutcome::NotWired,
         "Sales.dpr is wired for the update program Update, not Fetch", {}},
        {"an inserted line edited", [](FakeSystem& s) { Replace(s.files[kProject], "{*}             Exit\r\n", "{*}             Halt\r\n"); },
         Wiring(), WiringOutcome::NotWired, "line 28 of Sales.dpr is not what a run would write",
         {"  found:    {*}             Halt", "  expected: {*}             Exit"}},
        {"the inserted lines deleted by hand, the header left", [](FakeSystem& s) {
             // Built up separately and stored after the loop, because the lines are views into the
             // very string that is being replaced. The header does not count as an inserted line
             // and so survives.
             std::string text;
             for (std::string_view line : SplitLines(s.files[kProject]))
                 if (!IsInsertedLine(line)) (text += line) += "\r\n";
             s.files[kProject] = text;
         },
         Wiring(), WiringOutcome::NotWired, "line 5 of Sales.dpr is not what a run would write",
         {"  found:      Forms,", "  expected: {*} Windows,SysUtils,"}},
        {"the header deleted by hand, the inserted lines left",
         [](FakeSystem& s) { s.files[kProject] = s.files[kProject].substr(s.files[kProject].find("program")); }, Wiring(),
         WiringOutcome::NotWired,
         "line 10 was inserted by Pelimar, but its header line \"(* Lines beginning with {*} ... *)\" is missing: delete every "
         "line that begins with {*}, then run again",
         {}},
        {"the header's text inside a string, not the header", [&](FakeSystem& s) {
             // The line opens like the header but goes on with code after the comment. It must not
             // pass for one, and the verdict is the same as for a project that was never wired.
             s.files[kProject] = "(* Lines beginning with {*} were inserted by Pelimar *) const S = '';\r\n" + usual;
         },
         Wiring(), WiringOutcome::NotWired, "Sales.dpr holds no lines inserted by Pelimar", {}},
        {"an inserted line after the end", [](FakeSystem& s) { s.files[kProject] += "{*} stray\r\n"; }, Wiring(),
         WiringOutcome::NotWired, "line 40 of Sales.dpr is not what a run would write",
         {"  found:    {*} stray", "  expected: (the end of the file)"}},
        {"update program missing", [](FakeSystem& s) { s.files.erase(kUpdate); }, Wiring(), WiringOutcome::NotWired,
         "Update.dpr is missing", {}},
        {"update program of the user's", [](FakeSystem& s) { s.files[kUpdate] = "program Update;\r\n"; }, Wiring(),
         WiringOutcome::NotWired, "Update.dpr exists and was not written by Pelimar", {}},
        {"update program edited", [](FakeSystem& s) { Replace(s.files[kUpdate], "'Error!'", "'Oops!'"); }, Wiring(),
         WiringOutcome::NotWired, "line 28 of Update.dpr is not what a run would write",
         {"  found:          Application.MessageBox('Could not copy Sales.exe from the server.','Oops!', mb_OK);",
          "  expected:       Application.MessageBox('Could not copy Sales.exe from the server.','Error!', mb_OK);"}},
        {"update program cut short", [](FakeSystem& s) { s.files[kUpdate] = WithoutLastLines(s.files[kUpdate], 2); },
         Wiring(), WiringOutcome::NotWired, "line 30 of Update.dpr is not what a run would write",
         {"  found:    (the end of the file)", "  expected:   Application.Run;"}},
        {"update program cut to its first line", [](FakeSystem& s) { s.files[kUpdate] = WithoutLastLines(s.files[kUpdate], 30); },
         Wiring(), WiringOutcome::NotWired, "line 2 of Update.dpr is not what a run would write",
         {"  found:    (the end of the file)", "  expected: program Update;"}},
        {"the safe update program asked for", [](FakeSystem&) {},
         [] { RunRequest r = Wiring(); r.safeUpdate = true; return r; }(), WiringOutcome::NotWired,
         "Sales.dpr holds the default check; a run with the safe update inserts the safe one", {}},
        {"a source the rewriter refuses", [](FakeSystem& s) { s.files[kProject] = "program Sales;\r\nbegin\r\nend.\r\n"; },
         Wiring(), WiringOutcome::Failed, "Could not check Sales.dpr", {}},
        {"no project file", [](FakeSystem& s) { s.files.erase(kProject); }, Wiring(), WiringOutcome::Failed,
         "Could not check Sales.dpr", {}},
        {"no network directory", [](FakeSystem&) {}, Wiring(""), WiringOutcome::EmptyInput, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that no change reaches the next one.
        FakeSystem system = WiredMachine();
        c.change(system);
        // Copied after the change and before the check, so a later difference can only come from
        // the check.
        const auto files = system.files;
        const WiringCheck check = CheckWiring(c.request, system);
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_EQ(check.text, c.text);
        // The safe program differs on many lines: which one comes first is the generator's affair.
        if (!c.detail.empty() || !c.text.starts_with("line ")) {
            EXPECT_EQ(check.detail, c.detail);
        }
        EXPECT_EQ(system.files, files) << "nothing is written";
        // The list is not cleared after the helper's run, so this also requires that the run
        // itself started nothing.
        EXPECT_TRUE(system.launches.empty()) << "nothing is started";
    }
}

// A header whose comment was cut short is no header a run writes. Only the outcome is pinned:
// how such a source is described may change.
TEST(WiringCheck, AHeaderCutShortIsNotWired) {
    // Cuts 3, 2 and 1 characters off the header's end. In each case the closing mark is no longer
    // whole, so for Pascal the comment runs on past its line.
    for (const std::string_view cut : {" *)", "*)", ")"}) {
        SCOPED_TRACE(cut);
        FakeSystem system = WiredMachine();
        std::string& project = system.files[kProject];
        const std::size_t end = project.find("\r\n");
        // Makes sure the first line really ends in the characters about to be cut; with another
        // ending the erase would damage something else and the test would prove nothing.
        ASSERT_EQ(project.substr(end - cut.size(), cut.size()), cut);
        project.erase(end - cut.size(), cut.size());
        // Taken after the cut, so the comparison below covers the check alone.
        const auto files = system.files;
        const WiringCheck check = CheckWiring(Wiring(), system);
        EXPECT_EQ(check.outcome, WiringOutcome::NotWired);
        EXPECT_FALSE(check.text.empty());
        EXPECT_EQ(system.files, files) << "nothing is written";
    }
}

// Both failures give the same text, "Could not check Sales.dpr", in the table above; only the
// reason tells a source that cannot be planned from a file that cannot be read.
TEST(WiringCheck, ACheckThatCannotBeMadeSaysWhy) {
    FakeSystem refused = WiredMachine();
    refused.files[kProject] = "program Sales;\r\nbegin\r\nend.\r\n";
    EXPECT_EQ(CheckWiring(Wiring(), refused).reason, "no line \"uses\"");
    FakeSystem missing = WiredMachine();
    missing.files.erase(kProject);
    EXPECT_EQ(CheckWiring(Wiring(), missing).reason, "Sales.dpr: The system cannot find the file specified");
}

// A run that stops at the update program never plans the project: the check plans it itself,
// with the wiring asked for, and so finds the safe check where the safe wiring put it.
TEST(WiringCheck, PlansTheProjectWithTheWiringAskedFor) {
    // Wired with the safe update, which the request below asks for too. Were the two to differ,
    // the check would have something to say about Sales.dpr, as the table shows for the opposite
    // mismatch.
    FakeSystem system = WiredMachine(ReadGolden("usual/Sales.dpr"), true);
    // Stands for a program of the user's own. The text expected below names this file, which shows
    // that the project was found to be in order.
    system.files[kUpdate] = "program Update;\r\n";
    RunRequest request = Wiring();
    request.safeUpdate = true;
    EXPECT_EQ(CheckWiring(request, system).text, "Update.dpr exists and was not written by Pelimar");
}

// The layouts a run handles are wired once it has run, whatever they looked like before.
TEST(WiringCheck, EveryLayoutIsWiredAfterARun) {
    const std::string usual = ReadGolden("usual/Sales.dpr");
    // CRLF line ends, LF line ends and a leading byte-order mark, each with the default and the
    // safe update: six runs, each followed by its check.
    for (const std::string& source : {usual, WithLf(usual), "\xEF\xBB\xBF" + usual}) {
        for (bool safe : {false, true}) {
            FakeSystem system = WiredMachine(source, safe);
            RunRequest request = Wiring();
            // Has to match the run above, since a request for the other kind of update is answered
            // with NotWired.
            request.safeUpdate = safe;
            EXPECT_EQ(CheckWiring(request, system).outcome, WiringOutcome::Wired) << source.substr(0, 3) << safe;
        }
    }
}

}  // namespace
}  // namespace pelimar
