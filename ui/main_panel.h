#pragma once
// The panel that fills the main window and holds every control: a raised outer and a lowered
// inner bevel. It passes its children's notifications on to the window, which handles them.

#include <windows.h>

namespace pelimar::ui {

inline constexpr char kPanelClass[] = "TPanel";

bool RegisterPanelClass(HINSTANCE instance);

}  // namespace pelimar::ui
