#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "run_sequence.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::Launch;
using testing::ReadGolden;
using testing::RecordedMessage;
using testing::RecordingFeedback;

const std::string kProject = "C:\\Work\\Sales\\Sales.dpr";
const std::string kUpdate = "C:\\Work\\Sales\\Update.dpr";

struct Fixture {
    FakeSystem system;
    RecordingFeedback feedback;
    Job job{system};

    Fixture() {
        system.files[kProject] = ReadGolden("usual/Sales.dpr");
        system.universalNames["X:\\sales"] = "\\\\server\\share\\sales";
    }
    FormInput Input(bool dpr = false, bool upd = false) const { return {kProject, "X:\\sales", "Update", dpr, upd}; }
};

TEST(RunSequence, EmptyBoxesBeepAndFocusTheFirstEmptyOneWithoutTouchingFiles) {
    const struct {
        FormInput input;
        Box focus;
    } cases[] = {
        {{"", "", "", false, false}, Box::ProjectName},
        {{kProject, "", "Update", false, false}, Box::NetDirEdit},
        {{kProject, "X:\\sales", "", false, false}, Box::UpdateEdit},
        {{"", "X:\\sales", "Update", false, false}, Box::ProjectName},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPECT_EQ(f.job.GoButtonClick(c.input, f.feedback), RunOutcome::EmptyInput);
        EXPECT_EQ(f.feedback.beeps, 1);
        EXPECT_EQ(f.feedback.focus, std::vector<Box>{c.focus});
        EXPECT_TRUE(f.feedback.messages.empty());
        EXPECT_EQ(f.system.files.size(), 1u);
        EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
    }
}

