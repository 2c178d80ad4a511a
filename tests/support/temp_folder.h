#pragma once
// A test's own folder in the system's temporary directory, and whole files read and written for
// fixtures, byte for byte, by the standard library rather than by the layer under test.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pelimar::testing {

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Spill(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << path.string();
}

// A fresh folder, removed with everything in it (read-only files included) when this ends.
class TempFolder {
public:
    // `leaf`: a folder made inside the fresh one, which is then the one Path() names.
    explicit TempFolder(const std::string& leaf = "") {
        namespace fs = std::filesystem;
        // Wine hands the same process ids out again and again, and a killed test leaves its
        // folder behind: the name is random, and a name already taken is skipped.
        std::random_device random;
        std::error_code error;
        bool made = false;
        for (int attempt = 0; attempt < 100 && !made; ++attempt) {
            root_ = (fs::temp_directory_path() / ("pelimar-test-" + std::to_string(random()))).string();
            made = fs::create_directory(root_, error);
        }
        EXPECT_TRUE(made) << root_ << ": " << error.message();
        path_ = root_;
        if (!leaf.empty()) {
            path_ = (fs::path(root_) / leaf).string();
            EXPECT_TRUE(fs::create_directory(path_, error)) << path_;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        // A process started in the folder (a stand-in compiler) may still be ending there, and
        // on Windows a folder that is some process's current directory cannot go yet.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::error_code error;
            fs::remove_all(root_, error);
            if (!error && !fs::exists(root_, error)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Without a trailing separator.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

    // The names in the folder, hidden ones included, sorted: a left-over temporary file shows here.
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

}  // namespace pelimar::testing
