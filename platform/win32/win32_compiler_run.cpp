#include <cstdio>

#include "ascii.h"
#include "win32_handle.h"
#include "win32_system.h"

namespace pelimar {

namespace {

std::string EnvironmentVariable(const char* name) {
    std::string value(GetEnvironmentVariableA(name, nullptr, 0), '\0');
    const DWORD length = value.empty() ? 0 : GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

std::string SystemFolder() {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string("C:\\Windows\\System32");
}

bool IsBatchFile(const std::string& program) {
    const std::string lower = AsciiLowered(program);
    return lower.ends_with(".bat") || lower.ends_with(".cmd");
}

// One argument of cmd.exe's line: between double quotes unless it is letters, digits and the
// characters of a plain path, so that & | < > ^ ( ) and blanks are only text.
std::string CmdArgument(const std::string& argument) {
    const bool plain = !argument.empty() && argument.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                       "0123456789\\/:._-") == std::string::npos;
    return plain ? argument : '"' + argument + '"';
}

// A copy of one of our standard handles that the compiler inherits; the handle itself when it
// cannot be copied, none when we have none.
ObjectHandle InheritableCopy(DWORD which, HANDLE& handle) {
    handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
    if (handle == nullptr) return {};
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return {};
    handle = copy;
    return ObjectHandle(copy);
}

std::string ExitStatusText(DWORD code) {
    // Status codes of a crash (0xC0000005) read as they are documented, in hex.
    if (code < 0x10000) return std::to_string(code);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

}  // namespace

std::string CommandLineArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    // Backslashes are literal except before a double quote, where each counts twice: those
    // before an escaped quote and before the closing one are doubled.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + '"';
}

std::optional<ProcessStart> StartOf(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& systemFolder, std::string& error) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ProcessStart start;
    if (!IsBatchFile(program)) {
        start.application = program;
        for (const std::string& word : words) start.commandLine += (start.commandLine.empty() ? "" : " ") + CommandLineArgument(word);
        return start;
    }
    std::string line;
    for (const std::string& word : words) {
        const std::size_t bad = word.find_first_of(std::string_view("%\"\r\n\0", 5));
        if (bad != std::string::npos) {
            const char c = word[bad];
            error = "cmd.exe, which runs batch files, would read the " +
                    (c == '%' || c == '"' ? std::string(1, c) : std::string("line break or NUL byte")) + " in " + word;
            return std::nullopt;
        }
        line += (line.empty() ? "" : " ") + CmdArgument(word);
    }
    start.application = systemFolder + "\\cmd.exe";
    // /d: no AutoRun commands; /v:off: ! is only text; /s /c "...": the line between the outer
    // quotes runs as it stands.
    start.commandLine = CommandLineArgument(start.application) + " /d /v:off /s /c \"" + line + '"';
    return start;
}

CompilerRun Win32ConsoleSystem::RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                     const std::string& folder) {
    std::fflush(nullptr);
    const std::optional<std::string> program = FindProgram(compiler, EnvironmentVariable("PATH"));
    if (!program) return {CompilerRun::End::NotStarted, SystemErrorText(ERROR_FILE_NOT_FOUND)};
    std::string error;
    std::optional<ProcessStart> start = StartOf(*program, {source, switches}, SystemFolder(), error);
    if (!start) return {CompilerRun::End::NotStarted, error};

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    const ObjectHandle input = InheritableCopy(STD_INPUT_HANDLE, startup.hStdInput);
    const ObjectHandle output = InheritableCopy(STD_OUTPUT_HANDLE, startup.hStdOutput);
    const ObjectHandle errors = InheritableCopy(STD_ERROR_HANDLE, startup.hStdError);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(start->application.c_str(), start->commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &info))
        return {CompilerRun::End::NotStarted, SystemErrorText(GetLastError())};
    const ObjectHandle process(info.hProcess);
    const ObjectHandle thread(info.hThread);
    if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0)
        return {CompilerRun::End::Failed, "could not be waited for: " + SystemErrorText(GetLastError())};
    DWORD code = 0;
    if (!GetExitCodeProcess(process.Get(), &code))
        return {CompilerRun::End::Failed, "left no exit status: " + SystemErrorText(GetLastError())};
    if (code == 0) return {CompilerRun::End::Succeeded, {}};
    return {CompilerRun::End::Failed, "exited with status " + ExitStatusText(code)};
}

}  // namespace pelimar