TEST(RunSequence, ResultsTextFollowsTheCheckBoxes) {
    const struct {
        bool dpr, upd;
        const char* text;
        std::vector<Launch> launches;
    } cases[] = {
        {true, true, "Done!           ", {{"C:\\Work\\Sales\\Update", "/Q/CC"}, {"C:\\Work\\Sales\\Sales.exe", "/Q"}}},
        {true, false, "Done!\rPlease compile Update.dpr", {{"C:\\Work\\Sales\\Sales.exe", "/Q"}}},
        {false, true, "Done!\rPlease recompile Sales.dpr", {{"C:\\Work\\Sales\\Update", "/Q/CC"}}},
        {false, false, "Done!\rPlease compile Update.dpr and recompile Sales.dpr", {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.job.ProjectNameAfterDialog(kProject);
        std::string net = "X:\\sales";
        f.job.NetDirEditAfterDialog(net);
        EXPECT_EQ(net, "\\\\server\\share\\sales");
        EXPECT_EQ(f.job.GoButtonClick(f.Input(c.dpr, c.upd), f.feedback), RunOutcome::Done);
        EXPECT_EQ(f.feedback.messages, (std::vector<RecordedMessage>{{c.text, "Results"}}));
        EXPECT_EQ(f.system.launches, c.launches);
        EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Sales.expected.dpr"), f.system.files[kProject]));
        EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Update.expected.dpr"), f.system.files[kUpdate]));
    }
}

TEST(RunSequence, UnwritableUpdateProgramStopsBeforeTheProject) {
    Fixture f;
    f.system.readOnly.insert(kUpdate);
    EXPECT_EQ(f.job.GoButtonClick(f.Input(true, true), f.feedback), RunOutcome::CreateFailed);
    EXPECT_EQ(f.feedback.messages, (std::vector<RecordedMessage>{{"Could not create Update", "Error"}}));
    EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
    EXPECT_TRUE(f.system.launches.empty());
}

TEST(RunSequence, UnmodifiableProjectReportsAfterTheUpdateProgramIsWritten) {
    Fixture f;
    f.system.files[kProject] = "program Sales;\r\nbegin\r\nend.\r\n";
    EXPECT_EQ(f.job.GoButtonClick(f.Input(true, true), f.feedback), RunOutcome::ModifyFailed);
    EXPECT_EQ(f.feedback.messages, (std::vector<RecordedMessage>{{"Could not modify Sales.dpr", "Error"}}));
    EXPECT_EQ(f.system.files.count(kUpdate), 1u);
    EXPECT_EQ(f.system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Update", "/Q/CC"}}));
}

TEST(RunSequence, TwoRunsUseTheSameFieldsWithoutDoublingBackslashes) {
    Fixture f;
    f.job.ProjectNameAfterDialog(kProject);
    std::string net = "X:\\sales";
    f.job.NetDirEditAfterDialog(net);
    const FormInput shown{kProject, net, "Update", false, false};
    ASSERT_EQ(f.job.GoButtonClick(shown, f.feedback), RunOutcome::Done);
    const JobFields first = f.job.Fields();
    ASSERT_EQ(f.job.GoButtonClick(shown, f.feedback), RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().NetDir, "\\\\server\\share\\sales\\");
    EXPECT_EQ(f.job.Fields().ProjectDir, first.ProjectDir);
    EXPECT_EQ(f.job.Fields().NetDir, first.NetDir);
    EXPECT_TRUE(testing::SameBytes(ReadGolden("usual/Sales.expected.dpr"), f.system.files[kProject]));
}

TEST(RunSequence, TypedBoxesAreFollowedAtTheStartOfARun) {
    Fixture f;
    f.system.files["C:\\Current\\Other.dpr"] = ReadGolden("usual/Sales.dpr");
    f.job.ProjectNameAfterDialog(kProject);
    std::string net = "C:\\old";
    f.job.NetDirEditAfterDialog(net);
    // The developer then typed a relative project name and another network directory.
    ASSERT_EQ(f.job.GoButtonClick({"\"Other.dpr\"", "X:\\sales", "Update", false, false}, f.feedback), RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().ProjectDir, "C:\\Current\\");
    EXPECT_EQ(f.job.Fields().ProjectFile, "Other.dpr");
    EXPECT_EQ(f.job.Fields().ExeName, "Other.exe");
    EXPECT_EQ(f.job.Fields().NetDir, "\\\\server\\share\\sales\\");
    EXPECT_EQ(f.system.files[kProject], ReadGolden("usual/Sales.dpr"));
}

TEST(RunSequence, BoxShowingTheDialogResultIsNotDerivedAgain) {
    Fixture f;
    std::string net = "X:\\sales";
    f.job.NetDirEditAfterDialog(net);
    f.system.universalNames.clear();  // a second derivation would now give X:\sales
    ASSERT_EQ(f.job.GoButtonClick({kProject, "X:\\sales", "Update", false, false}, f.feedback), RunOutcome::Done);
    EXPECT_EQ(f.job.Fields().NetDir, "\\\\server\\share\\sales\\");
}

TEST(RunSequence, NamesThatYieldNoDirectoryAreTreatedAsEmpty) {
    // A full-path service that fails for names that are no paths.
    struct NoFullPath : FakeSystem {
        std::string FullPath(const std::string& path) override { return path.find_first_not_of(' ') == std::string::npos ? "" : path; }
    };
    NoFullPath system;
    RecordingFeedback feedback;
    Job job(system);
    EXPECT_EQ(job.GoButtonClick({"\"\"", "X:\\sales", "Update", false, false}, feedback), RunOutcome::EmptyInput);
    EXPECT_EQ(feedback.focus, std::vector<Box>{Box::ProjectName});
    EXPECT_EQ(job.GoButtonClick({kProject, "  ", "Update", false, false}, feedback), RunOutcome::EmptyInput);
    EXPECT_EQ(feedback.focus, (std::vector<Box>{Box::ProjectName, Box::NetDirEdit}));
    EXPECT_EQ(feedback.beeps, 2);
    EXPECT_TRUE(system.files.empty());
}

}  // namespace
}  // namespace pelimar
