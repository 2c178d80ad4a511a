#pragma once
// Temporary folders and file helpers for tests of the Win32 layer.

#include <windows.h>
#include "win32_handle.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pelimar::testing {

// A fresh folder under the user's temporary directory, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& leaf = "") {
        char base[MAX_PATH + 1];
        const DWORD length = GetTempPathA(sizeof base, base);
        EXPECT_GT(length, 0u);
        // Wine hands the same process ids out again and again, and a killed test leaves its
        // folder behind: a name already taken is skipped.
        static unsigned count = 0;
        bool made = false;
        for (int attempt = 0; attempt < 1000 && !made; ++attempt) {
            path_ = std::string(base, length) + "pelimar-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount64()) + "-" + std::to_string(++count);
            made = CreateDirectoryA(path_.c_str(), nullptr);
            if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        EXPECT_TRUE(made) << path_;
        if (!leaf.empty()) {
            path_ += "\\" + leaf;
            EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_;
            root_ = path_.substr(0, path_.size() - leaf.size() - 1);
        } else {
            root_ = path_;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        // A process started in the folder (the stand-in compiler) may still be ending there,
        // and a folder that is some process's current directory cannot go yet.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::error_code error;
            std::filesystem::remove_all(root_, error);
            if (!error && !std::filesystem::exists(root_, error)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string root_;
    std::string path_;
};

// Writes a fixture file directly, so the layer under test is not also the fixture's author.
inline void Spill(const std::string& path, const std::string& content) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid()) << path;
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ASSERT_TRUE(file.Close() && ok && written == content.size()) << path;
}

inline std::string Slurp(const std::string& path) {
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.Valid()) << path;
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (file.Valid() && ::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    return content;
}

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
