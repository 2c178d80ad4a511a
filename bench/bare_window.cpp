// The start-up benchmark's yardstick: a window of Pelimar's size with a caption, a button and
// nothing else, importing only kernel32, user32 and gdi32. It closes on WM_CLOSE like Pelimar.

#include <windows.h>

namespace {

constexpr char kClass[] = "BareWindow";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClass;
    if (RegisterClassExA(&windowClass) == 0) return 1;
    // The caption is the command line, so that the timer can tell its windows apart.
    const char* caption = commandLine != nullptr && *commandLine != '\0' ? commandLine : "Bare window";
    const HWND window = CreateWindowExA(0, kClass, caption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 217, 273, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    const HWND button = CreateWindowExA(0, "Button", "Close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 120, 200, 75, 25,
                                        window, nullptr, instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
