/*
 * Runs Job from start to finish against a FakeSystem that keeps files, network names and compiler
 * launches in memory. A test hands a RunRequest to Job::Run, often after ProjectChosen or
 * NetDirChosen as a dialog would, and compares both the RunResult and what the fake then holds.
 * Together the cases fix the order of a run: boxes, update name, project checks, update program
 * written and its compiler started, then the project rewritten and its compiler started. A failing
 * step ends the run there, so the files and launches left behind show how far it came. Expected
 * file contents come from golden files and are compared byte for byte.
 */
#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "project_rewriter.h"
#include "run_sequence.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::Launch;
using testing::ReadGolden;

// Both paths serve as exact keys into the fake's file table. The job has to build the second one
// itself, from the project's directory, the update name and ".dpr", so a difference of one byte
// shows up as a missing file.
const std::string kProject = "C:\\Work\\Sales\\Sales.dpr";
const std::string kUpdate = "C:\\Work\\Sales\\Update.dpr";

// The braces fill RunRequest by position. Three strings and two bools in a row would still compile
// if swapped, so this order has to follow the struct. Tests that need the compiler name or another
// option set it on the returned value.
RunRequest Request(std::string project, std::string netDir, std::string updateName, bool compileProject = false,
                   bool compileUpdate = false) {
    return {std::move(project), std::move(netDir), std::move(updateName), compileProject, compileUpdate};
}

// Starts with exactly one file, the usual project, which is why a file count of 1 after a run
// means that nothing was created. The system is declared before the job because members are
// constructed in that order and the job is built from it.
struct Fixture {
    FakeSystem system;
    Job job{system};

    Fixture() {
        system.files[kProject] = ReadGolden("usual/Sales.dpr");
        // Gives the drive path a network name, so a result shows whether the translation took
        // place: \\server\share\sales if it did, X:\sales if not.
        system.universalNames["X:\\sales"] = "\\\\server\\share\\sales";
    }
    RunRequest Input(bool dpr = false, bool upd = false) const { return Request(kProject, "X:\\sales", "Update", dpr, upd); }
};

// An empty box ends the run with a focus and no text. The boxes are looked at in the order
// project, network directory, update name: with only the project filled in, the focus goes to the
// network directory although the update name is empty too.
TEST(RunSequence, EmptyBoxesBeepAndFocusTheFirstEmptyOneWithoutTouchingFiles) {
    const struct {
        RunRequest input;
        InputBox focus;
    } cases[] = {
        {Request("", "", ""), InputBox::Project},
        {Request(kProject, "", "Update"), InputBox::NetDir},
        {Request(kProject, "X:\\sales", ""), InputBox::UpdateName},
        {Request(kProject, "", ""), InputBox::NetDir},
        {Request("", "X:\\sales", "Update"), InputBox::Project},
    };
    for (const auto& c : cases) {
        Fixture f;
        const RunResult result = f.job.Run(c.input);
        EXPECT_EQ(result.outcome, RunOutcome::EmptyInput);
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(result.text, "");
        // The count comes before the lookup below, because operator[] on the file table adds an
        // entry for a missing key and would change the count.
        EXPECT_EQ(f.system.files.size(), 1u);
        EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
    }
}

