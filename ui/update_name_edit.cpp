#include "update_name_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "job_fields.h"
#include "win32_feedback.h"
#include "win_handles.h"

namespace pelimar::ui {

namespace {

std::string ClipboardText(HWND owner) {
    const OpenClipboardScope clipboard(owner);
    if (!clipboard.IsOpen()) return {};
    // CF_TEXT is converted from whatever the clipboard holds, in the ANSI code page.
    const HANDLE data = GetClipboardData(CF_TEXT);
    if (data == nullptr) return {};
    const GlobalLockScope locked(data);
    if (locked.Data() == nullptr) return {};
    // The text need not end with a NUL inside its block; nothing past the block is read.
    const auto* text = static_cast<const char*>(locked.Data());
    return std::string(text, strnlen(text, GlobalSize(data)));
}

}  // namespace

void UpdateNameEdit::Attach(HWND edit, KeyPressHandler onKeyPress) {
    onKeyPress_ = std::move(onKeyPress);
    SendMessageA(edit, EM_LIMITTEXT, kMaxUpdateNameLength, 0);
    Subclass(edit);
}

void UpdateNameEdit::Paste() {
    std::string kept;
    bool refused = false;
    for (const char c : ClipboardText(edit_)) {
        if (IsUpdateNameChar(c)) {
            kept += c;
        } else {
            refused = true;
        }
    }
    if (refused) DefaultBeep();

    DWORD selectionStart = 0;
    DWORD selectionEnd = 0;
    SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart), reinterpret_cast<LPARAM>(&selectionEnd));
    // The pasted text replaces the selection; what stays of the old text counts against the limit.
    const std::size_t staying = static_cast<std::size_t>(GetWindowTextLengthA(edit_)) -
                                static_cast<std::size_t>(selectionEnd - selectionStart);
    const auto limit = static_cast<std::size_t>(SendMessageA(edit_, EM_GETLIMITTEXT, 0, 0));
    kept.resize(std::min(kept.size(), limit > staying ? limit - staying : std::size_t{0}));
    if (!kept.empty()) SendMessageA(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kept.c_str()));
}

LRESULT UpdateNameEdit::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR: {
        // Whether this procedure gets ANSI or UTF-16 characters, every code from 128 up is
        // refused, so the low seven bits are all the filter needs to see.
        char key = static_cast<char>(wParam < 0x80 ? wParam : 0x80);
        if (onKeyPress_) onKeyPress_(edit_, key);
        if (key == '\0') return 0;
        break;
    }
    case WM_GETDLGCODE: {
        // Enter and Escape come to the box as keys, for the key-press handler to refuse, instead
        // of going to the dialog manager as default and cancel buttons; Tab still moves the focus.
        LRESULT code = DefSubclassProc(edit_, message, wParam, lParam);
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key != nullptr && key->message == WM_KEYDOWN && (key->wParam == VK_RETURN || key->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        // Their characters follow as WM_CHAR; the key itself must do nothing in the box.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
        break;
    case WM_PASTE:
        Paste();
        return 0;
    default:
        break;
    }
    return DefSubclassProc(edit_, message, wParam, lParam);
}

}  // namespace pelimar::ui
