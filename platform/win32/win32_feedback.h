#pragma once
// What the user sees and hears of a run on Windows.

#include <string>

namespace pelimar {

// A plain message box: no owner window, an OK button, no icon.
void ShowPlainMessage(const std::string& text, const std::string& caption);

// The default system sound, used to reject input.
void DefaultBeep();

}  // namespace pelimar
