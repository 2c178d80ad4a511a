#pragma once
// A run of the "Do It!" sequence on a project folder, what a write fault must leave of it, and
// the undoing of what a test did to the machine.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fake_system.h"
#include "run_sequence.h"
#include "temp_folder.h"

namespace pelimar::testing {

namespace fs = std::filesystem;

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

// What a run that met a write fault must leave: it stopped at `outcome` with `message`, the
// project holds `source` still, the folder holds exactly `names` (no temporary file), and an
// update program the failed create step met is the earlier run's.
inline void ExpectFaultLeftNoTrace(const TempFolder& folder, const JobRun& run, const std::string& source,
                                   RunOutcome outcome, const std::string& message,
                                   const std::vector<std::string>& names) {
    EXPECT_EQ(run.outcome, outcome);
    EXPECT_EQ(run.messages, std::vector<std::string>{message});
    EXPECT_TRUE(Slurp(folder / "Sales.dpr") == source) << "the project file changed";
    EXPECT_EQ(folder.Names(), names);
    if (outcome == RunOutcome::CreateFailed && fs::is_regular_file(folder / "Update.dpr")) {
        EXPECT_EQ(Slurp(folder / "Update.dpr"), kOldUpdate);
    }
}

}  // namespace pelimar::testing
