// Why a run or a removal failed, said as a balloon tip beside the box it concerns once the
// message box is closed, and gone on the next key, click or focus change; and the "Remove
// Pelimar lines" item of the system menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "control_ids.h"
#include "golden.h"
#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

using pelimar::testing::ReadGolden;

constexpr char kNetDir[] = "\\\\server\\share\\sales";

void SetText(HWND control, const std::string& text) {
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Waits for the message box, checks that no balloon shows while it does, and closes it.
MessageBoxSeen CloseBox(const PelimarProcess& pelimar) {
    const auto box = pelimar.WaitForDialog();
    if (!box) {
        ADD_FAILURE() << "no message box";
        return {};
    }
    EXPECT_TRUE(pelimar.Balloons().empty()) << "a balloon shows before the box is closed";
    EXPECT_TRUE(pelimar.Press(box->window, IDOK));
    return *box;
}

MessageBoxSeen DoIt(const PelimarProcess& pelimar) {
    pelimar.Click(pelimar.Find("Button", "Do It!"));
    return CloseBox(pelimar);
}

// The item as the system menu sends it; posted, as its handler waits for the message box.
MessageBoxSeen RemoveLines(const PelimarProcess& pelimar) {
    PostMessageA(pelimar.Window(), WM_SYSCOMMAND, IDM_REMOVE_LINES, 0);
    return CloseBox(pelimar);
}

std::string Describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom) + ")";
}

// The balloon's stem ends on the control: the balloon lies below the control with its top on
// the control's lower edge (or above it, its bottom on the upper edge), starting left of the
// control's middle. Measured from outside, so a balloon beside another box fails.
::testing::AssertionResult PointsAt(const BalloonSeen& balloon, HWND control) {
    RECT box;
    GetWindowRect(control, &box);
    const RECT& tip = balloon.rect;
    const bool below = std::abs(tip.top - box.bottom) <= 2;
    const bool above = std::abs(tip.bottom - box.top) <= 2;
    const bool across = tip.left < (box.left + box.right) / 2 && tip.right > box.left;
    if ((below || above) && across) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "balloon at " << Describe(tip) << ", box at " << Describe(box);
}

enum class Concerned { ProjectBox, UpdateNameBox };

struct Failure {
    const char* name;
    const char* project;  // the file's text; null: the project's folder is missing
    const char* update;   // Update.dpr's text; null: none
    const char* box;
    const char* reason;   // the balloon's text, or its start when it ends with the system's words
    bool systemText;
    Concerned concerned;
};

const Failure kFailures[] = {
    {"refused project", "program Sales;\r\nbegin\r\nend.\r\n", nullptr, "Could not modify Sales.dpr",
     "no line \"uses\"", false, Concerned::ProjectBox},
    {"update program not written by Pelimar", nullptr, "program Update;\r\nbegin\r\nend.\r\n",
     "Could not create Update", "Update.dpr exists and was not written by Pelimar", false, Concerned::UpdateNameBox},
    {"project folder missing", nullptr, nullptr, "Could not create Update", "Update.dpr: ", true,
     Concerned::ProjectBox},
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailedRun : public ::testing::TestWithParam<Failure> {};

TEST_P(FailedRun, SaysWhyBesideTheBoxItConcernsAfterTheMessageBox) {
    const Failure& row = GetParam();
    TempFolder folder;
    std::string project = folder / "Sales.dpr";
    if (row.project != nullptr) {
        Spill(project, row.project);
    } else if (row.update != nullptr) {
        Spill(project, ReadGolden("usual/Sales.dpr"));
    } else {
        project = folder / "missing\\Sales.dpr";
    }
    if (row.update != nullptr) Spill(folder / "Update.dpr", row.update);
    const PelimarProcess pelimar;
    SetText(pelimar.Edit(0), project);
    SetText(pelimar.Edit(1), kNetDir);

    const MessageBoxSeen box = DoIt(pelimar);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, row.box);
    const std::vector<BalloonSeen> balloons = pelimar.WaitForBalloons();
    ASSERT_EQ(balloons.size(), 1u);
    if (row.systemText) {
        EXPECT_TRUE(balloons[0].text.starts_with(row.reason)) << balloons[0].text;
        EXPECT_GT(balloons[0].text.size(), std::string(row.reason).size()) << balloons[0].text;
    } else {
        EXPECT_EQ(balloons[0].text, row.reason);
    }
    const HWND concerned = pelimar.Edit(row.concerned == Concerned::ProjectBox ? 0 : 2);
    EXPECT_TRUE(PointsAt(balloons[0], concerned));
    EXPECT_TRUE(pelimar.WaitForFocus(concerned)) << "the box to put right has the focus";
}

