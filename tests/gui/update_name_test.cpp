// The update-name box: which typed keys it takes, its length limit, and pasted text.

#include <gtest/gtest.h>

#include <cstring>

#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

void PutOnClipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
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

}  // namespace
}  // namespace pelimar::gui_testing
