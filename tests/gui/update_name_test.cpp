// The update-name box: which typed keys it takes, its length limit, and pasted text.

#include <gtest/gtest.h>

#include <cstring>

#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

// `terminated`: with the NUL that ends a text; without it the block ends with the last character.
void PutOnClipboard(const std::string& text, bool terminated = true) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::size_t size = text.size() + (terminated ? 1 : 0);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), text.c_str(), size);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

struct Typing {
    const char* name;
    std::string start;
    std::string keys;  // each one sent as WM_CHAR
    std::string expected;
};

const Typing kTyping[] = {
    {"letters, digits and accepted marks", "", "Upd 2 !#$&',-;=@^_`~", "Upd 2 !#$&',-;=@^_`~"},
    {"dot and backslash refused", "", "a.b\\c", "abc"},
    {"other refused marks", "", "x%()*+/:<>?[]{|}\"y", "xy"},
    {"backspace accepted", "Update", "\b\bX", "UpdaX"},
    {"codes from 127 up refused", "", std::string("a\x7F\x80\xE9\xFF") + "b", "ab"},
    {"tab, enter and escape refused", "", "a\t\r\x1B" "b", "ab"},
    {"clipboard shortcuts refused", "ab", "\x03\x16\x18", "ab"},
    {"at most 31 characters", "", std::string(40, 'x'), std::string(31, 'x')},
};

TEST(UpdateName, TakesOnlyAcceptedKeys) {
    PelimarProcess pelimar;
    const HWND box = pelimar.Edit(2);
    PutOnClipboard("zz");  // for the paste shortcut, which must not paste
    for (const Typing& row : kTyping) {
        SCOPED_TRACE(row.name);
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.start.c_str()));
        SendMessageA(box, EM_SETSEL, row.start.size(), static_cast<LPARAM>(row.start.size()));
        for (const char key : row.keys) SendMessageA(box, WM_CHAR, static_cast<unsigned char>(key), 1);
        EXPECT_EQ(TextOf(box), row.expected);
    }
}

struct Pasting {
    const char* name;
    std::string start;
    std::string clipboard;
    std::string expected;
};

const Pasting kPasting[] = {
    {"accepted text", "", "Update_2", "Update_2"},
    {"refused characters dropped", "", "Up.date\\2\r\n", "Update2"},
    {"inserted at the caret", "Upte", "da", "Update"},
    {"cut at 31 characters", "Update", std::string(40, 'p'), "Update" + std::string(25, 'p')},
    {"nothing accepted", "Update", "...", "Update"},
};

TEST(UpdateName, PastedTextObeysTheSameRules) {
    PelimarProcess pelimar;
    const HWND box = pelimar.Edit(2);
    for (const Pasting& row : kPasting) {
        SCOPED_TRACE(row.name);
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.start.c_str()));
        const std::size_t caret = row.start == "Upte" ? 2 : row.start.size();
        SendMessageA(box, EM_SETSEL, caret, static_cast<LPARAM>(caret));
        PutOnClipboard(row.clipboard);
        SendMessageA(box, WM_PASTE, 0, 0);
        EXPECT_EQ(TextOf(box), row.expected);
    }
}

// A text block that lacks its closing NUL is read up to the block's end and no further. The
// long text pasted first leaves accepted characters in memory the short one may come to lie in.
// Wine hands another process such a block with a NUL in place of its last byte, so there the
// paste is "a"; Windows hands it over as it is.
TEST(UpdateName, PasteReadsNoFurtherThanTheClipboardBlock) {
    PelimarProcess pelimar;
    const HWND box = pelimar.Edit(2);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        PutOnClipboard(std::string(200, 'q'));
        SendMessageA(box, WM_PASTE, 0, 0);
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        PutOnClipboard("ab", false);
        SendMessageA(box, WM_PASTE, 0, 0);
        const std::string pasted = TextOf(box);
        EXPECT_TRUE(pasted == "ab" || pasted == "a") << pasted;
    }
}

// Enter and Escape reach the box's key filter rather than the dialog manager, which would take
// them for the default and cancel buttons; the filter refuses them, so the text stays as it
// was and the focus where it was. Tab still goes to the dialog manager and moves the focus.
TEST(UpdateName, EnterAndEscapeAreRefusedKeysAndTabStillMovesOn) {
    PelimarProcess pelimar;
    const HWND box = pelimar.Edit(2);
    const struct {
        const char* name;
        UINT key;
        bool boxWantsIt;
    } keys[] = {{"Enter", VK_RETURN, true}, {"Escape", VK_ESCAPE, true}, {"Tab", VK_TAB, false}};
    for (const auto& row : keys) {
        SCOPED_TRACE(row.name);
        MSG keyDown{box, WM_KEYDOWN, row.key, 1, 0, {}};
        const auto code = SendMessageA(box, WM_GETDLGCODE, row.key, reinterpret_cast<LPARAM>(&keyDown));
        EXPECT_EQ((code & DLGC_WANTMESSAGE) != 0, row.boxWantsIt);
    }

    pelimar.PostKey(pelimar.Focus(), VK_TAB);
    pelimar.PostKey(pelimar.Focus(), VK_TAB);
    ASSERT_TRUE(pelimar.WaitForFocus(box));
    SendMessageA(box, EM_SETSEL, 0, -1);
    for (const UINT key : {UINT{VK_RETURN}, UINT{VK_ESCAPE}}) pelimar.PostKey(box, key);
    pelimar.PostKey(box, 'X');  // translated without Shift: "x"
    EXPECT_TRUE(WaitUntil([&] { return TextOf(box) != "Update"; })) << "the keys after them still arrive";
    EXPECT_EQ(TextOf(box), "x") << "Enter and Escape did not reach the text";
    EXPECT_EQ(pelimar.Focus(), box);
    EXPECT_FALSE(pelimar.DialogShown());
    pelimar.PostKey(box, VK_TAB);
    EXPECT_TRUE(pelimar.WaitForFocus(pelimar.Find("Button", "Do It!")));
    EXPECT_TRUE(pelimar.Running());
}

}  // namespace
}  // namespace pelimar::gui_testing
