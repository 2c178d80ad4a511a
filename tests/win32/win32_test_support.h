#pragma once
// Temporary folders, file helpers and waiting, for tests of the Win32 layer.

#include <windows.h>
#include "win32_handle.h"

#include <chrono>
#include <optional>
#include <string>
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

// Text a Windows program wrote in text mode, with its line ends as "\n".
inline std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// An environment variable set for as long as this lives, for us and the programs we start;
// what it was comes back after.
class Setting {
public:
    Setting(const char* name, const std::string& value) : name_(name) {
        char old[32768];
        const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
        if (length > 0 && length < sizeof old) old_ = std::string(old, length);
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~Setting() { SetEnvironmentVariableA(name_, old_ ? old_->c_str() : nullptr); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Our current directory is `folder` for as long as this lives.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder) {
        GetCurrentDirectoryA(sizeof old_, old_);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryA(old_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    char old_[MAX_PATH] = {};
};

// Starts this test program again, running only `test` (a disabled test, Suite.DISABLED_Name,
// that the environment tells what to do), with its output going nowhere: the helper's own test
// report would read like this program's. The process handle, or null.
inline HANDLE StartThisProgramRunning(const std::string& test) {
    char self[MAX_PATH];
    if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return nullptr;
    std::string command = std::string("\"") + self + "\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const FileHandle nowhere(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere.Get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace pelimar::testing
