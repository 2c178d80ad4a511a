/*
 * Draws a window's caption as bands of colour running from black to the system's caption colour,
 * with icon, title and buttons on top. HandleCaptionMessage lets the system handle a message first
 * and then has PaintCaption cover the result, so the order matters. MeasureCaption gives places in
 * window coordinates, which PaintCaption shifts to the caption's own corner for its off-screen
 * bitmap. WM_NCACTIVATE records in active_ which colour applies. Where the desktop is composed,
 * DisableSystemFrameRendering must have run, or the system's frame would hide the drawing.
 */
#include "gradient_form.h"

#include <dwmapi.h>

#include <array>

#include "dpi.h"
#include "layout.h"
#include "win_handles.h"

namespace pelimar::ui {

namespace {

struct CaptionButton {
    RECT rect;  // window coordinates
    UINT state;
};

// buttonCount is 1 or 3 once measured. The buttons run from left to right, so buttons[0] is where
// the title must stop; with one button, that is the close button.
struct CaptionGeometry {
    RECT caption;  // window coordinates, without the line under the caption
    std::array<CaptionButton, 3> buttons;  // minimise, maximise, close
    int buttonCount;
};

RECT ToWindowCoordinates(RECT rect, const RECT& window) {
    OffsetRect(&rect, -window.left, -window.top);
    return rect;
}

CaptionGeometry MeasureCaption(HWND window, UINT dpi) {
    RECT outer;
    GetWindowRect(window, &outer);
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // A fixed frame is as thick at the top as at the bottom; the caption fills what lies between
    // the top frame and the client area, less the one-pixel line above the client area.
    const int frameX = origin.x - outer.left;
    // Taken from the bottom edge because the distance at the top includes the caption.
    const int frameY = outer.bottom - (origin.y + client.bottom);
    CaptionGeometry geometry{};
    // For a window at 100, 100 whose client area starts at 103, 122 with a 3-pixel frame, the
    // caption runs from 3 down to 21, and row 21 is left for the line. The right frame is taken to
    // be as wide as the left.
    geometry.caption = {frameX, frameY, (outer.right - outer.left) - frameX, origin.y - outer.top - 1};

    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    const UINT minimise = DFCS_CAPTIONMIN | ((style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE);
    const UINT maximise = DFCS_CAPTIONMAX | ((style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE);
    // One of the two styles is enough to show both buttons; the one whose style is missing is
    // drawn inactive.
    const bool boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;

    // Where the system knows its buttons' places, those are the places.
    TITLEBARINFOEX info{};
    info.cbSize = sizeof info;
    SendMessageA(window, WM_GETTITLEBARINFOEX, 0, reinterpret_cast<LPARAM>(&info));
    // `info` starts zeroed, so a system that does not answer the message leaves this rectangle
    // empty. Entry 5 is the close button, 2 minimise and 3 maximise, all in screen coordinates.
    if (!IsRectEmpty(&info.rgrect[5])) {
        const CaptionButton close{ToWindowCoordinates(info.rgrect[5], outer), DFCS_CAPTIONCLOSE};
        if (boxes) {
            geometry.buttons = {{{ToWindowCoordinates(info.rgrect[2], outer), minimise},
                                 {ToWindowCoordinates(info.rgrect[3], outer), maximise},
                                 close}};
            geometry.buttonCount = 3;
        } else {
            geometry.buttons[0] = close;
            geometry.buttonCount = 1;
        }
        return geometry;
    }

    // Otherwise the classic layout: close at the right, then maximise, minimise beside it.
    const int width = MetricForDpi(SM_CXSIZE, dpi) - 2;
    const int height = MetricForDpi(SM_CYSIZE, dpi) - 4;
    const int top = geometry.caption.top + 2;
    // With the caption's right edge at 300 and a width of 16, close spans 282 to 298, maximise 264
    // to 280 and minimise 248 to 264: there is a gap beside close, but none between the other two.
    const RECT close{geometry.caption.right - 2 - width, top, geometry.caption.right - 2, top + height};
    const RECT max{close.left - 2 - width, top, close.left - 2, top + height};
    const RECT min{max.left - width, top, max.left, top + height};
    if (boxes) {
        geometry.buttons = {{{min, minimise}, {max, maximise}, {close, DFCS_CAPTIONCLOSE}}};
        geometry.buttonCount = 3;
    } else {
        geometry.buttons[0] = {close, DFCS_CAPTIONCLOSE};
        geometry.buttonCount = 1;
    }
    return geometry;
}

// Step 0 is black and the last step is the target itself, which is why the divisor is one less
// than the number of steps. Multiplying first keeps the integer division from turning the steps
// between into black.
COLORREF Step(COLORREF target, int step) {
    const int last = layout::kCaptionSteps - 1;
    return RGB(GetRValue(target) * step / last, GetGValue(target) * step / last, GetBValue(target) * step / last);
}

}  // namespace

void TGradientForm::DisableSystemFrameRendering(HWND window) {
    // Looked up at run time: systems without desktop composition have no dwmapi.dll.
    using SetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, const void*, DWORD);
    // Loaded once and kept for the life of the process. If the library or the function is missing,
    // the window is left as it is.
    static const HMODULE dwm = LoadLibraryA("dwmapi.dll");
    if (dwm == nullptr) return;
    const auto setAttribute =
        reinterpret_cast<SetAttributeFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
    if (setAttribute == nullptr) return;
    const DWMNCRENDERINGPOLICY policy = DWMNCRP_DISABLED;
    setAttribute(window, DWMWA_NCRENDERING_POLICY, &policy, sizeof policy);
}

// True means that the message is dealt with and `result` holds the answer. False leaves `result`
// untouched, and the caller must still pass the message on, even where something was done here.
bool TGradientForm::HandleCaptionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_NCPAINT:
        result = DefWindowProcA(window, message, wParam, lParam);
        PaintCaption(window);
        return true;
    case WM_NCACTIVATE:
        // Set before painting, since PaintCaption chooses the colour by it.
        active_ = wParam != FALSE;
        // -1: the system need not draw its caption only for ours to cover it.
        result = DefWindowProcA(window, message, wParam, -1);
        PaintCaption(window);
        return true;
    case WM_SETTEXT:
    case WM_SETICON:
        // The system must store the new title first: PaintCaption reads it back from the window.
        result = DefWindowProcA(window, message, wParam, lParam);
        PaintCaption(window);
        return true;
    case WM_DWMCOMPOSITIONCHANGED:
        // Composition has been switched on or off, so the policy is applied again.
        DisableSystemFrameRendering(window);
        return false;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return false;
    default:
        return false;
    }
}

