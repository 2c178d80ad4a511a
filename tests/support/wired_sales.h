#pragma once
// Sales.dpr wired for \\server\share\sales, as the publishing tests start from.

#include <string>

#include <gtest/gtest.h>

#include "run_sequence.h"

namespace pelimar::testing {

inline const std::string kSalesNetDir = "\\\\server\\share\\sales\\";

// Runs the job on `project` (which must hold a project Pelimar can wire) through `system`.
inline void WireSales(SystemServices& system, const std::string& project, bool safe = false) {
    RunRequest run;
    run.project = project;
    run.netDir = kSalesNetDir;
    run.updateName = "Update";
    run.safeUpdate = safe;
    Job job(system);
    const RunResult result = job.Run(run);
    EXPECT_EQ(result.outcome, RunOutcome::Done) << result.reason;
}

}  // namespace pelimar::testing
