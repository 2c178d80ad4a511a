/*
 * Starts the program as a child process and drives it by window messages, keeping its process
 * handles and main window, which the constructor sets and the other methods rely on. Actions are
 * posted and texts are read with sent messages, so a read waits for the program's answer while a
 * click does not. Because the program reacts in its own time, results are awaited by polling with
 * WaitUntil. The compiler's launches come back through files in a folder whose path is handed down
 * in the environment; call WaitForCompilers before reading them.
 */
#include "pelimar_driver.h"

#include <tlhelp32.h>

#include <sstream>
#include <stdexcept>

#include "win32_system.h"

namespace pelimar::gui_testing {

namespace {

// Wine's ntdll exports this function and Windows' own does not; ntdll is loaded in every process,
// so no LoadLibrary is needed.
bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// Without a window manager, Wine draws a window's frame itself only when told to; the caption
// tests need that frame, and all tests need the same activation behaviour.
void LetWineDrawFrames() {
    if (!UnderWine()) return;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The size 2 covers "N" and its terminating null, which REG_SZ data must include.
    for (const char* name : {"Decorated", "Managed"}) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    }
    RegCloseKey(key);
}

// Sizes and positions in the program's own pixels, whatever the DPI.
void BeDpiAware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time, so that the tests still load where user32 lacks the function. A
    // repeated call in the same process fails, and that result is ignored.
    static const auto setContext = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext != nullptr) setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
}

// `list` points to the caller's vector, which stays valid because EnumChildWindows returns only
// after the last callback. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectChild(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<Control>*>(list)->push_back({window, ClassOf(window), TextOf(window)});
    return TRUE;
}

struct TooltipSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTooltip(HWND window, LPARAM search) {
    auto& wanted = *reinterpret_cast<TooltipSearch*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The visibility check leaves out tooltip windows that exist but are hidden.
    if (owner == wanted.processId && IsWindowVisible(window) && ClassOf(window) == "tooltips_class32")
        wanted.found.push_back(window);
    return TRUE;
}

}  // namespace

// The build gives them with forward slashes.
std::string PelimarExe() { return FullPathName(PELIMAR_EXE); }
std::string StandInDir() { return FullPathName(PELIMAR_STAND_IN_DIR); }

std::string TextOf(HWND window) {
    // WM_GETTEXT rather than GetWindowText: the latter does not ask other processes' controls.
    const auto length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra character for the terminating null: for a text of 5, the buffer holds 6,
    // WM_GETTEXT returns 5 and the resize drops the null. A window that has gone answers 0 to both
    // messages and gives an empty string.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const auto copied = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

RECT RectIn(HWND window, HWND reference) {
    RECT rect;
    GetWindowRect(window, &rect);
    // Treats the RECT as two points and maps them from the screen (nullptr). With the reference's
    // client origin at (100,200), a window at (110,220)-(210,250) becomes (10,20)-(110,50).
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// DPI awareness, Wine's settings and the environment must all be in place before CreateProcessA,
// since the program takes its copy of the environment there. Throws when the program cannot be
// started or its main window does not appear.
PelimarProcess::PelimarProcess(const std::string& currentDirectory, bool compilerOnPath) {
    BeDpiAware();
    LetWineDrawFrames();
    // The program inherits the environment; the stand-in compiler inherits it from the program.
    char path[32768];
    const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    const std::string oldPath = length > 0 && length < sizeof path ? std::string(path, length) : std::string();
    const std::string standIn = StandInDir();
    const std::string ownPath = oldPath.rfind(standIn + ";", 0) == 0 ? oldPath.substr(standIn.size() + 1) : oldPath;
    SetEnvironmentVariableA("PATH", ((compilerOnPath ? standIn + ";" : std::string()) + ownPath).c_str());
    SetEnvironmentVariableA("PELIMAR_DCC32_RECORDS", compilerRecords_.Path().c_str());

    std::string commandLine = '"' + PelimarExe() + '"';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup, &process_)) {
        throw std::runtime_error("cannot start " + PelimarExe());
    }
    // The first window program in a fresh Wine prefix waits for Wine to set up fonts and the
    // desktop, which can take minutes on a slow machine; later ones start in about a second.
    WaitForInputIdle(process_.hProcess, 180000);
    // An idle program need not have its main window yet, so this polls; the lambda stores the
    // handle in window_, which stays null on a timeout.
    WaitUntil([&] { return (window_ = FindTopLevel(process_.dwProcessId, "TMainForm", "Pelimar")) != nullptr; },
              180s);
    if (window_ == nullptr) throw std::runtime_error("Pelimar's window did not appear");
    // Shown and with the focus where the program put it, before any test looks.
    WaitUntil([&] { return Focus() != nullptr; });
}

