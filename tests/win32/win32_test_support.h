#pragma once
// Temporary folders, file helpers and waiting, for tests of the Win32 layer.

#include <windows.h>
#include "win32_handle.h"

#include <chrono>
#include <thread>

#include "temp_folder.h"

namespace pelimar::testing {

// Polls until `done` holds or the time is up; for processes we start and cannot wait for.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace pelimar::testing
