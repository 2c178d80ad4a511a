// dcc32.exe for tests: records its arguments and show state in the current directory as
// dcc32-<process id>.txt, written under another name first so a reader never sees half of it.
#include <string>

#include "win32_handle.h"

int main() {
    std::string line = GetCommandLineA();
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        at = line.find('"', 1);
        at = at == std::string::npos ? line.size() : at + 1;
    } else {
        at = line.find(' ');
        if (at == std::string::npos) at = line.size();
    }
    while (at < line.size() && line[at] == ' ') ++at;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const bool shown = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    const std::string record = "show=" + (shown ? std::to_string(startup.wShowWindow) : std::string("default")) +
                               "\nargs=" + line.substr(at) + "\n";

    const std::string name = "dcc32-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string partial = name + ".part";
    pelimar::FileHandle file(
        CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    if (!file.Close()) return 1;
    if (!ok || !MoveFileA(partial.c_str(), name.c_str())) return 1;
    return 0;
}