// Asks the program to close and gives it 5 seconds before ending it by force. compilerRecords_ is
// destroyed only after this body has run.
PelimarProcess::~PelimarProcess() {
    if (Running()) {
        if (IsWindow(window_)) PostMessageA(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::vector<Control> Descendants(HWND window) {
    std::vector<Control> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::vector<Control> PelimarProcess::Children() const { return Descendants(window_); }

// Both strings must match exactly; the first match in enumeration order wins, and nullptr means
// none.
HWND PelimarProcess::Find(const std::string& className, const std::string& text) const {
    for (const Control& child : Children()) {
        if (child.className == className && child.text == text) return child.window;
    }
    return nullptr;
}

HWND PelimarProcess::Edit(int index) const {
    int seen = 0;
    for (const Control& child : Children()) {
        // `seen` advances only on edit controls, because && skips the increment for others. For
        // index 1 the first edit compares 0 and the second compares 1 and is returned; an index
        // out of range gives nullptr.
        if (child.className == "Edit" && seen++ == index) return child.window;
    }
    return nullptr;
}

// The button is a child of the edit box itself. `edit` must not be null, or the search runs over
// top-level windows instead.
HWND PelimarProcess::BrowseButton(HWND edit) const { return FindWindowExA(edit, nullptr, "Button", nullptr); }

// GetFocus would see only the calling thread's focus, so the program's first thread is asked by
// its ID.
HWND PelimarProcess::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(process_.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
}

bool PelimarProcess::WaitForFocus(HWND control) const {
    return WaitUntil([&] { return Focus() == control; }, 5s);
}

void PelimarProcess::PostKey(HWND target, UINT virtualKey) const {
    const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16; bits 30 and 31 mark the
    // release. Tab, scan code 0x0F, gives 0x000F0001 down and 0xC00F0001 up.
    PostMessageA(target, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scanCode << 16)));
    PostMessageA(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(1 | (scanCode << 16) | (3u << 30)));
}

// Posted, because a sent click that opens a modal dialog would not return until that dialog
// closed.
void PelimarProcess::Click(HWND button) const { PostMessageA(button, BM_CLICK, 0, 0); }

std::optional<MessageBoxSeen> PelimarProcess::WaitForDialog(const std::string& caption) const {
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = FindTopLevel(process_.dwProcessId, "#32770", caption)) != nullptr; })) {
        return std::nullopt;
    }
    // A message box's text is the static control with ID 0xFFFF.
    const HWND text = GetDlgItem(dialog, 0xFFFF);
    return MessageBoxSeen{dialog, TextOf(dialog), text != nullptr ? TextOf(text) : std::string()};
}

bool PelimarProcess::DialogShown() const { return FindTopLevel(process_.dwProcessId, "#32770", {}) != nullptr; }

// False when the dialog has no such button or is still there after WaitUntil's default 10 seconds.
bool PelimarProcess::Press(HWND dialog, int buttonId) const {
    const HWND button = GetDlgItem(dialog, buttonId);
    if (button == nullptr) return false;
    Click(button);
    return WaitUntil([&] { return !IsWindow(dialog); });
}

HWND PelimarProcess::OpenProjectDialog() const {
    Click(BrowseButton(Edit(0)));
    const auto dialog = WaitForDialog("Select Delphi Project");
    return dialog ? dialog->window : nullptr;
}

bool PelimarProcess::ChooseFile(HWND dialog, const std::string& path) const {
    // The file-name box is the dialog's one edit control, inside a combo box on newer systems.
    HWND name = nullptr;
    for (const Control& child : Descendants(dialog)) {
        if (child.className == "Edit" && IsWindowVisible(child.window)) name = child.window;
    }
    if (name == nullptr) return false;
    // Sent rather than posted, so the name is in the box before the click on Open is handled.
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    return Press(dialog, IDOK);
}

std::vector<BalloonSeen> PelimarProcess::Balloons() const {
    TooltipSearch search{process_.dwProcessId, {}};
    EnumWindows(CollectTooltip, reinterpret_cast<LPARAM>(&search));
    std::vector<BalloonSeen> balloons;
    for (const HWND window : search.found) {
        RECT rect;
        GetWindowRect(window, &rect);
        // A tooltip answers WM_GETTEXT with the text it shows.
        balloons.push_back({window, TextOf(window), rect});
    }
    return balloons;
}

std::vector<BalloonSeen> PelimarProcess::WaitForBalloons(std::size_t count) const {
    std::vector<BalloonSeen> balloons;
    // Keeps the result of the last poll, so after a timeout the caller may get fewer than `count`
    // balloons.
    WaitUntil([&] { return (balloons = Balloons()).size() >= count; }, 5s);
    return balloons;
}

bool PelimarProcess::WaitForNoBalloon() const {
    return WaitUntil([&] { return Balloons().empty(); }, 5s);
}

bool PelimarProcess::WaitForExit() const { return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0; }

// A wait of zero length only tests the handle: a timeout means the process has not ended.
bool PelimarProcess::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

bool PelimarProcess::WaitForCompilers() const {
    return WaitUntil([] {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        // A failed snapshot counts as "not yet known" and is tried again at the next poll.
        if (snapshot == INVALID_HANDLE_VALUE) return false;
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        bool running = false;
        for (BOOL more = Process32First(snapshot, &entry); more && !running; more = Process32Next(snapshot, &entry)) {
            // Matches by name across the whole system, so a dcc32.exe started by anything else
            // also prolongs the wait.
            running = lstrcmpiA(entry.szExeFile, "dcc32.exe") == 0;
        }
        CloseHandle(snapshot);
        return !running;
    });
}

std::vector<std::string> PelimarProcess::CompilerLaunches() const {
    std::vector<std::string> launches;
    for (const std::string& name : compilerRecords_.Names()) {
        if (!name.ends_with(".txt")) continue;  // a record still being written
        std::istringstream record(Slurp(compilerRecords_ / name));
        for (std::string line; std::getline(record, line);) {
            // Drops the five characters of "args=", so "args=-B x.dpr" gives "-B x.dpr". Other
            // lines are skipped, and a start without parameters still counts, as an empty string.
            if (line.starts_with("args=")) launches.push_back(line.substr(5));
        }
    }
    return launches;
}

}  // namespace pelimar::gui_testing
