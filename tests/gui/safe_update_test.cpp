// The "Safe update" item of the window's system menu: unticked at start, toggled by its
// WM_SYSCOMMAND, and deciding which wiring "Do It!" writes: update program and check.

#include <gtest/gtest.h>

#include "control_ids.h"
#include "golden.h"
#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

using pelimar::testing::ReadGolden;
using pelimar::testing::SameBytes;

std::string AfterFirstLine(const std::string& text) { return text.substr(text.find("\r\n") + 2); }

struct Choice {
    const char* name;
    int itemClicks;
    const char* golden;
    const char* project;
};

constexpr Choice kChoices[] = {
    {"unticked at start", 0, "usual/Update.expected.dpr", "usual/Sales.expected.dpr"},
    {"ticked", 1, "safe/Update.expected.dpr", "safe/Sales.expected.dpr"},
    {"ticked and unticked again", 2, "usual/Update.expected.dpr", "usual/Sales.expected.dpr"},
};


TEST(SafeUpdateItem, DecidesWhichUpdateProgramIsWritten) {
    for (const Choice& row : kChoices) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        PelimarProcess pelimar;
        SendMessageA(pelimar.Edit(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>((folder / "Sales.dpr").c_str()));
        SendMessageA(pelimar.Edit(1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\\\\server\\share\\sales"));
        for (int i = 0; i < row.itemClicks; ++i) SendMessageA(pelimar.Window(), WM_SYSCOMMAND, IDM_SAFE_UPDATE, 0);

        pelimar.Click(pelimar.Find("Button", "Do It!"));
        const auto box = pelimar.WaitForDialog();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, "Results");
        EXPECT_TRUE(pelimar.Press(box->window, IDOK));

        const std::string written = Slurp(folder / "Update.dpr");
        EXPECT_TRUE(written.starts_with("{created "));
        EXPECT_TRUE(SameBytes(AfterFirstLine(ReadGolden(row.golden)), AfterFirstLine(written)));
        EXPECT_TRUE(SameBytes(AfterFirstLine(ReadGolden(row.project)), AfterFirstLine(Slurp(folder / "Sales.dpr"))));
    }
}

}  // namespace
}  // namespace pelimar::gui_testing
