#pragma once
// A project folder in the temporary directory, and a run of the "Do It!" sequence on it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fake_system.h"
#include "run_sequence.h"

namespace pelimar::testing {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Spill(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Undoes what a test did to the machine, last first, however the test ends.
class Undo {
public:
    Undo() = default;
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    ~Undo() { Now(); }
    void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    void Now() {
        while (!steps_.empty()) {
            steps_.back()();
            steps_.pop_back();
        }
    }

private:
    std::vector<std::function<void()>> steps_;
};

class ProjectFolder {
public:
    ProjectFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("pelimar-faults-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~ProjectFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // Every name in the folder, hidden ones included: a left-over temporary file shows here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// An update program an earlier run wrote: a run may replace it.
inline const std::string kOldUpdate = "{created 1.12.2026 by Pelimar}\r\nold\r\n";

struct JobRun {
    RunOutcome outcome;
    std::vector<std::string> messages;
    std::string reason;
};

// Runs the job with the project `project` and the update name "Update".
inline JobRun RunJob(SystemServices& system, const fs::path& project, bool compile = false) {
    Job job(system);
    RunRequest request;
    request.project = project.string();
    request.netDir = "\\\\server\\share\\sales\\";
    request.updateName = "Update";
    request.compileProject = compile;
    request.compileUpdate = compile;
    const RunResult result = job.Run(request);
    JobRun run{result.outcome, {}, result.reason};
    if (!result.text.empty()) run.messages.push_back(result.text);
    return run;
}

}  // namespace pelimar::testing
