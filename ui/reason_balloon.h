#pragma once
// Why an input was refused, said beside the control it concerns as a balloon tip: the standard
// Windows way, as the password box warns about Caps Lock. The balloons shown go away together
// on the next key, click or focus change anywhere in the window's thread.

#include <windows.h>

#include <string>
#include <vector>

#include "win_handles.h"

namespace pelimar::ui {

class ReasonBalloons {
public:
    ReasonBalloons() = default;
    ~ReasonBalloons() { Hide(); }
    ReasonBalloons(const ReasonBalloons&) = delete;
    ReasonBalloons& operator=(const ReasonBalloons&) = delete;

    // One more balloon holding `text` (lines broken by "\r\n"), its stem on `control`.
    void Show(HWND control, const std::string& text);
    void Hide();

private:
    // Keys and clicks are posted, focus changes are sent: one hook for each way.
    static LRESULT CALLBACK MessageTaken(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MessageSent(int code, WPARAM wParam, LPARAM lParam);

    std::vector<UniqueWindow> tips_;  // tracking tooltips, one tool each
    UniqueHook taken_;
    UniqueHook sent_;
};

}  // namespace pelimar::ui
