// The "Safe update" item of the window's system menu: unticked at start, toggled by its
// WM_SYSCOMMAND, taking its state from a project's folder when the window learns of the project,
// and deciding which wiring "Do It!" writes: update program and check.

#include <functional>

#include <gtest/gtest.h>

#include "control_ids.h"
#include "golden.h"
#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

using pelimar::testing::ReadGolden;
using pelimar::testing::SameBytes;

// Cuts through the first CRLF, so the line holding the time of the run stays out of the byte
// comparison: "{created ...}\r\nabc" leaves "abc". The text must hold a CRLF.
std::string AfterFirstLine(const std::string& text) { return text.substr(text.find("\r\n") + 2); }

struct Choice {
    const char* name;
    // Sent after the project is in its box. Each click flips the item, so only an odd count leaves
    // it ticked.
    int itemClicks;
    const char* golden;
    const char* project;
};

// The last row proves that the item toggles: two clicks must give the same pair of files as none.
constexpr Choice kChoices[] = {
    {"unticked at start", 0, "usual/Update.expected.dpr", "usual/Sales.expected.dpr"},
    {"ticked", 1, "safe/Update.expected.dpr", "safe/Sales.expected.dpr"},
    {"ticked and unticked again", 2, "usual/Update.expected.dpr", "usual/Sales.expected.dpr"},
};


