#pragma once
// How a generation step has the compiler compile the source it wrote.

#include <string>
#include <string_view>

#include "step_result.h"
#include "system_services.h"

namespace pelimar {

enum class CompilerWait {
    None,      // started hidden and left to run: the window
    ToItsEnd,  // run in the project's folder on our standard handles, and waited for: pelimar-cli
};

// Has `compiler` compile `source` with `switches` (with ToItsEnd, in `folder`). A compiler that
// could not be started is said in `step.compilerError`; one that ran and failed, in
// `step.compilerFailure`. Neither fails the step.
void CompileSource(SystemServices& system, std::string_view compiler, CompilerWait wait, const std::string& folder,
                   const std::string& source, const std::string& switches, StepResult& step);

}  // namespace pelimar
