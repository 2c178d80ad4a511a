/*
 * Supplies the window class of the panel that holds the main window's controls: it paints its own
 * bevel and hands the controls' messages up to its parent, where they are handled.
 */
#include "main_panel.h"

#include "guarded.h"

namespace pelimar::ui {

namespace {

void PaintBevel(HWND panel) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(panel, &paint);
    RECT edge;
    GetClientRect(panel, &edge);
    // BF_ADJUST shrinks the rectangle past this line, so the second edge lands just inside it: 211
    // by 244 becomes 209 by 242.
    DrawEdge(dc, &edge, BDR_RAISEDOUTER, BF_RECT | BF_ADJUST);
    DrawEdge(dc, &edge, BDR_SUNKENINNER, BF_RECT);
    EndPaint(panel, &paint);
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    return Guarded([&]() -> LRESULT {
        switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            // Controls notify their direct parent, this panel; unforwarded, clicks would never
            // reach the main window. The result matters too: colour messages return a brush.
            return SendMessageA(GetParent(panel), message, wParam, lParam);
        case WM_PAINT:
            PaintBevel(panel);
            return 0;
        default:
            return DefWindowProcA(panel, message, wParam, lParam);
        }
    });
}

}  // namespace

bool RegisterPanelClass(HINSTANCE instance) {
    WNDCLASSEXA panelClass{};
    panelClass.cbSize = sizeof panelClass;
    panelClass.style = CS_HREDRAW | CS_VREDRAW;
    panelClass.lpfnWndProc = PanelProc;
    panelClass.hInstance = instance;
    panelClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    panelClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panelClass.lpszClassName = kPanelClass;
    // A class that is already registered counts as success.
    return RegisterClassExA(&panelClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace pelimar::ui
