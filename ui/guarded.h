#pragma once
// Window procedures are called by Windows, which knows nothing of C++ exceptions: each one runs
// its handler through Guarded, so that an exception ends as a message, not inside user32.

#include <windows.h>

#include <exception>

namespace pelimar::ui {

void ReportUnexpected(const char* what) noexcept;

template <typename Handler>
LRESULT Guarded(Handler&& handler) noexcept {
    try {
        return handler();
    } catch (const std::exception& error) {
        ReportUnexpected(error.what());
    } catch (...) {
        ReportUnexpected("unknown exception");
    }
    return 0;
}

}  // namespace pelimar::ui
