/*
 * Hands the compiler to the shell with a hidden window and learns only whether it started, not how
 * it ended. Running it to completion is refused here: RunCompiler ignores its arguments and
 * answers NotStarted.
 */
#include "win32_system.h"

#include <shellapi.h>

#include "job_fields.h"

namespace pelimar {

std::string CompilerParameters(const std::string& source, const std::string& switches) {
    return QuotedIfBlank(source) + ' ' + switches;
}

// Nobody waits for the compiler; the shell's answer only tells whether it could be started.
bool Win32System::LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                 std::string& error) {
    const std::string parameters = CompilerParameters(source, switches);
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", compiler.c_str(), parameters.c_str(), nullptr, SW_HIDE));
    // ShellExecuteA returns a status number, not a real handle: 33 means started, 2 means failure.
    if (started > 32) return true;
    error = SystemErrorText(GetLastError());
    return false;
}

CompilerRun Win32System::RunCompiler(const std::string&, const std::string&, const std::string&, const std::string&) {
    return {CompilerRun::End::NotStarted, "a window program has no standard handles to run the compiler on"};
}

}  // namespace pelimar
