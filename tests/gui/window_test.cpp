// The window as it appears: caption, size, controls, focus and keys, closing, and the painted
// caption bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

UINT DpiOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi != nullptr ? getDpi(window) : 0;
    return dpi != 0 ? dpi : 96;
}

struct Box {
    int left, top, width, height;
};

RECT Scaled(const Box& box, UINT dpi) {
    const int left = MulDiv(box.left, static_cast<int>(dpi), 96);
    const int top = MulDiv(box.top, static_cast<int>(dpi), 96);
    return {left, top, left + MulDiv(box.width, static_cast<int>(dpi), 96),
            top + MulDiv(box.height, static_cast<int>(dpi), 96)};
}

std::string Describe(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
           "x" + std::to_string(rect.bottom - rect.top);
}

TEST(MainWindow, HasItsCaptionSizeFrameAndPlace) {
    PelimarProcess pelimar;
    const HWND window = pelimar.Window();
    EXPECT_EQ(TextOf(window), "Pelimar");

    const UINT dpi = DpiOf(window);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(Describe(client), Describe(Scaled({0, 0, 211, 244}, dpi)));

    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border must not be resizable";

    RECT frame;
    GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_NEAR((frame.left + frame.right) / 2, (monitor.rcMonitor.left + monitor.rcMonitor.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (monitor.rcMonitor.top + monitor.rcMonitor.bottom) / 2, 1);
}

struct ExpectedControl {
    const char* className;
    const char* text;
    Box box;  // at 96 DPI, in the main window's client area; for a browse button only its width
    bool insideBox = false;  // a browse button: as tall as its box's inside, flush with its right
};

// In the order EnumChildWindows visits them: the panel, then its children in z-order, which is
// the tab order, each browse button right after its box.
constexpr ExpectedControl kControls[] = {
    {"TPanel", "", {0, 0, 211, 244}},
    {"Static", "Project", {12, 12, 33, 13}},
    {"Edit", "", {12, 28, 185, 21}},
    {"Button", "Browse", {0, 0, 18, 0}, true},
    {"Static", "Path to Network Files", {12, 56, 101, 13}},
    {"Edit", "", {12, 72, 185, 21}},
    {"Button", "Browse", {0, 0, 18, 0}, true},
    {"Static", "Update Program Name", {12, 100, 108, 13}},
    {"Edit", "Update", {12, 116, 185, 21}},
    {"Button", "Do It!", {16, 208, 75, 25}},
    {"Button", "Close", {120, 208, 75, 25}},
    {"Button", "Recompile Project", {12, 152, 117, 17}},
    {"Button", "Compile Update Program", {12, 176, 161, 17}},
};

void ExpectControlsLaidOut(const PelimarProcess& pelimar, UINT dpi) {
    const std::vector<Control> children = pelimar.Children();
    ASSERT_EQ(children.size(), std::size(kControls));
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + kControls[i].text + "\"");
        EXPECT_EQ(children[i].className, kControls[i].className);
        EXPECT_EQ(children[i].text, kControls[i].text);
        RECT expected = Scaled(kControls[i].box, dpi);
        if (kControls[i].insideBox) {
            // The box's border does not grow with the DPI; the button fills what is inside it.
            const HWND box = children[i - 1].window;
            RECT inside;
            GetClientRect(box, &inside);
            MapWindowPoints(box, pelimar.Window(), reinterpret_cast<POINT*>(&inside), 2);
            expected = {inside.right - (expected.right - expected.left), inside.top, inside.right, inside.bottom};
        }
        const RECT actual = RectIn(children[i].window, pelimar.Window());
        if (kControls[i].className == std::string("Static") && dpi != 96) {
            // A label grows with its text, which need not scale as the design's widths do.
            EXPECT_GE(actual.right, expected.right);
            expected.right = actual.right;
        }
        EXPECT_EQ(Describe(actual), Describe(expected));
        EXPECT_TRUE(IsWindowVisible(children[i].window));
        EXPECT_TRUE(IsWindowEnabled(children[i].window));
    }
}

TEST(MainWindow, ShowsEveryControlWithItsClassTextAndRectangle) {
    PelimarProcess pelimar;
    ExpectControlsLaidOut(pelimar, DpiOf(pelimar.Window()));
    const HWND recompile = pelimar.Find("Button", "Recompile Project");
    const HWND compileUpdate = pelimar.Find("Button", "Compile Update Program");
    EXPECT_EQ(SendMessageA(recompile, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(compileUpdate, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(pelimar.Edit(2), EM_GETLIMITTEXT, 0, 0), 31);
    // Neither push button is a default button, which Enter would press.
    for (const char* caption : {"Do It!", "Close"}) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrA(pelimar.Find("Button", caption), GWL_STYLE));
        EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << caption;
    }
}

