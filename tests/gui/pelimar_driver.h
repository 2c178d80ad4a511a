#pragma once
// Starts the real Pelimar.exe and looks at it from outside, the way assistive technology does:
// window classes, texts and rectangles, the focus, message boxes, and messages sent or posted
// to its controls. Nothing here reaches into the program's memory.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "window_search.h"

namespace pelimar::gui_testing {

using namespace std::chrono_literals;

// Polls `done` until it holds or `timeout` has passed; true when it held.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Sleep(20);
    }
    return true;
}

using pelimar::testing::ClassOf;
using pelimar::testing::FindTopLevel;
std::string TextOf(HWND window);
// A window's rectangle in the client coordinates of `reference`.
RECT RectIn(HWND window, HWND reference);

struct Control {
    HWND window;
    std::string className;
    std::string text;
};

// Every window inside `window`, depth first, in z-order: what EnumChildWindows visits.
std::vector<Control> Descendants(HWND window);

using pelimar::testing::Slurp;
using pelimar::testing::Spill;
using pelimar::testing::TempFolder;

struct MessageBoxSeen {
    HWND window;
    std::string caption;
    std::string text;
};

// A balloon tip the program shows: a tooltip window of its own, and the text it holds.
struct BalloonSeen {
    HWND window;
    std::string text;
    RECT rect;  // screen coordinates
};

// One Pelimar.exe, with the stand-in dcc32.exe first on its PATH, or with no dcc32.exe to find
// when `compilerOnPath` is false. Closed when this ends.
class PelimarProcess {
public:
    // Started in `currentDirectory`, or in this process's current directory when it is empty.
    explicit PelimarProcess(const std::string& currentDirectory = {}, bool compilerOnPath = true);
    ~PelimarProcess();
    PelimarProcess(const PelimarProcess&) = delete;
    PelimarProcess& operator=(const PelimarProcess&) = delete;

    HWND Window() const { return window_; }
    // Every window inside the main window, in the order EnumChildWindows gives them.
    std::vector<Control> Children() const;
    HWND Find(const std::string& className, const std::string& text) const;
    // The three edit boxes of the panel, in their order: project, network, update name.
    HWND Edit(int index) const;
    // The browse button inside an edit box.
    HWND BrowseButton(HWND edit) const;

    HWND Focus() const;
    bool WaitForFocus(HWND control) const;
    // A key as the keyboard would deliver it: posted, so that it passes the dialog manager.
    void PostKey(HWND target, UINT virtualKey) const;
    void Click(HWND button) const;

    // A window of this process with class "#32770" (message boxes and common dialogs).
    std::optional<MessageBoxSeen> WaitForDialog(const std::string& caption = {}) const;
    bool DialogShown() const;

    // The program's visible tooltip windows, which it shows as balloons.
    std::vector<BalloonSeen> Balloons() const;
    // Waits until `count` balloons show; what shows then.
    std::vector<BalloonSeen> WaitForBalloons(std::size_t count = 1) const;
    bool WaitForNoBalloon() const;
    // Presses a dialog's button and waits for the dialog to go.
    bool Press(HWND dialog, int buttonId) const;
    // Opens the project box's file dialog with its browse button; nullptr when none shows.
    HWND OpenProjectDialog() const;
    // Types a name into a file dialog's file-name box, as the user would, and presses Open.
    bool ChooseFile(HWND dialog, const std::string& path) const;

    bool WaitForExit() const;
    bool Running() const;

    // Waits until no stand-in compiler runs any more. A run starts its compilers before it shows
    // its message box, so after the box every launch has been recorded once this returns.
    bool WaitForCompilers() const;
    // The parameters of each start of the stand-in compiler, in no particular order.
    std::vector<std::string> CompilerLaunches() const;

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    TempFolder compilerRecords_;
};

// Where the tests find the window program and the stand-in compiler.
std::string PelimarExe();
std::string StandInDir();

}  // namespace pelimar::gui_testing
