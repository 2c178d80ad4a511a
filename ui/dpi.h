#pragma once
// Pixel sizes are designed at 96 DPI and scaled to the monitor the window is on. The per-monitor
// functions exist only on newer Windows, so they are looked up at run time with fallbacks.

#include <windows.h>

namespace pelimar::ui {

inline constexpr UINT kDesignDpi = 96;

inline int Scale(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }

UINT DpiOf(HWND window);
int MetricForDpi(int index, UINT dpi);
RECT WindowRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);
NONCLIENTMETRICSW NonClientMetricsForDpi(UINT dpi);

}  // namespace pelimar::ui
