#pragma once
// Finding another process's windows from outside, for the programs that drive or check
// Pelimar.exe as a user would.

#include <windows.h>

#include <string>

namespace pelimar::testing {

inline std::string ClassOf(HWND window) {
    char name[256];
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

namespace window_search_detail {

struct Search {
    DWORD processId;
    const std::string& className;
    const std::string& caption;
    HWND found;
};

// GetWindowText reads another process's caption without sending it a message, so a program
// that is busy or hung cannot hold the search up.
inline std::string CaptionOf(HWND window) {
    std::string caption(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    caption.resize(static_cast<std::size_t>(GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()))));
    return caption;
}

inline BOOL CALLBACK Match(HWND window, LPARAM search) {
    auto& wanted = *reinterpret_cast<Search*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != wanted.processId || !IsWindowVisible(window)) return TRUE;
    if (!wanted.className.empty() && ClassOf(window) != wanted.className) return TRUE;
    if (!wanted.caption.empty() && CaptionOf(window) != wanted.caption) return TRUE;
    wanted.found = window;
    return FALSE;
}

}  // namespace window_search_detail

// A visible top-level window of the process with this class and caption (an empty one: any), or null.
inline HWND FindTopLevel(DWORD processId, const std::string& className, const std::string& caption) {
    window_search_detail::Search search{processId, className, caption, nullptr};
    EnumWindows(window_search_detail::Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace pelimar::testing
