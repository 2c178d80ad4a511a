#include "reason_balloon.h"

#include <commctrl.h>

#include "dpi.h"

namespace pelimar::ui {

namespace {

// Wider texts wrap; a system error text can be long.
constexpr int kBalloonWidth = 300;

// A hook procedure gets no pointer of ours; the one window per thread shows its balloons here.
ReasonBalloons* shown = nullptr;

bool Dismisses(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

}  // namespace

void ReasonBalloons::Show(HWND control, const std::string& text) {
    const HWND owner = GetAncestor(control, GA_ROOT);
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
    // Owned by the window, so it stays above it and goes with it; shown even while the window
    // is not the active one (TTS_ALWAYSTIP).
    UniqueWindow tip(CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                     WS_POPUP | TTS_NOPREFIX | TTS_BALLOON | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr));
    if (!tip) return;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // Tracked: shown and placed when told, not when the mouse rests on the control.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = control;
    tool.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(tip.get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(tip.get(), TTM_SETMAXTIPWIDTH, 0, Scale(kBalloonWidth, DpiOf(owner)));
    // The stem points at the control's lower edge, a half height in from its left: inside a
    // check box's square, near the start of an edit box's text.
    RECT box;
    GetWindowRect(control, &box);
    const int x = box.left + (box.bottom - box.top) / 2;
    SendMessageA(tip.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(box.bottom)));
    SendMessageA(tip.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    tips_.push_back(std::move(tip));
    if (!taken_) {
        shown = this;
        taken_.reset(SetWindowsHookExA(WH_GETMESSAGE, MessageTaken, nullptr, GetCurrentThreadId()));
        sent_.reset(SetWindowsHookExA(WH_CALLWNDPROC, MessageSent, nullptr, GetCurrentThreadId()));
    }
}

void ReasonBalloons::Hide() {
    taken_.reset();
    sent_.reset();
    if (shown == this) shown = nullptr;
    tips_.clear();
}

LRESULT CALLBACK ReasonBalloons::MessageTaken(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    // Counted when taken from the queue, not when only looked at (PeekMessage without PM_REMOVE).
    if (code == HC_ACTION && wParam == PM_REMOVE && shown != nullptr && Dismisses(message->message)) shown->Hide();
    return next;
}

LRESULT CALLBACK ReasonBalloons::MessageSent(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && shown != nullptr && (message->message == WM_KILLFOCUS || message->message == WM_SETFOCUS))
        shown->Hide();
    return next;
}

}  // namespace pelimar::ui