INSTANTIATE_TEST_SUITE_P(Reasons, FailedRun, ::testing::ValuesIn(kFailures), [](const auto& test) {
    std::string name = test.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// A window of this test program, standing for another program the user turns to.
class OtherProgram {
public:
    OtherProgram()
        : window_(CreateWindowExA(0, "Static", "another program", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
    ~OtherProgram() { DestroyWindow(window_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool TakesTheForeground() const {
        SetForegroundWindow(window_);
        return WaitUntil([&] { return GetForegroundWindow() == window_; }, 5s);
    }

private:
    HWND window_;
};

// What takes the balloon away, done to the project box that shows it.
enum class Dismissal { Key, Click, FocusChange };

struct Dismissing {
    const char* name;
    Dismissal how;
};

constexpr Dismissing kDismissals[] = {
    {"a key", Dismissal::Key},
    {"a click", Dismissal::Click},
    {"a focus change", Dismissal::FocusChange},
};

TEST(Balloon, GoesOnTheNextKeyClickOrFocusChange) {
    TempFolder folder;
    Spill(folder / "Sales.dpr", "program Sales;\r\nbegin\r\nend.\r\n");
    const PelimarProcess pelimar;
    const HWND project = pelimar.Edit(0);
    SetText(project, folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    for (const Dismissing& row : kDismissals) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DoIt(pelimar).text, "Could not modify Sales.dpr");
        ASSERT_EQ(pelimar.WaitForBalloons().size(), 1u);
        // Still there a while later: nothing but the user takes it away.
        Sleep(500);
        ASSERT_EQ(pelimar.Balloons().size(), 1u);
        switch (row.how) {
        case Dismissal::Key:
            pelimar.PostKey(project, VK_END);
            break;
        case Dismissal::Click:
            PostMessageA(project, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
            PostMessageA(project, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
            break;
        case Dismissal::FocusChange: {
            // Another program's window comes to the front: no key or click reaches Pelimar.
            const OtherProgram other;
            ASSERT_TRUE(other.TakesTheForeground());
            EXPECT_TRUE(pelimar.WaitForNoBalloon());
            break;
        }
        }
        EXPECT_TRUE(pelimar.WaitForNoBalloon());
        EXPECT_EQ(TextOf(project), folder / "Sales.dpr");
    }
}

struct Unstarted {
    const char* name;
    bool recompileProject, compileUpdate;
    const char* checkBox;  // the one the balloon is on
};

// Both compilers fail for the same cause here: one balloon says it once, on the upper box.
constexpr Unstarted kUnstarted[] = {
    {"project", true, false, "Recompile Project"},
    {"update program", false, true, "Compile Update Program"},
    {"both", true, true, "Recompile Project"},
};

TEST(Balloon, CompilerNotStartedIsSaidOnItsCheckBoxAfterTheResults) {
    TempFolder folder;
    Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
    const PelimarProcess pelimar({}, false);
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    const HWND recompile = pelimar.Find("Button", "Recompile Project");
    const HWND compileUpdate = pelimar.Find("Button", "Compile Update Program");
    for (const Unstarted& row : kUnstarted) {
        SCOPED_TRACE(row.name);
        SendMessageA(recompile, BM_SETCHECK, row.recompileProject ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageA(compileUpdate, BM_SETCHECK, row.compileUpdate ? BST_CHECKED : BST_UNCHECKED, 0);
        EXPECT_EQ(DoIt(pelimar).caption, "Results");
        const std::vector<BalloonSeen> balloons = pelimar.WaitForBalloons();
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_TRUE(balloons[0].text.starts_with("dcc32.exe could not be started: ")) << balloons[0].text;
        EXPECT_EQ(balloons[0].text.find('\n'), std::string::npos) << "said once: " << balloons[0].text;
        EXPECT_TRUE(PointsAt(balloons[0], pelimar.Find("Button", row.checkBox)));
        pelimar.PostKey(pelimar.Focus(), VK_SHIFT);
        ASSERT_TRUE(pelimar.WaitForNoBalloon());
    }
}

// A resource file of the developer's that asks for no asInvoker: the run is done, and once
// the "Results" box is closed one balloon on the update-name box says so, and a compiler that
// did not start after it.
TEST(Balloon, KeptResourceFileIsSaidOnTheUpdateNameBoxAfterTheResults) {
    TempFolder folder;
    Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
    const std::string developers = "not a resource file";
    Spill(folder / "Update.res", developers);
    const PelimarProcess pelimar({}, false);
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    const std::string note = "Update.res cannot be read as a resource file: Windows may take Update.exe for an installer";
    const HWND compileUpdate = pelimar.Find("Button", "Compile Update Program");
    for (const bool compile : {false, true}) {
        SCOPED_TRACE(compile ? "with a compiler not started" : "alone");
        SendMessageA(compileUpdate, BM_SETCHECK, compile ? BST_CHECKED : BST_UNCHECKED, 0);
        EXPECT_EQ(DoIt(pelimar).caption, "Results");
        const std::vector<BalloonSeen> balloons = pelimar.WaitForBalloons();
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_TRUE(balloons[0].text.starts_with(note)) << balloons[0].text;
        EXPECT_NE(balloons[0].text.find("or delete it and run again"), std::string::npos) << balloons[0].text;
        EXPECT_EQ(balloons[0].text.find("dcc32.exe could not be started: ") != std::string::npos, compile) << balloons[0].text;
        EXPECT_TRUE(PointsAt(balloons[0], pelimar.Edit(2)));
        EXPECT_EQ(Slurp(folder / "Update.res"), developers);
        pelimar.PostKey(pelimar.Focus(), VK_SHIFT);
        ASSERT_TRUE(pelimar.WaitForNoBalloon());
    }
}

TEST(Balloon, NoneAfterARunThatWentWell) {
    TempFolder folder;
    Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
    const PelimarProcess pelimar;
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    SendMessageA(pelimar.Find("Button", "Recompile Project"), BM_CLICK, 0, 0);
    EXPECT_EQ(DoIt(pelimar).caption, "Results");
    Sleep(500);
    EXPECT_TRUE(pelimar.Balloons().empty());
}

enum class Project { Wired, Unwired, Missing };

struct Removal {
    const char* name;
    Project project;
    const char* caption;
    const char* text;
};

constexpr Removal kRemovals[] = {
    {"wired by a run", Project::Wired, "Results", "Removed from Sales.dpr"},
    {"never wired", Project::Unwired, "Results", "Sales.dpr holds no lines inserted by Pelimar"},
    {"missing", Project::Missing, "Error", "Could not modify Sales.dpr"},
};

void PrintTo(const Removal& removal, std::ostream* out) { *out << removal.name; }

class RemoveItem : public ::testing::TestWithParam<Removal> {};

TEST_P(RemoveItem, UnwiresTheProjectInTheProjectBoxAndSaysSoInAPlainBox) {
    const Removal& row = GetParam();
    TempFolder folder;
    const std::string original = ReadGolden("usual/Sales.dpr");
    if (row.project != Project::Missing) Spill(folder / "Sales.dpr", original);
    const PelimarProcess pelimar;
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    if (row.project == Project::Wired) {
        SetText(pelimar.Edit(1), kNetDir);
        ASSERT_EQ(DoIt(pelimar).caption, "Results");
        ASSERT_NE(Slurp(folder / "Sales.dpr"), original);
    }

    const MessageBoxSeen box = RemoveLines(pelimar);
    EXPECT_EQ(box.caption, row.caption);
    EXPECT_EQ(box.text, row.text);
    if (row.project == Project::Missing) {
        const std::vector<BalloonSeen> balloons = pelimar.WaitForBalloons();
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_TRUE(balloons[0].text.starts_with("Sales.dpr: ")) << balloons[0].text;
        EXPECT_TRUE(PointsAt(balloons[0], pelimar.Edit(0)));
        EXPECT_EQ(GetFileAttributesA((folder / "Sales.dpr").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";
        return;
    }
    EXPECT_EQ(Slurp(folder / "Sales.dpr"), original) << "the project as it was before the run";
    if (row.project == Project::Wired) {
        EXPECT_NE(GetFileAttributesA((folder / "Update.dpr").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the update program stays";
    }
    Sleep(300);
    EXPECT_TRUE(pelimar.Balloons().empty());
}

INSTANTIATE_TEST_SUITE_P(Projects, RemoveItem, ::testing::ValuesIn(kRemovals), [](const auto& test) {
    std::string name = test.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(RemoveItem, EmptyProjectBoxMovesTheFocusThereWithoutAMessage) {
    const PelimarProcess pelimar;
    const HWND recompile = pelimar.Find("Button", "Recompile Project");
    SendMessageA(recompile, BM_CLICK, 0, 0);
    ASSERT_TRUE(pelimar.WaitForFocus(recompile));
    PostMessageA(pelimar.Window(), WM_SYSCOMMAND, IDM_REMOVE_LINES, 0);
    EXPECT_TRUE(pelimar.WaitForFocus(pelimar.Edit(0)));
    EXPECT_FALSE(pelimar.DialogShown());
}

}  // namespace
}  // namespace pelimar::gui_testing
