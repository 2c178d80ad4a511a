// Starts a Pelimar.exe as a user would, waits for its main window, presses its "Close" button
// and expects the program to end with exit code 0. For scripts/test-package.sh, which runs it
// under Wine on the program unpacked from the zip.
//   window_check.exe PATH\Pelimar.exe
// Prints one line saying what it saw; exit code 0 when all of it happened.

#include <windows.h>

#include <cstdio>
#include <string>

#include "window_search.h"

namespace {

struct ProcessHandles {
    PROCESS_INFORMATION info{};
    ~ProcessHandles() {
        if (info.hThread != nullptr) CloseHandle(info.hThread);
        if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    }
};

BOOL CALLBACK FindCloseButton(HWND window, LPARAM parameter) {
    char className[32] = {};
    char text[32] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, text, sizeof text);
    if (lstrcmpiA(className, "Button") != 0 || std::string(text) != "Close") return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    return FALSE;
}

int Fail(const char* what, ProcessHandles& process) {
    std::printf("window: %s\n", what);
    if (process.info.hProcess != nullptr) TerminateProcess(process.info.hProcess, 1);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: window_check PATH\\Pelimar.exe\n");
        return 2;
    }
    ProcessHandles process;
    std::string commandLine = '"' + std::string(argv[1]) + '"';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process.info)) {
        return Fail("the program did not start", process);
    }
    HWND window = nullptr;
    for (int i = 0; i < 300 && window == nullptr; ++i) {
        if (WaitForSingleObject(process.info.hProcess, 100) == WAIT_OBJECT_0) {
            return Fail("the program ended before its window showed", process);
        }
        window = pelimar::testing::FindTopLevel(process.info.dwProcessId, {}, "Pelimar");
    }
    if (window == nullptr) return Fail("no visible window \"Pelimar\" within 30 s", process);

    HWND close = nullptr;
    EnumChildWindows(window, FindCloseButton, reinterpret_cast<LPARAM>(&close));
    if (close == nullptr) return Fail("the window has no \"Close\" button", process);
    PostMessageA(close, BM_CLICK, 0, 0);
    if (WaitForSingleObject(process.info.hProcess, 20000) != WAIT_OBJECT_0) {
        return Fail("the program did not end within 20 s of \"Close\"", process);
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.info.hProcess, &exitCode);
    if (exitCode != 0) return Fail("the program ended with a non-zero exit code", process);
    std::printf("window: shown, closed with \"Close\", exit code 0\n");
    return 0;
}
