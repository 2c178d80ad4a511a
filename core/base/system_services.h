#pragma once
// What the core needs from the machine it runs on. Each platform layer implements it;
// tests use a fake. Nothing here may block on the user.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelimar {

// What the compile options start unless told otherwise.
inline constexpr std::string_view kDefaultCompiler = "dcc32.exe";

// How a platform spells directories in a project path.
struct PathStyle {
    std::string splitChars;  // a project path's directory part ends at the last of these
    char separator;          // appended to ProjectDir when it lacks a trailing one
};

// Which paths the platform's universal-name services are asked about.
enum class NetworkFamily {
    DriveLetters,    // drive-letter paths: the universal name, else the connected disk resources
    NoDriveLetters,  // no drive letters: the universal name of any absolute path
};

struct ConnectedResource {
    std::string localName;   // "X:"
    std::string remoteName;  // "\\server\share"
};

// A file's bytes, however they are held.
class FileBytes {
public:
    virtual ~FileBytes() = default;
    virtual std::string_view View() const = 0;
};

class StringBytes final : public FileBytes {
public:
    explicit StringBytes(std::string text) : text_(std::move(text)) {}
    std::string_view View() const override { return text_; }

private:
    std::string text_;
};

// How a compiler that was run to its end did.
struct CompilerRun {
    enum class End { Succeeded, Failed, NotStarted };
    End end = End::NotStarted;
    std::string detail;  // Failed: how it ended ("exited with status 2"); NotStarted: why, in the system's words
};

class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Local date and time in the user's regional format; the time part is left out at 00:00:00.
    virtual std::string TimeStamp() = 0;

    // Starts the command-line compiler `compiler` (a bare name, found as the platform finds
    // programs, or a path) on `source` with `switches`, hidden, never waited for.
    // False, with the system's reason in `error`, when it could not even be started.
    virtual bool LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                std::string& error) = 0;
    // Runs the compiler in `folder` on `source` with `switches`, on this process's standard
    // input, output and error, and waits for it to end. Output this process has buffered is
    // written out first, so that the compiler's follows it.
    virtual CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                    const std::string& folder) = 0;

    virtual PathStyle Paths() const = 0;
    virtual std::string FullPath(const std::string& path) = 0;
    virtual NetworkFamily Network() const = 0;
    virtual std::optional<std::string> UniversalName(const std::string& absolutePath) = 0;
    virtual std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() = 0;

    // Whether anything (a file, a folder) exists under `path`.
    virtual bool PathExists(const std::string& path) = 0;
    // Whether `path` names an existing folder.
    virtual bool IsFolder(const std::string& path) = 0;
    // Where a file the project names (a unit's `in '…'`, an {$I} file) is found: `relative` is
    // written as the project's compiler reads it, `\` between folders and letters in any case,
    // and taken from `folder` (which ends with a separator) unless absolute.
    virtual std::string ProjectFilePath(const std::string& folder, const std::string& relative) {
        const bool absolute = relative.starts_with('\\') || relative.starts_with('/') || (relative.size() > 1 && relative[1] == ':');
        return absolute ? relative : folder + relative;
    }
    // Whether two paths name the same existing file.
    virtual bool SameFile(const std::string& a, const std::string& b) = 0;
    // The whole file, or nothing with the system's reason in `error`.
    virtual std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) = 0;
    // The whole file, to read only, held for as long as the result lives; nothing on failure,
    // as above. By default read into a string; a platform may hold a large file in memory it
    // can fill faster.
    virtual std::unique_ptr<const FileBytes> ReadWholeFileBytes(const std::string& path, std::string& error) {
        std::optional<std::string> text = ReadWholeFile(path, error);
        return text ? std::make_unique<const StringBytes>(std::move(*text)) : nullptr;
    }
    // Replaces (or creates) `path` with exactly `content`, all or nothing: on failure the old
    // file is as it was, no temporary file remains, and `error` says why. A read-only file is refused.
    virtual bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) = 0;
    // The same for a text given in pieces, written one after another, so that a long text need
    // not be assembled first. By default the pieces are joined and written as one.
    virtual bool WritePiecesAtomically(const std::string& path, const std::vector<std::string_view>& pieces, std::string& error);

    // 8-bit text in the system's ANSI code page, as UTF-8.
    virtual std::string AnsiToUtf8(const std::string& text) = 0;
};

}  // namespace pelimar