void TGradientForm::PaintCaption(HWND window) const {
    if (IsIconic(window)) return;
    const UINT dpi = DpiOf(window);
    const CaptionGeometry geometry = MeasureCaption(window, dpi);
    const int width = geometry.caption.right - geometry.caption.left;
    const int height = geometry.caption.bottom - geometry.caption.top;
    if (width <= 0 || height <= 0) return;

    // Drawn off screen and copied in one go, so the caption never flickers through black.
    const WindowDc target(window, GetWindowDC(window));
    // Locals are destroyed in reverse order, so `canvas` goes before the bitmap and the DC it was
    // made with; keep the declarations in this order.
    const UniqueMemoryDc dc(CreateCompatibleDC(target.get()));
    const UniqueBitmap bitmap(CreateCompatibleBitmap(target.get(), width, height));
    const Selection canvas(dc.get(), bitmap.get());

    const COLORREF colour = GetSysColor(active_ ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    for (int step = 0; step < layout::kCaptionSteps; ++step) {
        // Each band ends where the next begins, so rounding leaves no gaps: 100 pixels in 8 steps
        // give 0 to 12, 12 to 25 and so on, and the last ends exactly at the full width.
        const RECT band{width * step / layout::kCaptionSteps, 0, width * (step + 1) / layout::kCaptionSteps, height};
        const UniqueBrush brush(CreateSolidBrush(Step(colour, step)));
        FillRect(dc.get(), &band, brush.get());
    }

    const int iconSize = MetricForDpi(SM_CXSMICON, dpi);
    const int iconLeft = Scale(layout::kCaptionIconGap, dpi);
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICONSM));
    if (icon != nullptr) {
        DrawIconEx(dc.get(), iconLeft, (height - iconSize) / 2, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
    }

    const int buttonsLeft =
        geometry.buttonCount > 0 ? geometry.buttons[0].rect.left - geometry.caption.left : width;
    RECT textArea{iconLeft + iconSize + Scale(layout::kCaptionTextGap, dpi), 0,
                  buttonsLeft - Scale(layout::kCaptionTextGap, dpi), height};
    char text[256];
    // A title longer than 255 characters is cut to fit the buffer.
    const int length = GetWindowTextA(window, text, static_cast<int>(std::size(text)));
    NONCLIENTMETRICSW metrics = NonClientMetricsForDpi(dpi);
    const UniqueFont font(CreateFontIndirectW(&metrics.lfCaptionFont));
    {
        const Selection captionFont(dc.get(), font.get());
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), RGB(255, 255, 255));
        // DT_NOPREFIX shows an ampersand in the title as it is instead of underlining the next
        // letter; a title too long for the space ends in an ellipsis.
        DrawTextA(dc.get(), text, length, &textArea, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }

    for (int i = 0; i < geometry.buttonCount; ++i) {
        RECT rect = geometry.buttons[static_cast<std::size_t>(i)].rect;
        // From window coordinates to the bitmap's, whose 0, 0 is the caption's top left corner;
        // the BitBlt below adds the same offset back.
        OffsetRect(&rect, -geometry.caption.left, -geometry.caption.top);
        DrawFrameControl(dc.get(), &rect, DFC_CAPTION, geometry.buttons[static_cast<std::size_t>(i)].state);
    }

    BitBlt(target.get(), geometry.caption.left, geometry.caption.top, width, height, dc.get(), 0, 0, SRCCOPY);
}

}  // namespace pelimar::ui
