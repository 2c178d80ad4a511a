#pragma once
// A window whose caption bar is painted as a gradient: 64 steps from black to the system's
// active (or inactive) caption colour, with the icon, white caption text and the caption
// buttons on top. Only the painting is ours; hit-testing, the system menu and the caption
// buttons' behaviour stay the system's.

#include <windows.h>

namespace pelimar::ui {

class TGradientForm {
protected:
    TGradientForm() = default;
    ~TGradientForm() = default;
    TGradientForm(const TGradientForm&) = delete;
    TGradientForm& operator=(const TGradientForm&) = delete;

    // With desktop composition the system draws the frame itself and ignores ours; this turns
    // that off for `window`. Again after WM_DWMCOMPOSITIONCHANGED.
    static void DisableSystemFrameRendering(HWND window);

    // Handles the messages that draw the caption; false for every other message.
    bool HandleCaptionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    void PaintCaption(HWND window) const;

    bool active_ = false;
};

}  // namespace pelimar::ui