TEST(MainWindow, StartsInTheProjectBoxAndTabsInTheDesignedOrder) {
    PelimarProcess pelimar;
    const HWND project = pelimar.Edit(0);
    ASSERT_EQ(pelimar.Focus(), project) << "the focus starts in the project box";
    const HWND order[] = {pelimar.Edit(1),
                          pelimar.Edit(2),
                          pelimar.Find("Button", "Do It!"),
                          pelimar.Find("Button", "Close"),
                          pelimar.Find("Button", "Recompile Project"),
                          pelimar.Find("Button", "Compile Update Program"),
                          project};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        pelimar.PostKey(pelimar.Focus(), VK_TAB);
        ASSERT_TRUE(pelimar.WaitForFocus(order[i])) << "Tab number " << i + 1 << " went to \"" << TextOf(pelimar.Focus())
                                                    << "\" (" << ClassOf(pelimar.Focus()) << ")";
    }
}

// Enter would press "Do It!" (with empty boxes it would move the focus to the project box);
// Escape would press "Close". The Tab after each shows the window handled the key and went on.
TEST(MainWindow, EnterAndEscapePressNoButton) {
    PelimarProcess pelimar;
    const HWND update = pelimar.Edit(2);
    const HWND go = pelimar.Find("Button", "Do It!");
    for (const UINT key : {UINT{VK_RETURN}, UINT{VK_ESCAPE}}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
        pelimar.PostKey(pelimar.Focus(), VK_TAB);
        pelimar.PostKey(pelimar.Focus(), VK_TAB);
        ASSERT_TRUE(pelimar.WaitForFocus(update));
        pelimar.PostKey(update, key);
        pelimar.PostKey(update, VK_TAB);
        EXPECT_TRUE(pelimar.WaitForFocus(go));
        EXPECT_TRUE(pelimar.Running());
        EXPECT_FALSE(pelimar.DialogShown());
        pelimar.PostKey(go, VK_TAB);
        pelimar.PostKey(pelimar.Find("Button", "Close"), VK_TAB);
        pelimar.PostKey(pelimar.Find("Button", "Recompile Project"), VK_TAB);
        pelimar.PostKey(pelimar.Find("Button", "Compile Update Program"), VK_TAB);
        ASSERT_TRUE(pelimar.WaitForFocus(pelimar.Edit(0)));
    }
}

TEST(MainWindow, CloseButtonEndsTheProgram) {
    PelimarProcess pelimar;
    pelimar.Click(pelimar.Find("Button", "Close"));
    EXPECT_TRUE(pelimar.WaitForExit());
}

TEST(MainWindow, CloseBoxEndsTheProgram) {
    PelimarProcess pelimar;
    PostMessageA(pelimar.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(pelimar.WaitForExit());
}

// The caption is painted by the program, but what a click there does stays the system's.
TEST(MainWindow, CaptionKeepsTheSystemMenuAndMinimiseBox) {
    PelimarProcess pelimar;
    const HWND window = pelimar.Window();
    RECT frame;
    GetWindowRect(window, &frame);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    const int middle = (frame.top + client.y) / 2;
    // Left to right along the caption, the areas a click would reach, gaps and repeats left out.
    std::vector<LRESULT> areas;
    for (int x = frame.left; x < frame.right; ++x) {
        const LRESULT area = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, middle));
        const bool button = area == HTSYSMENU || area == HTMINBUTTON || area == HTMAXBUTTON || area == HTCLOSE;
        if (button && (areas.empty() || areas.back() != area)) areas.push_back(area);
    }
    EXPECT_EQ(areas, (std::vector<LRESULT>{HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE}));
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM((frame.left + frame.right) / 2, middle)), HTCAPTION);

    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }));
    PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }));
    EXPECT_TRUE(pelimar.WaitForFocus(pelimar.Edit(0))) << "restoring gives the focus back to the box that had it";
}

// Wine takes the screen's DPI from its registry when a program starts; Windows only after the
// user logs on again, so there this test has nothing to set.
class WineDpi {
public:
    explicit WineDpi(DWORD dpi) {
        if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr) return;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) !=
            ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = sizeof old_;
        hadOld_ = RegQueryValueExA(key_, "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
                  ERROR_SUCCESS;
        RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~WineDpi() {
        if (key_ == nullptr) return;
        if (hadOld_) {
            RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
        } else {
            RegDeleteValueA(key_, "LogPixels");
        }
        RegCloseKey(key_);
    }
    WineDpi(const WineDpi&) = delete;
    WineDpi& operator=(const WineDpi&) = delete;
    bool Set() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool hadOld_ = false;
};

TEST(MainWindow, ScalesWithTheScreensDpi) {
    const WineDpi dpi(144);
    if (!dpi.Set()) GTEST_SKIP() << "the DPI can be set for a test under Wine only";
    // Not asked of the window: Wine answers a program with the DPI it started with itself.
    PelimarProcess pelimar;
    RECT client;
    GetClientRect(pelimar.Window(), &client);
    EXPECT_EQ(Describe(client), Describe(Scaled({0, 0, 211, 244}, 144)));
    ExpectControlsLaidOut(pelimar, 144);
}

}  // namespace
}  // namespace pelimar::gui_testing
