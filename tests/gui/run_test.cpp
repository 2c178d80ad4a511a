// "Do It!" on the real program: what it refuses, what it writes, what it reports, which
// compilers it starts; and the project box's file dialog feeding a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "golden.h"
#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

using pelimar::testing::ReadGolden;
using pelimar::testing::SameBytes;

constexpr char kNetDir[] = "\\\\server\\share\\sales";

void SetText(HWND control, const std::string& text) {
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The file without its first line, which holds the time of the run.
std::string AfterFirstLine(const std::string& text) {
    const std::size_t end = text.find("\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 2);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

::testing::AssertionResult MatchesGoldenButTime(const std::string& golden, const std::string& actual,
                                                const std::string& before, const std::string& after) {
    const std::string first = FirstLine(actual);
    if (!first.starts_with(before) || !first.ends_with(after) || first.size() <= before.size() + after.size()) {
        return ::testing::AssertionFailure() << "first line [" << first << "]";
    }
    return SameBytes(AfterFirstLine(ReadGolden(golden)), AfterFirstLine(actual));
}

// The project rewritten and the update program written as the golden files have them, but for
// the time in their first lines.
void ExpectGoldenFiles(const TempFolder& folder) {
    EXPECT_TRUE(MatchesGoldenButTime("usual/Sales.expected.dpr", Slurp(folder / "Sales.dpr"),
                                     "(* Lines beginning with {*} were inserted by Pelimar ", " *)"));
    EXPECT_TRUE(MatchesGoldenButTime("usual/Update.expected.dpr", Slurp(folder / "Update.dpr"), "{created ",
                                     " by Pelimar}"));
}

std::string Quoted(const std::string& path) { return path.find(' ') == std::string::npos ? path : '"' + path + '"'; }

// Presses "Do It!", reads the message box it shows and closes it.
MessageBoxSeen DoIt(const PelimarProcess& pelimar) {
    pelimar.Click(pelimar.Find("Button", "Do It!"));
    const auto box = pelimar.WaitForDialog();
    if (!box) {
        ADD_FAILURE() << "no message box";
        return {};
    }
    EXPECT_TRUE(pelimar.Press(box->window, IDOK));
    return *box;
}

class Run : public ::testing::Test {
protected:
    void SetUp() override { Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr")); }

    MessageBoxSeen DoIt() { return gui_testing::DoIt(pelimar); }

    TempFolder folder;
    PelimarProcess pelimar;
};

enum class ProjectText { Empty, Project, Folder };

struct EmptyBox {
    const char* name;
    ProjectText project;
    bool netDir, update;
    int focusedEdit;
};

// A project box naming a folder yields no project file: it counts as empty.
constexpr EmptyBox kEmptyBoxes[] = {
    {"all empty", ProjectText::Empty, false, false, 0},
    {"network box empty", ProjectText::Project, false, true, 1},
    {"update name emptied", ProjectText::Project, true, false, 2},
    {"project box names a folder", ProjectText::Folder, true, true, 0},
};

TEST_F(Run, EmptyBoxMovesTheFocusThereWithoutAMessage) {
    for (const EmptyBox& row : kEmptyBoxes) {
        SCOPED_TRACE(row.name);
        const std::string project = row.project == ProjectText::Project  ? folder / "Sales.dpr"
                                    : row.project == ProjectText::Folder ? folder.Path() + "\\"
                                                                         : "";
        SetText(pelimar.Edit(0), project);
        SetText(pelimar.Edit(1), row.netDir ? kNetDir : "");
        SetText(pelimar.Edit(2), row.update ? "Update" : "");
        // Clicking takes the focus to the button first, so the move to the box is seen.
        pelimar.Click(pelimar.Find("Button", "Do It!"));
        EXPECT_TRUE(pelimar.WaitForFocus(pelimar.Edit(row.focusedEdit)));
        EXPECT_FALSE(pelimar.DialogShown());
    }
    EXPECT_EQ(Slurp(folder / "Sales.dpr"), ReadGolden("usual/Sales.dpr")) << "no file is touched";
    EXPECT_EQ(GetFileAttributesA((folder / "Update.dpr").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(pelimar.CompilerLaunches().empty());
}

struct Ticks {
    const char* name;
    bool recompileProject;
    bool compileUpdate;
    const char* results;
};

constexpr Ticks kTicks[] = {
    {"both", true, true, "Done!           "},
    {"project only", true, false, "Done!\rPlease compile Update.dpr"},
    {"update only", false, true, "Done!\rPlease recompile Sales.dpr"},
    {"neither", false, false, "Done!\rPlease compile Update.dpr and recompile Sales.dpr"},
};

// Names the row in test names, rather than its bytes.
void PrintTo(const Ticks& ticks, std::ostream* out) { *out << ticks.name; }

class FullRun : public Run, public ::testing::WithParamInterface<Ticks> {};

TEST_P(FullRun, WritesBothFilesReportsAndStartsTheTickedCompilers) {
    const Ticks& ticks = GetParam();
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    if (ticks.recompileProject) SendMessageA(pelimar.Find("Button", "Recompile Project"), BM_CLICK, 0, 0);
    if (ticks.compileUpdate) SendMessageA(pelimar.Find("Button", "Compile Update Program"), BM_CLICK, 0, 0);

    const MessageBoxSeen box = DoIt();
    EXPECT_EQ(box.caption, "Results");
    EXPECT_EQ(box.text, ticks.results);

    ExpectGoldenFiles(folder);

    std::vector<std::string> expected;
    if (ticks.compileUpdate) expected.push_back(Quoted(folder / "Update") + " /Q/CC");
    if (ticks.recompileProject) expected.push_back(Quoted(folder / "Sales.dpr") + " /Q");
    ASSERT_TRUE(pelimar.WaitForCompilers());
    std::vector<std::string> launches = pelimar.CompilerLaunches();
    std::sort(launches.begin(), launches.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(launches, expected);
}

INSTANTIATE_TEST_SUITE_P(Ticks, FullRun, ::testing::ValuesIn(kTicks), [](const auto& test) {
    std::string name = test.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST_F(Run, SecondRunReplacesTheFirstInsertion) {
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    EXPECT_EQ(DoIt().caption, "Results");
    EXPECT_EQ(DoIt().caption, "Results");
    EXPECT_TRUE(MatchesGoldenButTime("usual/Sales.expected.dpr", Slurp(folder / "Sales.dpr"),
                                     "(* Lines beginning with {*} were inserted by Pelimar ", " *)"));
}

// The message box has no owner, so "Do It!" can still be clicked while it shows; that click
// must not start a second run inside the first. Sent, not posted: a second run would not return
// until its own box closed.
TEST_F(Run, DoItWhileTheResultsShowDoesNothing) {
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    const HWND go = pelimar.Find("Button", "Do It!");
    pelimar.Click(go);
    const auto box = pelimar.WaitForDialog("Results");
    ASSERT_TRUE(box.has_value());
    DWORD_PTR ignored = 0;
    EXPECT_NE(SendMessageTimeoutA(go, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored), 0) << "the click started a run";
    EXPECT_TRUE(pelimar.Press(box->window, IDOK));
    EXPECT_FALSE(pelimar.DialogShown());
}

TEST_F(Run, ReadOnlyUpdateProgramIsAnErrorAndLeavesTheProjectAlone) {
    const std::string update = "{created 1.12.2026 by Pelimar}\r\n{ kept }\r\n";
    Spill(folder / "Update.dpr", update);
    ASSERT_TRUE(SetFileAttributesA((folder / "Update.dpr").c_str(), FILE_ATTRIBUTE_READONLY))
        << folder / "Update.dpr" << ": error " << GetLastError();
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    SendMessageA(pelimar.Find("Button", "Recompile Project"), BM_CLICK, 0, 0);

    const MessageBoxSeen box = DoIt();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "Could not create Update");
    EXPECT_EQ(Slurp(folder / "Sales.dpr"), ReadGolden("usual/Sales.dpr"));
    EXPECT_EQ(Slurp(folder / "Update.dpr"), update);
    ASSERT_TRUE(pelimar.WaitForCompilers());
    EXPECT_TRUE(pelimar.CompilerLaunches().empty());
}

TEST_F(Run, FileChosenInTheDialogFeedsTheRun) {
    const HWND dialog = pelimar.OpenProjectDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pelimar.ChooseFile(dialog, folder / "Sales.dpr"));
    EXPECT_EQ(TextOf(pelimar.Edit(0)), folder / "Sales.dpr");
    EXPECT_TRUE(pelimar.WaitForFocus(pelimar.Edit(0)));

    SetText(pelimar.Edit(1), kNetDir);
    const MessageBoxSeen box = DoIt();
    EXPECT_EQ(box.text, "Done!\rPlease compile Update.dpr and recompile Sales.dpr");
    ExpectGoldenFiles(folder);
}

TEST_F(Run, FileNameWithABlankIsShownQuotedAndStillRuns) {
    Spill(folder / "My Sales.dpr", ReadGolden("usual/Sales.dpr"));
    const HWND dialog = pelimar.OpenProjectDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pelimar.ChooseFile(dialog, folder / "My Sales.dpr"));
    EXPECT_EQ(TextOf(pelimar.Edit(0)), '"' + folder / "My Sales.dpr" + '"');

    SetText(pelimar.Edit(1), kNetDir);
    EXPECT_EQ(DoIt().text, "Done!\rPlease compile Update.dpr and recompile My Sales.dpr");
    EXPECT_NE(Slurp(folder / "My Sales.dpr"), ReadGolden("usual/Sales.dpr"));
}

// The dialog starts from the box's file name, offers the two filters, projects first; cancelled,
// it leaves the box as it was.
TEST_F(Run, FileDialogStartsFromTheBoxAndCancelledLeavesItAsItWas) {
    SetText(pelimar.Edit(0), '"' + folder / "Sales.dpr" + '"');
    const HWND dialog = pelimar.OpenProjectDialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> edits;
    HWND filters = nullptr;
    for (const Control& child : Descendants(dialog)) {
        if (child.className == "Edit" && IsWindowVisible(child.window)) edits.push_back(child.text);
        if (child.className == "ComboBox" && child.text == "Delphi Projects (*.dpr)") filters = child.window;
    }
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_TRUE(edits[0].ends_with("Sales.dpr")) << edits[0];
    ASSERT_NE(filters, nullptr) << "the projects filter is the one chosen";
    std::vector<std::string> entries;
    const auto count = SendMessageA(filters, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Asked in UTF-16: Wine hands another process's ANSI request the UTF-16 text.
        wchar_t entry[256] = {};
        SendMessageW(filters, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        char ansi[256] = {};
        WideCharToMultiByte(CP_ACP, 0, entry, -1, ansi, sizeof ansi, nullptr, nullptr);
        entries.emplace_back(ansi);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Delphi Projects (*.dpr)", "All Files (*.*)"}));
    ASSERT_TRUE(pelimar.Press(dialog, IDCANCEL));
    EXPECT_EQ(TextOf(pelimar.Edit(0)), '"' + folder / "Sales.dpr" + '"');
}

// A relative name typed into the project box means the same after the dialog was opened on it
// and cancelled as before.
TEST(ProjectDialog, CancelledOnATypedRelativeNameLeavesItUsable) {
    TempFolder folder;
    Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
    const PelimarProcess pelimar(folder.Path());
    SetText(pelimar.Edit(0), "Sales.dpr");
    SetText(pelimar.Edit(1), kNetDir);
    const HWND dialog = pelimar.OpenProjectDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pelimar.Press(dialog, IDCANCEL));
    EXPECT_EQ(TextOf(pelimar.Edit(0)), "Sales.dpr");

    const MessageBoxSeen box = DoIt(pelimar);
    EXPECT_EQ(box.caption, "Results");
    ExpectGoldenFiles(folder);
}

// The folder browser starts at the box's directory; confirming it there puts the directory,
// still a local path, in the box and in the update program. The Windows directory, because
// Wine's browser cannot select folders below the user's profile, where temporary folders are.
TEST_F(Run, DirectoryConfirmedInTheBrowserIsShownAndUsed) {
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string directory(windows, length);
    SetText(pelimar.Edit(0), folder / "Sales.dpr");
    SetText(pelimar.Edit(1), directory);
    pelimar.Click(pelimar.BrowseButton(pelimar.Edit(1)));
    const auto browser = pelimar.WaitForDialog();
    ASSERT_TRUE(browser.has_value());
    bool titled = false;
    for (const Control& child : Descendants(browser->window)) {
        titled = titled || (child.className == "Static" && child.text == "Select Network Directory");
    }
    EXPECT_TRUE(titled) << "the browser shows \"Select Network Directory\"";
    ASSERT_TRUE(pelimar.Press(browser->window, IDOK));
    EXPECT_EQ(TextOf(pelimar.Edit(1)), directory);

    EXPECT_EQ(DoIt().caption, "Results");
    const std::string update = Slurp(folder / "Update.dpr");
    EXPECT_NE(update.find("CopyFile('" + directory + "\\Sales.exe'"), std::string::npos) << update;
}

// Opens the network box's folder browser, presses `button` in it and says whether it closed.
bool BrowseDirectoryAndPress(const PelimarProcess& pelimar, int button) {
    pelimar.Click(pelimar.BrowseButton(pelimar.Edit(1)));
    const auto browser = pelimar.WaitForDialog();
    return browser.has_value() && pelimar.Press(browser->window, button);
}

// With the box empty the browser starts from the directory last chosen in it, which confirming
// at once puts back in the box; a cancel forgets nothing and leaves the box empty.
TEST(DirectoryBrowser, StartsFromTheDirectoryLastChosenWhenTheBoxIsEmpty) {
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string directory(windows, length);
    const PelimarProcess pelimar;
    SetText(pelimar.Edit(1), directory);
    ASSERT_TRUE(BrowseDirectoryAndPress(pelimar, IDOK));
    ASSERT_EQ(TextOf(pelimar.Edit(1)), directory);

    SetText(pelimar.Edit(1), "");
    ASSERT_TRUE(BrowseDirectoryAndPress(pelimar, IDCANCEL));
    EXPECT_EQ(TextOf(pelimar.Edit(1)), "");
    ASSERT_TRUE(BrowseDirectoryAndPress(pelimar, IDOK));
    EXPECT_EQ(TextOf(pelimar.Edit(1)), directory);
}

}  // namespace
}  // namespace pelimar::gui_testing
