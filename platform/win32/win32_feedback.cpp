/*
 * Shows a message box that blocks until dismissed, and plays the default beep.
 */
#include "win32_feedback.h"

#include <windows.h>

namespace pelimar {

void ShowPlainMessage(const std::string& text, const std::string& caption) {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void DefaultBeep() { MessageBeep(0); }

}  // namespace pelimar
