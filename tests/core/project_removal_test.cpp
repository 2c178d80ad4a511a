#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "project_rewriter.h"
#include "run_sequence.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::ReadGolden;
using testing::SameBytes;

const std::string kDir = "C:\\Work\\Sales\\";
const std::string kProject = kDir + "Sales.dpr";

RunRequest Request(std::string project = kProject, std::string updateName = "Update") {
    RunRequest request;
    request.project = std::move(project);
    request.netDir = "\\\\server\\share\\sales";
    request.updateName = std::move(updateName);
    return request;
}

std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end) {
    std::string text;
    for (std::string_view line : lines) (text += line) += end;
    return text;
}

std::string WithCrLf(std::string_view text) {
    std::string crlf;
    for (std::string_view line : SplitLines(text)) (crlf += line) += "\r\n";
    return crlf;
}

TEST(ProjectRemoval, RemovingAfterARunGivesBackTheProjectWithCrLfLineEnds) {
    const std::string usual = ReadGolden("usual/Sales.dpr");
    const struct {
        const char* layout;
        std::string source;
    } cases[] = {
        {"usual", usual},
        {"LF line ends", Lines({"program Sales;", "", "uses", "  Forms;", "", "{$R *.RES}", "", "begin", "  Run;", "end."}, "\n")},
        {"byte-order mark", "\xEF\xBB\xBF" + usual},
        {"a procedure ahead", Lines({"program P;", "", "uses", "  Forms;", "", "{$R *.RES}", "", "procedure Log;", "begin",
                                     "  Writeln('x');", "end;", "", "begin", "  Log;", "end."}, "\r\n")},
        {"uses naming Windows and SysUtils", Lines({"program P;", "uses", "  Windows,", "  SysUtils,", "  Forms;", "{$R *.RES}",
                                                    "", "begin", "end."}, "\r\n")},
        {"uses naming Windows", Lines({"program P;", "uses", "  Windows, Forms;", "{$R *.RES}", "", "begin", "end."}, "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        FakeSystem system;
        system.files[kProject] = c.source;
        Job job(system);
        ASSERT_EQ(job.Run(Request()).outcome, RunOutcome::Done);
        ASSERT_NE(system.files[kProject], c.source);
        const RemoveResult result = job.Remove(Request());
        EXPECT_EQ(result.outcome, RemoveOutcome::Removed);
        EXPECT_EQ(result.text, "Removed from Sales.dpr");
        EXPECT_EQ(result.caption, "Results");
        const std::string bom = c.source.starts_with("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
        EXPECT_TRUE(SameBytes(bom + WithCrLf(std::string_view(c.source).substr(bom.size())), system.files[kProject]));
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
    EXPECT_EQ(result.leftFiles, (std::vector<std::string>{kDir + "Fetch.dpr", kDir + "Fetch.res"}));
    EXPECT_EQ(system.files.count(kDir + "Fetch.dpr"), 1u);
    EXPECT_EQ(system.files.count(kDir + "Fetch.res"), 1u);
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
        const std::string wired = ReadGolden("usual/Sales.expected.dpr");
        if (c.present) system.files[kProject] = wired;
        if (c.readOnly) system.readOnly.insert(kProject);
        Job job(system);
        const RemoveResult result = job.Remove(Request());
        EXPECT_EQ(result.outcome, RemoveOutcome::Failed) << c.why;
        EXPECT_EQ(result.text, "Could not modify Sales.dpr") << c.why;
        EXPECT_EQ(result.caption, "Error") << c.why;
        EXPECT_EQ(result.reason, c.reason) << c.why;
        EXPECT_EQ(system.files.count(kProject), c.present ? 1u : 0u) << c.why;
        if (c.present) {
            EXPECT_EQ(system.files[kProject], wired) << c.why;
        }
    }
}

TEST(ProjectRemoval, ANameThatIsNoProjectIsRefusedLikeAnEmptyBox) {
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
