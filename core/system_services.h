#pragma once
// What the core needs from the machine it runs on. Each platform layer implements it;
// tests use a fake. Nothing here may block on the user.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelimar {

// How a platform spells directories in a project path.
struct PathStyle {
    std::string splitChars;  // a project path's directory part ends at the last of these
    char separator;          // appended to ProjectDir when it lacks a trailing one
};

// Which universal-name service the platform offers for a network directory.
enum class NetworkFamily {
    Nt,              // ask for the universal name of a drive-letter path
    Win9x,           // enumerate the connected disk resources
    NoDriveLetters,  // no drive letters: ask for the universal name of any absolute path
};

struct ConnectedResource {
    std::string localName;   // "X:"
    std::string remoteName;  // "\\server\share"
};

class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Local date and time in the user's regional format; the time part is left out at 00:00:00.
    virtual std::string TimeStamp() = 0;

    // Starts the command-line compiler on `source` with `switches`, hidden, never waited for.
    // Failures are not reported: nobody waits for the compiler.
    virtual void LaunchCompiler(const std::string& source, const std::string& switches) = 0;

    virtual PathStyle Paths() const = 0;
    virtual std::string FullPath(const std::string& path) = 0;
    virtual NetworkFamily Network() const = 0;
    virtual std::optional<std::string> UniversalName(const std::string& absolutePath) = 0;
    virtual std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() = 0;

    // The whole file, or nothing when it cannot be opened or read.
    virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
    // Replaces (or creates) `path` with exactly `content`, all or nothing: on failure the old
    // file is as it was and no temporary file remains. A read-only file is refused.
    virtual bool ReplaceFile(const std::string& path, std::string_view content) = 0;
};

}  // namespace pelimar
