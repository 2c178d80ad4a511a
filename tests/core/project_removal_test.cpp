/*
 * Runs a Job against an in-memory FakeSystem and checks what Remove does to a project file, alone
 * or after Run. The tests seed system.files, call the Job with a Request, then compare the
 * result's outcome, texts and leftFiles, and the project's bytes, with what is expected. Remove
 * goes by the project's text: a header comment on a line of its own makes the lines beginning with
 * {*} removable. Cases where nothing may be removed also check that the stored files are
 * unchanged.
 */
#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "removal_layouts.h"
#include "project_rewriter.h"
#include "run_sequence.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::ReadGolden;
using testing::SameBytes;

// Ends in a backslash, so a file name can be appended directly; the last test also passes it as a
// project name that is only a folder.
const std::string kDir = "C:\\Work\\Sales\\";
const std::string kProject = kDir + "Sales.dpr";

// The defaults give Run and Remove the same project and update name. The name matters to Remove
// too, because leftFiles is built from it: "Fetch" yields Fetch.dpr and Fetch.res.
RunRequest Request(std::string project = kProject, std::string updateName = "Update") {
    RunRequest request;
    request.project = std::move(project);
    request.netDir = "\\\\server\\share\\sales";
    request.updateName = std::move(updateName);
    return request;
}

TEST(ProjectRemoval, RemovingAfterARunGivesBackTheProjectWithCrLfLineEnds) {
    for (const testing::RemovalLayout& c : testing::RemovalLayouts()) {
        SCOPED_TRACE(c.layout);
        FakeSystem system;
        system.files[kProject] = c.source;
        Job job(system);
        ASSERT_EQ(job.Run(Request()).outcome, RunOutcome::Done);
        // Without this check, a Run that reported Done but left the text alone would not be caught
        // here.
        ASSERT_NE(system.files[kProject], c.source);
        const RemoveResult result = job.Remove(Request());
        EXPECT_EQ(result.outcome, RemoveOutcome::Removed);
        EXPECT_EQ(result.text, "Removed from Sales.dpr");
        EXPECT_EQ(result.caption, "Results");
        // The round trip is exact except for line ends: the source goes through WithCrLf first, so
        // a layout with other line ends is expected back with CR LF.
        EXPECT_TRUE(SameBytes(testing::WithCrLf(c.source), system.files[kProject]));
        // Only the project was seeded, so both files come from the run, and Remove reports them
        // instead of deleting them.
        EXPECT_EQ(result.leftFiles, (std::vector<std::string>{kDir + "Update.dpr", kDir + "Update.res"}));
    }
}

TEST(ProjectRemoval, NamesTheUpdateProgramsFilesThatStay) {
    FakeSystem system;
    system.files[kProject] = ReadGolden("usual/Sales.dpr");
    Job job(system);
    ASSERT_EQ(job.Run(Request(kProject, "Fetch")).outcome, RunOutcome::Done);
    system.files[kDir + "Fetch.res"] = std::string(32, '\0');
    system.files[kDir + "Update.dpr"] = "{created 1.1.2026 by Pelimar}\r\n";  // an older one, under another name
    const RemoveResult result = job.Remove(Request(kProject, "Fetch"));
    EXPECT_EQ(result.outcome, RemoveOutcome::Removed);
    // The whole list is compared, so the Update.dpr in the same folder must not appear in it.
    EXPECT_EQ(result.leftFiles, (std::vector<std::string>{kDir + "Fetch.dpr", kDir + "Fetch.res"}));
    EXPECT_EQ(system.files.count(kDir + "Fetch.dpr"), 1u);
    EXPECT_EQ(system.files.count(kDir + "Fetch.res"), 1u);
}

