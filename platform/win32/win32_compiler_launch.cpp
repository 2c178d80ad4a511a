#include "win32_system.h"

#include <shellapi.h>

namespace pelimar {

std::string CompilerParameters(const std::string& source, const std::string& switches) {
    const bool quote = source.find(' ') != std::string::npos;
    return (quote ? '"' + source + '"' : source) + ' ' + switches;
}

// Nobody waits for the compiler, so the shell's answer is of no use.
void Win32System::LaunchCompiler(const std::string& source, const std::string& switches) {
    const std::string parameters = CompilerParameters(source, switches);
    ShellExecuteA(nullptr, "open", "dcc32.exe", parameters.c_str(), nullptr, SW_HIDE);
}

}  // namespace pelimar
