#pragma once
// The application object: what the program needs before its first window, and the message loop.

#include <windows.h>

namespace pelimar::ui {

class Application {
public:
    Application();

    // Runs until the main window is destroyed; the result is the program's exit code.
    int Run(HWND mainWindow);
};

}  // namespace pelimar::ui
