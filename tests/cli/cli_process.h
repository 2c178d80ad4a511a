#pragma once
// Runs the built pelimar-cli as a process in a temporary folder, and what its tests share.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "golden.h"
#include "temp_folder.h"

extern char** environ;

namespace pelimar::cli_testing {

namespace fs = std::filesystem;
using pelimar::testing::ReadGolden;
using pelimar::testing::Slurp;
using pelimar::testing::Spill;
using pelimar::testing::TempFolder;

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    TempFolder folder;
    const fs::path dir{folder.Path()};

    void SetUp() override { Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr")); }

    // Runs pelimar-cli in `dir` with `args`; `pathPrefix` goes in front of PATH, or PATH is
    // `wholePath` when that is given.
    Result Run(std::vector<std::string> args, const std::string& pathPrefix = "",
               const std::optional<std::string>& wholePath = std::nullopt) {
        args.insert(args.begin(), PELIMAR_CLI);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string_view(*e).starts_with("PATH=")) env.push_back("PATH=" + wholePath.value_or(pathPrefix + (*e + 5)));
            else env.push_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const fs::path out = fs::temp_directory_path() / ("pelimar-out-" + std::to_string(getpid()));
        const fs::path err = out.string() + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        pid_t pid = 0;
        Result result;
        if (posix_spawn(&pid, PELIMAR_CLI, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = Slurp(out);
        result.err = Slurp(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    // Every name in `at` with its content; a folder's content reads as empty.
    std::map<std::string, std::string> Snapshot(const fs::path& at) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(at))
            files[entry.path().filename().string()] = entry.is_directory() ? "" : Slurp(entry.path());
        return files;
    }
    std::map<std::string, std::string> Snapshot() const { return Snapshot(dir); }

    // Every file and folder below `at` with its content and modification time to the nanosecond.
    std::map<std::string, std::pair<std::string, long long>> SnapshotWithTimes(const fs::path& at) const {
        std::map<std::string, std::pair<std::string, long long>> files;
        for (const auto& entry : fs::recursive_directory_iterator(at)) {
            struct stat info {};
            stat(entry.path().c_str(), &info);
            const long long nanoseconds = static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
            files[fs::relative(entry.path(), at).string()] = {entry.is_directory() ? "" : Slurp(entry.path()), nanoseconds};
        }
        return files;
    }

    // A stand-in compiler that records its arguments, one per line and a blank line per call,
    // in a single write so that two compilers running at once do not interleave.
    // It is `name` in the folder `bin`; the answer is that folder and ":", to put in front of PATH.
    std::string StandInCompiler(const std::string& name = "dcc32.exe", const std::string& bin = "bin") {
        fs::create_directories(dir / bin);
        Spill(dir / bin / name, "#!/bin/sh\nprintf '%s\\n' \"$@\" '' >> \"" + (dir / "launches.log").string() + "\"\n");
        fs::permissions(dir / bin / name, fs::perms::owner_all);
        return (dir / bin).string() + ":";
    }

    // Waits (bounded) until `calls` compiler calls are recorded.
    std::string Launches(std::size_t calls) {
        std::string log;
        for (int i = 0; i < 500; ++i) {
            log = Slurp(dir / "launches.log");
            std::size_t found = 0;
            for (std::size_t at = log.find("\n\n"); at != std::string::npos; at = log.find("\n\n", at + 2)) ++found;
            if (found >= calls) break;
            usleep(10000);
        }
        return log;
    }
};

inline std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n')); }

inline constexpr const char* kNet = "\\\\server\\share\\sales";

inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace pelimar::cli_testing
