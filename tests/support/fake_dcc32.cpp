// dcc32.exe for the tests: writes down how it was started, its show state and its parameters,
// as dcc32-<process id>.txt in the folder PELIMAR_DCC32_RECORDS names, else in its current
// directory. The record is written under another name first, so a reader never sees half of it.

#include <windows.h>

#include <string>

namespace {

// The command line without the program's own name.
std::string Parameters() {
    const std::string line = GetCommandLineA();
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        at = close == std::string::npos ? line.size() : close + 1;
    } else {
        at = line.find_first_of(" \t");
        if (at == std::string::npos) at = line.size();
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

std::string RecordFolder() {
    char folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("PELIMAR_DCC32_RECORDS", folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length) + "\\";
}

}  // namespace

int main() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const bool shown = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    const std::string record = "show=" + (shown ? std::to_string(startup.wShowWindow) : std::string("default")) +
                               "\nargs=" + Parameters() + "\n";

    const std::string name = RecordFolder() + "dcc32-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string partial = name + ".part";
    const HANDLE file =
        CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    if (!CloseHandle(file) || !ok || written != record.size()) return 1;
    return MoveFileA(partial.c_str(), name.c_str()) ? 0 : 1;
}