TEST(SafeUpdateItem, DecidesWhichUpdateProgramIsWritten) {
    for (const Choice& row : kChoices) {
        SCOPED_TRACE(row.name);
        // Folder and process are new for each row, so neither a tick nor a written file carries
        // over to the next.
        TempFolder folder;
        Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        PelimarProcess pelimar;
        SendMessageA(pelimar.Edit(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>((folder / "Sales.dpr").c_str()));
        SendMessageA(pelimar.Edit(1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\\\\server\\share\\sales"));
        // Sent, not posted: each toggle has been handled before "Do It!" is clicked.
        for (int i = 0; i < row.itemClicks; ++i) SendMessageA(pelimar.Window(), WM_SYSCOMMAND, IDM_SAFE_UPDATE, 0);

        pelimar.Click(pelimar.Find("Button", "Do It!"));
        const auto box = pelimar.WaitForDialog();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, "Results");
        EXPECT_TRUE(pelimar.Press(box->window, IDOK));

        const std::string written = Slurp(folder / "Update.dpr");
        // Only the start of the first line is fixed; the time follows it.
        EXPECT_TRUE(written.starts_with("{created "));
        EXPECT_TRUE(SameBytes(AfterFirstLine(ReadGolden(row.golden)), AfterFirstLine(written)));
        EXPECT_TRUE(SameBytes(AfterFirstLine(ReadGolden(row.project)), AfterFirstLine(Slurp(folder / "Sales.dpr"))));
    }
}

// Project folders: one wired safe, one wired safe by an earlier version (the default check
// beside the safe update program), one holding the safe check whose update program is gone,
// one wired with the default wiring, one never wired. The item's state shows in what "Do It!"
// writes: Wine answers no other process's questions about a menu.
class SafeUpdateState : public ::testing::Test {
protected:
    // Also called by the test before each case, so it must restore every folder whatever an
    // earlier run wrote there.
    void SetUp() override {
        Spill(safe / "Sales.dpr", ReadGolden("safe/Sales.expected.dpr"));
        Spill(safe / "Update.dpr", ReadGolden("safe/Update.expected.dpr"));
        Spill(older / "Sales.dpr", ReadGolden("usual/Sales.expected.dpr"));
        Spill(older / "Update.dpr", ReadGolden("safe/Update.expected.dpr"));
        Spill(checkOnly / "Sales.dpr", ReadGolden("safe/Sales.expected.dpr"));
        // A run on this folder writes an Update.dpr, which has to go before the next case. On the
        // first call there is none, and the failed delete is ignored.
        DeleteFileA((checkOnly / "Update.dpr").c_str());
        Spill(plain / "Sales.dpr", ReadGolden("usual/Sales.expected.dpr"));
        Spill(plain / "Update.dpr", ReadGolden("usual/Update.expected.dpr"));
        Spill(bare / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        DeleteFileA((bare / "Update.dpr").c_str());
    }

    TempFolder safe, older, checkOnly, plain, bare;
};

// Returns void because the ASSERT macros need it; a failure leaves this helper only, and the case
// goes on with its next step.
void Choose(const PelimarProcess& pelimar, const TempFolder& folder) {
    const HWND dialog = pelimar.OpenProjectDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pelimar.ChooseFile(dialog, folder / "Sales.dpr"));
}

// Replaces the whole text of the project box without opening the file dialog.
void Type(const PelimarProcess& pelimar, const TempFolder& folder) {
    const std::string path = folder / "Sales.dpr";
    SendMessageA(pelimar.Edit(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

// A toggle, so the result depends on the state before: it ticks a fresh window's item but unticks
// it after a safe folder was chosen.
void ClickItem(const PelimarProcess& pelimar) { SendMessageA(pelimar.Window(), WM_SYSCOMMAND, IDM_SAFE_UPDATE, 0); }

TEST_F(SafeUpdateState, FollowsTheProjectsFolderAndKeepsTheUsersChoice) {
    const struct {
        const char* name;
        // The lambdas reach the fixture's folders by reference and run only in the loop below,
        // after the folders are restored.
        std::function<void(const PelimarProcess&)> steps;
        const TempFolder* last;  // the project "Do It!" runs on
        bool ticked;             // the item's state then, and so the wiring "Do It!" writes
    } cases[] = {
        {"chosen: a folder wired safe", [&](const PelimarProcess& p) { Choose(p, safe); }, &safe, true},
        {"chosen: a folder wired safe by an earlier version", [&](const PelimarProcess& p) { Choose(p, older); }, &older, true},
        {"chosen: a folder with the safe check only", [&](const PelimarProcess& p) { Choose(p, checkOnly); }, &checkOnly, true},
        {"chosen: a folder with the default update program", [&](const PelimarProcess& p) { Choose(p, plain); }, &plain, false},
        {"chosen: a folder with none", [&](const PelimarProcess& p) { Choose(p, bare); }, &bare, false},
        {"a safe folder chosen after a default one",
         [&](const PelimarProcess& p) {
             // The second folder's Sales.dpr has the default check too, so only its Update.dpr can
             // tick the item.
             Choose(p, plain);
             Choose(p, older);
         },
         &older, true},
        {"a default folder chosen after a safe one",
         [&](const PelimarProcess& p) {
             Choose(p, safe);
             Choose(p, plain);
         },
         &plain, false},
        {"typed by hand: a safe folder", [&](const PelimarProcess& p) { Type(p, older); }, &older, true},
        {"typed by hand over a chosen one",
         [&](const PelimarProcess& p) {
             Choose(p, safe);
             Type(p, plain);
         },
         &plain, false},
        {"ticked by the user, then a default folder chosen: the choice stays",
         [&](const PelimarProcess& p) {
             // Clicked before any project is known; the default folder alone would leave the item
             // unticked.
             ClickItem(p);
             Choose(p, plain);
         },
         &plain, true},
        {"a safe folder chosen, then unticked by the user: the choice stays",
         [&](const PelimarProcess& p) {
             // Choosing ticks the item and the click unticks it, so the run must replace safe
             // wiring with the default one in both files.
             Choose(p, safe);
             ClickItem(p);
         },
         &safe, false},
        {"unticked by the user, then the same folder typed again: the choice stays",
         [&](const PelimarProcess& p) {
             // The same path again must not count as a new project, or the folder's safe update
             // program would tick the item once more.
             Choose(p, older);
             ClickItem(p);
             Type(p, older);
         },
         &older, false},
        {"the user's choice holds for the next project only",
         [&](const PelimarProcess& p) {
             // The tick survives the first project chosen after it; the second sets the item from
             // its own folder, which has no wiring.
             ClickItem(p);
             Choose(p, plain);
             Choose(p, bare);
         },
         &bare, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's "Do It!" rewrote its folder, so the starting files are put back
        // first.
        SetUp();
        PelimarProcess pelimar;
        // With this box empty, "Do It!" would only move the focus there and show no message box.
        SendMessageA(pelimar.Edit(1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\\\\server\\share\\sales"));
        c.steps(pelimar);

        pelimar.Click(pelimar.Find("Button", "Do It!"));
        const auto box = pelimar.WaitForDialog();
        // Ends the whole test, later cases included, as the box is dereferenced below.
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, "Results");
        EXPECT_TRUE(pelimar.Press(box->window, IDOK));
        const std::string wiring = c.ticked ? "safe/" : "usual/";
        // Both files are compared because a folder can mix the wirings, as the older one does at
        // the start; after a run they must agree.
        EXPECT_TRUE(SameBytes(AfterFirstLine(ReadGolden(wiring + "Update.expected.dpr")), AfterFirstLine(Slurp(*c.last / "Update.dpr"))));
        EXPECT_TRUE(SameBytes(AfterFirstLine(ReadGolden(wiring + "Sales.expected.dpr")), AfterFirstLine(Slurp(*c.last / "Sales.dpr"))));
    }
}

}  // namespace
}  // namespace pelimar::gui_testing
