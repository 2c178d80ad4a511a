#pragma once
// The core's system services on Windows, through the ANSI (A) functions: the product's text is
// 8-bit in the system code page.

#include <windows.h>

#include <functional>
#include <string>

#include "system_services.h"

namespace pelimar {

// The window's: it only launches compilers. Running one to its end is the console's
// (Win32ConsoleSystem), so that its code stays out of the window program.
class Win32System : public SystemServices {
public:
    std::string TimeStamp() override;
    bool LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                        std::string& error) override;
    // Never started: a window program has no standard handles to run a compiler on.
    CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                            const std::string& folder) override;
    PathStyle Paths() const override { return {"\\:", '\\'}; }
    std::string FullPath(const std::string& path) override;
    NetworkFamily Network() const override { return NetworkFamily::DriveLetters; }
    std::optional<std::string> UniversalName(const std::string& absolutePath) override;
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override;
    bool PathExists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool SameFile(const std::string& a, const std::string& b) override;
    std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) override;
    bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) override;
    std::string AnsiToUtf8(const std::string& text) override;
};

// pelimar-cli's: the compiler runs on this process's standard handles and is waited for.
class Win32ConsoleSystem final : public Win32System {
public:
    CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                            const std::string& folder) override;
};

// `path` made absolute against the current drive and directory (GetFullPathNameA), with
// backslashes; as it was when the system cannot do that.
std::string FullPathName(const std::string& path);

// `path` names a folder that exists.
bool FolderExists(const std::string& path);

// Pieces of the above, exposed for tests.

// The system's own text for an error code (GetLastError), on one line.
std::string SystemErrorText(DWORD code);

// The short date, a blank and the time, as `locale` formats them; the date alone at 00:00:00.
std::string FormatTimeStamp(const SYSTEMTIME& time, LCID locale = LOCALE_USER_DEFAULT);

// The parameter string handed to dcc32.exe: a source with a blank goes between double quotes.
std::string CompilerParameters(const std::string& source, const std::string& switches);

// Where a command line finds the program `name`: the name as given, else (a name without a
// folder) in the folders of `searchPath` (PATH), in order; ".exe" is added to a name without an
// extension. The answer is absolute; nothing when no such file exists.
std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath);

// `argument` as one argument of a command line that the C runtime splits (CommandLineToArgvW's rules).
std::string CommandLineArgument(const std::string& argument);

// What CreateProcess is given to run `program` with `arguments`.
struct ProcessStart {
    std::string application;
    std::string commandLine;
};

// A program runs as itself; a batch file (.bat, .cmd) through cmd.exe (in `systemFolder`), which
// reads the whole line itself. Between double quotes cmd.exe still reads % and ", so a batch file
// is given no argument that holds either: nothing then, and `error` says why.
std::optional<ProcessStart> StartOf(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& systemFolder, std::string& error);

// One call of WNetEnumResourceA on an open enumeration.
using ResourceEnumeration = std::function<DWORD(DWORD* count, void* buffer, DWORD* size)>;

// Every entry an enumeration gives, the buffer starting at 1600 bytes and growing to what the
// provider asks for; nothing when the provider fails.
std::optional<std::vector<ConnectedResource>> CollectResources(const ResourceEnumeration& next);

}  // namespace pelimar
