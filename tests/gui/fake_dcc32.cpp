// dcc32.exe for the tests: appends the parameters it was started with, one line per start, to
// the file named by PELIMAR_DCC32_LOG, and ends.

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

}  // namespace

int main() {
    char log[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("PELIMAR_DCC32_LOG", log, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    const std::string entry = Parameters() + "\n";
    // Two compilers may start at once: appends of one write each do not mix.
    const HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}