TEST(ProjectRemoval, NamesOnlyTheUpdateProgramsFilesThatStillExist) {
    // deletedFiles holds bare names, left holds full paths: with Update.dpr deleted, only kDir +
    // "Update.res" is to be reported.
    const struct {
        const char* deleted;
        std::vector<std::string> deletedFiles;
        std::vector<std::string> left;
    } cases[] = {
        {"both", {"Update.dpr", "Update.res"}, {}},
        {"the source", {"Update.dpr"}, {kDir + "Update.res"}},
        {"the resource file", {"Update.res"}, {kDir + "Update.dpr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        FakeSystem system;
        system.files[kProject] = ReadGolden("usual/Sales.dpr");
        Job job(system);
        ASSERT_EQ(job.Run(Request()).outcome, RunOutcome::Done);
        // An erase count of 1 proves that the run had created the file, so its absence from
        // leftFiles is due to the deletion.
        for (const std::string& file : c.deletedFiles) ASSERT_EQ(system.files.erase(kDir + file), 1u);
        const RemoveResult result = job.Remove(Request());
        EXPECT_EQ(result.outcome, RemoveOutcome::Removed);
        EXPECT_EQ(result.leftFiles, c.left);
    }
}

TEST(ProjectRemoval, AProjectWithoutInsertionIsLeftAlone) {
    FakeSystem system;
    system.files[kProject] = ReadGolden("usual/Sales.dpr");
    system.readOnly.insert(kProject);  // a write would fail: none is tried
    Job job(system);
    const RemoveResult result = job.Remove(Request());
    EXPECT_EQ(result.outcome, RemoveOutcome::NothingInserted);
    EXPECT_EQ(result.text, "Sales.dpr holds no lines inserted by Pelimar");
    EXPECT_EQ(result.caption, "Results");
    EXPECT_EQ(system.files[kProject], ReadGolden("usual/Sales.dpr"));
}

// Only a whole line that is the header comment is one: the text elsewhere is the user's, and so
// are the lines beginning with {*} of a project never wired.
TEST(ProjectRemoval, TheHeadersTextElsewhereIsNoHeader) {
    // The header's text stands inside a string constant, after a statement and before one; in none
    // of them is it the whole line.
    for (const std::string& first : {std::string("const Note = '(* Lines beginning with {*} were inserted by Pelimar 1.1.2026 *)';"),
                                     std::string("X := 1; (* Lines beginning with {*} were inserted by Pelimar 1.1.2026 *)"),
                                     std::string("(* Lines beginning with {*} were inserted by Pelimar 1.1.2026 *) X := 1;")}) {
        SCOPED_TRACE(first);
        FakeSystem system;
        // The {*} line is the bait: if the first line were taken for a header, this line would be
        // deleted and the comparison with source would fail.
        const std::string source = first + "\r\n{*} the user's own line\r\n" + ReadGolden("usual/Sales.dpr");
        system.files[kProject] = source;
        Job job(system);
        const RemoveResult result = job.Remove(Request());
        EXPECT_EQ(result.outcome, RemoveOutcome::NothingInserted);
        EXPECT_EQ(result.text, "Sales.dpr holds no lines inserted by Pelimar");
        EXPECT_EQ(system.files[kProject], source);
    }
    // Blanks and tabs around the whole comment: the header.
    FakeSystem system;
    system.files[kProject] = " \t(* Lines beginning with {*} were inserted by Pelimar 1.1.2026 *)\t\r\n{*} Windows,SysUtils,\r\n" +
                             ReadGolden("usual/Sales.dpr");
    // This Job has never run, so the removal depends on the file's text alone. Both the header and
    // the {*} line go, leaving exactly the golden text.
    Job job(system);
    EXPECT_EQ(job.Remove(Request()).outcome, RemoveOutcome::Removed);
    EXPECT_EQ(system.files[kProject], ReadGolden("usual/Sales.dpr"));
}

// A removal takes every line beginning with {*}: a project never wired that holds such lines of
// its own is not wired either, so no later removal or run can take them.
TEST(ProjectRemoval, TheUsersOwnMarkedLinesAreNeverTaken) {
    FakeSystem system;
    std::string source = ReadGolden("usual/Sales.dpr");
    source.insert(source.find("begin"), "{*} checked by the build server\r\n");
    system.files[kProject] = source;
    Job job(system);
    const RunResult run = job.Run(Request());
    EXPECT_EQ(run.outcome, RunOutcome::ModifyFailed);
    EXPECT_EQ(run.reason, "line 9 begins with {*}, which marks the lines Pelimar inserts: a later run or a removal would delete it; "
                          "begin it otherwise");
    EXPECT_EQ(system.files[kProject], source);
    // The refused run wrote no header, so the removal finds nothing to take and the user's line
    // survives both calls.
    EXPECT_EQ(job.Remove(Request()).outcome, RemoveOutcome::NothingInserted);
    EXPECT_EQ(system.files[kProject], source);
}

TEST(ProjectRemoval, AFailureSaysWhatAndWhyAndChangesNothing) {
    const struct {
        const char* why;
        bool readOnly;
        bool present;
        const char* reason;
    } cases[] = {
        {"read-only", true, true, "Sales.dpr: the file is read-only"},
        {"missing", false, false, "Sales.dpr: The system cannot find the file specified"},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        // The text already holds insertions, so Remove has something to write and meets the
        // read-only flag; an unwired project would end as NothingInserted.
        const std::string wired = ReadGolden("usual/Sales.expected.dpr");
        if (c.present) system.files[kProject] = wired;
        if (c.readOnly) system.readOnly.insert(kProject);
        Job job(system);
        const RemoveResult result = job.Remove(Request());
        EXPECT_EQ(result.outcome, RemoveOutcome::Failed) << c.why;
        EXPECT_EQ(result.text, "Could not modify Sales.dpr") << c.why;
        EXPECT_EQ(result.caption, "Error") << c.why;
        EXPECT_EQ(result.reason, c.reason) << c.why;
        // Uses count because operator[] would create the missing entry; the content is compared
        // below only when the file was seeded.
        EXPECT_EQ(system.files.count(kProject), c.present ? 1u : 0u) << c.why;
        if (c.present) {
            EXPECT_EQ(system.files[kProject], wired) << c.why;
        }
    }
}

TEST(ProjectRemoval, ANameThatIsNoProjectIsRefusedLikeAnEmptyBox) {
    // An empty name, a bare pair of quotes, a folder with its trailing backslash, and the same
    // folder without it. Only the registration in system.folders marks the last one as a folder.
    for (const std::string& name : {std::string(), std::string("\"\""), kDir, std::string("C:\\Work\\Sales")}) {
        FakeSystem system;
        system.folders.insert("C:\\Work\\Sales");
        Job job(system);
        const RemoveResult result = job.Remove(Request(name));
        EXPECT_EQ(result.outcome, RemoveOutcome::EmptyInput) << name;
        EXPECT_EQ(result.focus, InputBox::Project) << name;
        EXPECT_TRUE(system.files.empty()) << name;
    }
}

}  // namespace
}  // namespace pelimar
