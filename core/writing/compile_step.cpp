/*
 * Starts the compiler and leaves it, or runs it to its end, and sorts what went wrong into the
 * step's two compiler fields.
 */
#include "compile_step.h"

namespace pelimar {

void CompileSource(SystemServices& system, std::string_view compiler, CompilerWait wait, const std::string& folder,
                   const std::string& source, const std::string& switches, StepResult& step) {
    // Nobody waits here, so only a failed start can be recorded; compilerFailure stays as it was
    // and `folder` is not used.
    if (wait == CompilerWait::None) {
        system.LaunchCompiler(std::string(compiler), source, switches, step.compilerError);
        return;
    }
    CompilerRun run = system.RunCompiler(std::string(compiler), source, switches, folder);
    switch (run.end) {
        case CompilerRun::End::Succeeded:
            break;
        case CompilerRun::End::Failed:
            step.compilerFailure = std::move(run.detail);
            break;
        case CompilerRun::End::NotStarted:
            step.compilerError = std::move(run.detail);
            break;
    }
}

}  // namespace pelimar