// The check boxes change the launches and the text, not the files: all four rows expect the same
// two golden files. The text asks for whatever was left unticked, so dpr without upd leaves
// "Please compile Update.dpr".
TEST(RunSequence, ResultsTextFollowsTheCheckBoxes) {
    const struct {
        bool dpr, upd;
        const char* text;
        // Launches are listed in starting order, the update program before the project. The update
        // program is passed without its extension and with "/Q/CC", the project with ".dpr" and
        // "/Q".
        std::vector<Launch> launches;
    } cases[] = {
        {true, true, "Done!           ", {{"C:\\Work\\Sales\\Update", "/Q/CC"}, {"C:\\Work\\Sales\\Sales.dpr", "/Q"}}},
        {true, false, "Done!\rPlease compile Update.dpr", {{"C:\\Work\\Sales\\Sales.dpr", "/Q"}}},
        {false, true, "Done!\rPlease recompile Sales.dpr", {{"C:\\Work\\Sales\\Update", "/Q/CC"}}},
        {false, false, "Done!\rPlease compile Update.dpr and recompile Sales.dpr", {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.job.ProjectChosen(kProject);
        const std::string net = f.job.NetDirChosen("X:\\sales");
        // The name handed back for the box has no trailing backslash, while the NetDir field of
        // the job ends in one.
        EXPECT_EQ(net, "\\\\server\\share\\sales");
        const RunResult result = f.job.Run(f.Input(c.dpr, c.upd));
        EXPECT_EQ(result.outcome, RunOutcome::Done);
        // The comparison is exact, so the trailing spaces after "Done!" count when both boxes are
        // ticked.
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.caption, "Results");
        EXPECT_TRUE(result.notes.empty());
        EXPECT_EQ(f.system.launches, c.launches);
        EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Sales.expected.dpr"), f.system.files[kProject]));
        EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Update.expected.dpr"), f.system.files[kUpdate]));
    }
}

// The window puts each note beside the check box of its compile choice, so each note says which.
TEST(RunSequence, EachCompilerNotStartedNamesItsCompileChoice) {
    using enum CompileChoice;
    // The last row ticks both boxes but names only the update program: the project cannot be
    // written, so the run ends before its compiler is tried, and a compiler that was not tried
    // gets no note.
    const struct {
        const char* name;
        bool dpr, upd, projectWritable;
        std::vector<CompileChoice> notStarted;
    } cases[] = {
        {"project", true, false, true, {Project}},
        {"update program", false, true, true, {UpdateProgram}},
        {"both, in the order they start", true, true, true, {UpdateProgram, Project}},
        {"update program, project step failing", true, true, false, {UpdateProgram}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A filled compilerError makes the fake's launches fail, and its text returns at the end
        // of the note.
        f.system.compilerError = "The system cannot find the file specified";
        if (!c.projectWritable) f.system.readOnly.insert(kProject);
        const RunResult result = f.job.Run(f.Input(c.dpr, c.upd));
        // A compiler that does not start leaves the outcome at Done. Only the failed write of the
        // project turns it into ModifyFailed.
        EXPECT_EQ(result.outcome, c.projectWritable ? RunOutcome::Done : RunOutcome::ModifyFailed);
        EXPECT_EQ(result.notStarted, c.notStarted);
        // Expects as many copies of one note as there are entries in notStarted. With both
        // compilers failing the two notes read the same, so only the matching entry in notStarted
        // tells them apart. The request sets no compiler, which makes dcc32.exe the name used.
        EXPECT_EQ(result.notes, std::vector<std::string>(c.notStarted.size(),
                                                         "dcc32.exe could not be started: The system cannot find "
                                                         "the file specified"));
    }
}

// The update program is written first, so its failure must leave the project's bytes as they were
// and start no compiler, even with both boxes ticked.
TEST(RunSequence, UnwritableUpdateProgramStopsBeforeTheProject) {
    Fixture f;
    // The file does not exist yet. The fake refuses by path, so marking it read-only is enough to
    // make its creation fail.
    f.system.readOnly.insert(kUpdate);
    const RunResult result = f.job.Run(f.Input(true, true));
    EXPECT_EQ(result.outcome, RunOutcome::CreateFailed);
    EXPECT_EQ(result.text, "Could not create Update");
    EXPECT_EQ(result.caption, "Error");
    EXPECT_EQ(result.reason, "Update.dpr: the file is read-only");
    EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
    EXPECT_TRUE(f.system.launches.empty());
}

// The project step refuses on its own, before the update step would see anything wrong.
TEST(RunSequence, RefusedProjectIsReportedBeforeAnyFileIsWritten) {
    // Each row has one cause only, a bad source or a bad time stamp, so the reason can be matched
    // exactly. A single LF at the end of the stamp is refused just like a CR LF in its middle.
    const struct {
        const char* name;
        std::string source;
        std::string timeStamp;
        const char* reason;
    } cases[] = {
        {"no uses line", "program Sales;\r\nbegin\r\nend.\r\n", "15.12.2026 10:30:00", "no line \"uses\""},
        {"time stamp with CR LF", ReadGolden("usual/Sales.dpr"), "15.12.2026\r\n10:30:00",
         "the time stamp holds a line break or a NUL byte"},
        {"time stamp with LF", ReadGolden("usual/Sales.dpr"), "15.12.2026 10:30:00\n",
         "the time stamp holds a line break or a NUL byte"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.system.files[kProject] = c.source;
        f.system.timeStamp = c.timeStamp;
        const RunResult result = f.job.Run(f.Input(true, true));
        EXPECT_EQ(result.outcome, RunOutcome::ModifyFailed) << c.name;
        EXPECT_EQ(result.text, "Could not modify Sales.dpr") << c.name;
        EXPECT_EQ(result.caption, "Error") << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
        EXPECT_EQ(f.system.files[kProject], c.source) << c.name;
        // Uses count instead of operator[], which would itself create the entry being looked for.
        EXPECT_EQ(f.system.files.count(kUpdate), 0u) << c.name;
        EXPECT_TRUE(f.system.launches.empty()) << c.name;
        // The step alone, as the run's fields stand.
        const StepResult step = ModifyProject(f.job.Fields(), true, f.system);
        // The refused run has already filled the job's fields, so the step can be called with them
        // directly. The same reason shows that the check sits in the step and does not depend on
        // the sequence around it.
        EXPECT_FALSE(step.ok) << c.name;
        EXPECT_EQ(step.reason, c.reason) << c.name;
        EXPECT_EQ(f.system.files[kProject], c.source) << c.name;
        EXPECT_TRUE(f.system.launches.empty()) << c.name;
    }
}

// Two kinds of refusal share this table: a project name without a usable ".dpr", and non-ASCII
// names that cannot be put into the source. Both must come before the update program is written,
// so the project stays the only file.
TEST(RunSequence, ProjectsTheRunCannotNameOrEncodeAreRefusedBeforeAnyFileIsWritten) {
    // Plain ASCII without a byte-order mark and with a uses line, so the source gives no reason of
    // its own for a refusal.
    const std::string ansi = "program Sales;\r\n\r\nuses\r\n  Forms;\r\n\r\n{$R *.RES}\r\n\r\nbegin\r\nend.\r\n";
    const char* const nonAscii = "a name holds non-ASCII characters and the source has no UTF-8 byte-order mark: "
                                 "Linux cannot know the Windows code page the compiler reads it in";
    const char* const noDpr = "the project file's name holds no \".dpr\" after a name: the program would be \".exe\"";
    const struct {
        const char* why;
        std::string project, netDir, updateName;
        std::string source;
        // The non-ASCII refusal needs three things at once: this flag, a byte such as \xE9 in a
        // name, and a source without the UTF-8 mark. The last two rows each take one away, first
        // by adding the mark, then by clearing the flag, and both runs are done.
        bool asciiOnly;
        const char* reason;  // nullptr: the run is done
    } cases[] = {
        {"no .dpr in the name", "C:\\Work\\Sales\\Sales", "X:\\sales", "Update", ansi, false, noDpr},
        {"nothing before .dpr", "C:\\Work\\Sales\\.dpr", "X:\\sales", "Update", ansi, false, noDpr},
        {"another extension", "C:\\Work\\Sales\\Sales.pas", "X:\\sales", "Update", ansi, false, noDpr},
        {"any letter case of .dpr", "C:\\Work\\Sales\\Sales.DPR", "X:\\sales", "Update", ansi, false, nullptr},
        {"non-ASCII network directory", kProject, "\\\\srv\\caf\xE9", "Update", ansi, true, nonAscii},
        {"non-ASCII executable name", "C:\\Work\\Sales\\Ventes\xE9.dpr", "X:\\sales", "Update", ansi, true, nonAscii},
        {"non-ASCII into a UTF-8 source", kProject, "\\\\srv\\caf\xE9", "Update", "\xEF\xBB\xBF" + ansi, true, nullptr},
        {"non-ASCII where the code page is known", kProject, "\\\\srv\\caf\xE9", "Update", ansi, false, nullptr},
    };
    for (const auto& c : cases) {
        // Built without the Fixture, because the project is stored under a different path in some
        // rows and must be the only file for the count below to mean anything.
        FakeSystem system;
        system.universalNames["X:\\sales"] = "\\\\server\\share\\sales";
        system.files[c.project] = c.source;
        Job job(system);
        RunRequest request = Request(c.project, c.netDir, c.updateName);
        request.asciiNamesOnlyInAnsiSource = c.asciiOnly;
        const RunResult result = job.Run(request);
        // A run that is done has written its files, so the checks for an untouched system below
        // apply to the refused rows only.
        if (c.reason == nullptr) {
            EXPECT_EQ(result.outcome, RunOutcome::Done) << c.why << ": " << result.reason;
            continue;
        }
        EXPECT_EQ(result.outcome, RunOutcome::ModifyFailed) << c.why;
        EXPECT_EQ(result.reason, c.reason) << c.why;
        EXPECT_EQ(system.files.size(), 1u) << c.why;
        EXPECT_EQ(system.files[c.project], c.source) << c.why;
    }
}

// The update name is checked before the project is read: a name that cannot name a program
// fails the update step, whatever the project holds, and nothing is written or started.
TEST(RunSequence, UpdateNameThatNamesNoProgramIsRefusedFirst) {
    // The "refused" row pairs the bad name with a project that has no uses line. The reason must
    // still be the one about the name, which shows that the name is checked first. A reserved word
    // such as begin has the form of an identifier and is refused with a reason of its own.
    const struct {
        const char* project;
        const char* updateName;
        const char* reason;
    } cases[] = {
        {"usual", "Sales Update", "an update name is a Pascal identifier: a letter or _, then letters, digits or _"},
        {"refused", "Sales Update", "an update name is a Pascal identifier: a letter or _, then letters, digits or _"},
        {"usual", "begin", "begin is a reserved word of Delphi; an update name is a Pascal identifier that is none"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string source = std::string(c.project) == "usual" ? ReadGolden("usual/Sales.dpr") : "program Sales;\r\nbegin\r\nend.\r\n";
        f.system.files[kProject] = source;
        const RunResult result = f.job.Run(Request(kProject, "X:\\sales", c.updateName, true, true));
        EXPECT_EQ(result.outcome, RunOutcome::CreateFailed) << c.updateName;
        // The message repeats the name as it was typed, space included: "Could not create Sales
        // Update".
        EXPECT_EQ(result.text, std::string("Could not create ") + c.updateName);
        EXPECT_EQ(result.reason, c.reason);
        // Comparing the whole table catches a changed project and an added file in one step.
        EXPECT_EQ(f.system.files, (std::map<std::string, std::string>{{kProject, source}})) << c.updateName;
        EXPECT_TRUE(f.system.launches.empty()) << c.updateName;
    }
}

// A read-only project is noticed only when it is written, unlike a source without a uses line,
// which is refused beforehand. By then the update program exists and its compiler has been
// started, and neither is undone.
TEST(RunSequence, UnwritableProjectReportsAfterTheUpdateProgramIsWritten) {
    Fixture f;
    f.system.readOnly.insert(kProject);
    const RunResult result = f.job.Run(f.Input(true, true));
    EXPECT_EQ(result.outcome, RunOutcome::ModifyFailed);
    EXPECT_EQ(result.text, "Could not modify Sales.dpr");
    EXPECT_EQ(result.reason, "Sales.dpr: the file is read-only");
    EXPECT_EQ(f.system.files.count(kUpdate), 1u);
    EXPECT_EQ(f.system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Update", "/Q/CC"}}));
}

TEST(RunSequence, TwoRunsUseTheSameFieldsWithoutDoublingBackslashes) {
    Fixture f;
    f.job.ProjectChosen(kProject);
    const RunRequest shown = Request(kProject, f.job.NetDirChosen("X:\\sales"), "Update");
    ASSERT_EQ(f.job.Run(shown).outcome, RunOutcome::Done);
    // A copy, so the second run cannot change the values it is compared with.
    const JobFields first = f.job.Fields();
    ASSERT_EQ(f.job.Run(shown).outcome, RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().NetDir, "\\\\server\\share\\sales\\");
    EXPECT_EQ(f.job.Fields().ProjectDir, first.ProjectDir);
    EXPECT_EQ(f.job.Fields().NetDir, first.NetDir);
    // The second run starts from a project that the first has already rewritten and must end with
    // the bytes of a single run, so the inserted parts are not added twice.
    EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Sales.expected.dpr"), f.system.files[kProject]));
}

// What the boxes hold when the run starts wins over what the dialogs chose earlier. The quotes are
// taken off and the relative name is resolved against C:\Current, so the project chosen before
// must stay unchanged.
TEST(RunSequence, TypedBoxesAreFollowedAtTheStartOfARun) {
    Fixture f;
    f.system.files["C:\\Current\\Other.dpr"] = ReadGolden("usual/Sales.dpr");
    f.job.ProjectChosen(kProject);
    f.job.NetDirChosen("C:\\old");
    // The developer then typed a relative project name and another network directory.
    ASSERT_EQ(f.job.Run(Request("\"Other.dpr\"", "X:\\sales", "Update")).outcome, RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().ProjectDir, "C:\\Current\\");
    EXPECT_EQ(f.job.Fields().ProjectFile, "Other.dpr");
    // Derived from the project file by changing the extension: Other.dpr gives Other.exe.
    EXPECT_EQ(f.job.Fields().ExeName, "Other.exe");
    EXPECT_EQ(f.job.Fields().NetDir, "\\\\server\\share\\sales\\");
    EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
}

// The project dialog opened and cancelled hands over the box's name as it stands.
TEST(RunSequence, CancelledDialogNameIsMadeAbsoluteLikeATypedOne) {
    Fixture f;
    f.system.files["C:\\Current\\Other.dpr"] = ReadGolden("usual/Sales.dpr");
    f.job.ProjectChosen("Other.dpr");
    // The fields are already set here, before any run: ProjectChosen resolves a relative name
    // itself.
    EXPECT_EQ(f.job.Fields().ProjectDir, "C:\\Current\\");
    EXPECT_EQ(f.job.Fields().ProjectFile, "Other.dpr");
    EXPECT_EQ(f.job.Fields().ExeName, "Other.exe");
    ASSERT_EQ(f.job.Run(Request("Other.dpr", "X:\\sales", "Update")).outcome, RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().ProjectDir, "C:\\Current\\");
    // The update program goes beside the project in use, not into the directory of the Fixture's
    // own project.
    EXPECT_EQ(f.system.files.count("C:\\Current\\Update.dpr"), 1u);
}

// A name that ends in a backslash or consists of a drive alone leaves nothing to use as a file
// name, so it is treated as an empty project box: focus, no text, no files and no launches,
// whether it was typed or came from the dialog.
TEST(RunSequence, ProjectNameThatYieldsNoFileNameIsRefusedLikeAnEmptyBox) {
    const struct {
        const char* name;
        std::string box;
        bool fromDialog;
    } cases[] = {
        {"typed folder", "C:\\Work\\Sales\\", false},
        {"folder from the dialog", "C:\\Work\\Sales\\", true},
        {"drive alone", "C:", false},
        {"quoted folder", "\"C:\\Work\\\"", false},
        {"existing folder without a trailing backslash", "C:\\Work\\Sales", false},
        {"existing folder from the dialog", "C:\\Work\\Sales", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Needed for the last two rows. C:\Work\Sales would yield the file name Sales, and only
        // the knowledge that a folder of that name exists tells the job to refuse it.
        f.system.folders.insert("C:\\Work\\Sales");
        if (c.fromDialog) f.job.ProjectChosen(c.box);
        const RunResult result = f.job.Run(Request(c.box, "X:\\sales", "Update", true, true));
        EXPECT_EQ(result.outcome, RunOutcome::EmptyInput);
        EXPECT_EQ(result.focus, InputBox::Project);
        EXPECT_EQ(result.text, "");
        EXPECT_EQ(f.system.files.size(), 1u) << "no file is written";
        EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
        EXPECT_TRUE(f.system.launches.empty());
    }
}

// The request repeats the text given to NetDirChosen, so the run has to keep the directory derived
// at that time, even though the network name can no longer be looked up.
TEST(RunSequence, BoxShowingTheDialogResultIsNotDerivedAgain) {
    Fixture f;
    f.job.NetDirChosen("X:\\sales");
    f.system.universalNames.clear();  // a second derivation would now give X:\sales
    ASSERT_EQ(f.job.Run(Request(kProject, "X:\\sales", "Update")).outcome, RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().NetDir, "\\\\server\\share\\sales\\");
}

TEST(RunSequence, NamesThatYieldNoDirectoryAreTreatedAsEmpty) {
    // A full-path service that fails for names that are no paths.
    struct NoFullPath : FakeSystem {
        // Returns an empty path for an empty or all-blank name and hands back anything else
        // unchanged.
        std::string FullPath(const std::string& path) override { return path.find_first_not_of(' ') == std::string::npos ? "" : path; }
    };
    NoFullPath system;
    Job job(system);
    // A pair of quotes is not an empty string, but nothing is left of it once they are removed, so
    // the box counts as empty.
    const RunResult noProject = job.Run(Request("\"\"", "X:\\sales", "Update"));
    EXPECT_EQ(noProject.outcome, RunOutcome::EmptyInput);
    EXPECT_EQ(noProject.focus, InputBox::Project);
    // The project does not exist in this system, yet the answer concerns the network directory:
    // the boxes are judged before the project is read.
    const RunResult noNetDir = job.Run(Request(kProject, "  ", "Update"));
    EXPECT_EQ(noNetDir.outcome, RunOutcome::EmptyInput);
    EXPECT_EQ(noNetDir.focus, InputBox::NetDir);
    EXPECT_TRUE(system.files.empty());
}

// A compiler that cannot be started does not fail the run: each one gets its note, named as asked.
TEST(RunSequence, EveryCompilerThatCouldNotBeStartedGetsANote) {
    const struct {
        bool dpr, upd;
        std::vector<std::string> notes;
    } cases[] = {
        {true, false, {"dcc64.exe could not be started: not found"}},
        {false, true, {"dcc64.exe could not be started: not found"}},
        {true, true, {"dcc64.exe could not be started: not found", "dcc64.exe could not be started: not found"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.system.compilerError = "not found";
        RunRequest request = f.Input(c.dpr, c.upd);
        request.compiler = "dcc64.exe";
        const RunResult result = f.job.Run(request);
        EXPECT_EQ(result.outcome, RunOutcome::Done) << c.dpr << c.upd;
        EXPECT_EQ(result.notes, c.notes) << c.dpr << c.upd;
        // The fake records a launch even when it fails, so attempts and notes must agree in
        // number: 2 and 2 with both boxes ticked, 0 and 0 with none.
        EXPECT_EQ(f.system.launches.size(), c.notes.size()) << c.dpr << c.upd;
        for (const Launch& launch : f.system.launches) EXPECT_EQ(launch.compiler, "dcc64.exe");
    }
}

// The safe wiring writes the safe update program and inserts the safe check.
TEST(RunSequence, SafeUpdateWritesTheSafeTextAndTheSafeCheck) {
    Fixture f;
    RunRequest request = f.Input();
    // This option changes the contents of both files but not the result text, which is the same as
    // for a usual run with no box ticked.
    request.safeUpdate = true;
    const RunResult result = f.job.Run(request);
    EXPECT_EQ(result.outcome, RunOutcome::Done);
    EXPECT_EQ(result.text, "Done!\rPlease compile Update.dpr and recompile Sales.dpr");
    EXPECT_TRUE(testing::SameBytes(ReadGolden("safe/Update.expected.dpr"), f.system.files[kUpdate]));
    EXPECT_TRUE(testing::SameBytes(ReadGolden("safe/Sales.expected.dpr"), f.system.files[kProject]));
}

// A developer's resource file that asks for no asInvoker does not fail the run: the note comes
// with the result, done or not, beside the compilers' notes.
TEST(RunSequence, KeptResourceFileGetsItsNoteWhateverTheOutcome) {
    const std::string note = "Update.res holds no manifest: Windows may take Update.exe for an installer, which the "
                             "program cannot start without administrator rights; add a manifest asking for asInvoker "
                             "to Update.res, or delete it and run again";
    for (const bool projectWritable : {true, false}) {
        Fixture f;
        // The file is there before the run, so it counts as the developer's own and is kept. Its
        // 36 zero bytes are not accepted as a resource file, which selects the "cannot be read"
        // wording.
        f.system.files["C:\\Work\\Sales\\Update.res"] = std::string(36, '\0');
        f.system.compilerError = "not found";
        if (!projectWritable) f.system.readOnly.insert(kProject);
        const RunResult result = f.job.Run(f.Input(true, true));
        EXPECT_EQ(result.outcome, projectWritable ? RunOutcome::Done : RunOutcome::ModifyFailed);
        // With a writable project both compilers are tried and fail, giving 2 notes. Otherwise the
        // run stops after the update program's compiler, giving 1. The resource note is held
        // separately and does not count here.
        EXPECT_EQ(result.notes.size(), projectWritable ? 2u : 1u);
        // Builds the expected wording from the other one: the first 10 characters are
        // "Update.res", then comes the new middle part, then everything from the first ": " on,
        // which is the advice shared by both.
        EXPECT_EQ(result.resourceNote, note.substr(0, 10) + " cannot be read as a resource file" + note.substr(note.find(": ")));
    }
    // Without a resource file in place beforehand the note stays empty.
    Fixture f;
    EXPECT_EQ(f.job.Run(f.Input()).resourceNote, "");
}

// The update program is written as the project is: a UTF-8 project (byte-order mark) gets the
// values in UTF-8, and the mark too once the text holds anything beyond ASCII; otherwise the
// values stay as they are, without a mark.
TEST(RunSequence, UpdateProgramIsEncodedAsTheProjectIs) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string source = ReadGolden("usual/Sales.dpr");
    // In a UTF-8 project the single byte \xE9 has to become the two bytes \xC3\xA9. In the last
    // row the project has no mark, so the byte is expected unchanged. The first row shows that a
    // marked project alone does not give the update program a mark when its text is all ASCII.
    const struct {
        const char* why;
        std::string project, netDir, source;
        bool safe;
        std::string expected;  // what the update program holds, after a mark when `marked`
        bool marked;
    } cases[] = {
        {"ASCII values into a UTF-8 project", kProject, "X:\\sales", bom + source, false, "\\server\\share\\sales\\Sales.exe", false},
        {"a non-ASCII network directory into a UTF-8 project", kProject, "\\\\srv\\caf\xE9", bom + source, false,
         "'\\\\srv\\caf\xC3\xA9\\Sales.exe'", true},
        {"a non-ASCII executable into a UTF-8 project", "C:\\Work\\Sales\\Ventes\xE9.dpr", "X:\\sales", bom + source,
         false, "'Could not copy Ventes\xC3\xA9.exe from the server.'", true},
        {"the safe program into a UTF-8 project", kProject, "\\\\srv\\caf\xE9", bom + source, true,
         "'\\\\srv\\caf\xC3\xA9\\Sales.exe'", true},
        {"a non-ANSI network directory into an ANSI project", kProject, "\\\\srv\\caf\xE9", source, false,
         "'\\\\srv\\caf\xE9\\Sales.exe'", false},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        system.universalNames["X:\\sales"] = "\\\\server\\share\\sales";
        system.files[c.project] = c.source;
        Job job(system);
        RunRequest request = Request(c.project, c.netDir, "Update");
        request.safeUpdate = c.safe;
        ASSERT_EQ(job.Run(request).outcome, RunOutcome::Done) << c.why;
        // All rows keep the project in C:\Work\Sales, so the update program is found under this
        // path. The reference stays valid during the lookups below, because adding to a std::map
        // does not move its entries.
        const std::string& update = system.files[kUpdate];
        EXPECT_EQ(update.starts_with(bom), c.marked) << c.why;
        // Skips the 3 bytes of the mark when there is one, since the program text must begin right
        // after it.
        EXPECT_TRUE(update.substr(c.marked ? 3 : 0).starts_with("{created ")) << c.why;
        EXPECT_NE(update.find(c.expected), std::string::npos) << c.why;
        // The project names the same path in the same bytes.
        if (c.expected.ends_with("Sales.exe'")) {
            // Drops the closing quote from the expected text, so the project must hold the opening
            // quote and the path, whatever follows them there.
            EXPECT_NE(system.files[c.project].find(c.expected.substr(0, c.expected.size() - 1)), std::string::npos) << c.why;
        }
        if (!c.marked) {
            // \xC3 would be the first byte of a converted \xE9, so finding it would mean that a
            // value had been turned into UTF-8 without a mark to say so.
            EXPECT_EQ(update.find("\xC3"), std::string::npos) << c.why;
        }
    }
}

}  // namespace
}  // namespace pelimar
