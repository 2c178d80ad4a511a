#pragma once
// The core's system services on Linux and other POSIX systems.

#include <ctime>
#include <string>

#include "system_services.h"

namespace pelimar {

class PosixSystem final : public SystemServices {
public:
    std::string TimeStamp() override;
    bool LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                        std::string& error) override;
    CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                            const std::string& folder) override;
    PathStyle Paths() const override { return {"/", '/'}; }
    std::string FullPath(const std::string& path) override;
    NetworkFamily Network() const override { return NetworkFamily::NoDriveLetters; }
    std::optional<std::string> UniversalName(const std::string& absolutePath) override;
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override { return std::nullopt; }
    bool PathExists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool SameFile(const std::string& a, const std::string& b) override;
    // `\` is a separator, and each name that is not found as written is matched ignoring case.
    std::string ProjectFilePath(const std::string& folder, const std::string& relative) override;
    std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) override;
    std::unique_ptr<const FileBytes> ReadWholeFileBytes(const std::string& path, std::string& error) override;
    bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) override;
    bool WritePiecesAtomically(const std::string& path, const std::vector<std::string_view>& pieces, std::string& error) override;
    std::string AnsiToUtf8(const std::string& text) override;
};

// Pieces of the above, exposed for tests.
std::string FormatTimeStamp(const std::tm& local, const char* localeName);
std::string FullPathFrom(const std::string& path, const std::string& currentDirectory);
std::optional<std::string> UniversalNameFromMounts(const std::string& absolutePath, const std::string& mountInfo);
// `text` in the character set `charset` (as iconv names it), as UTF-8; unchanged when it cannot be converted.
std::string ToUtf8From(const std::string& charset, const std::string& text);

}  // namespace pelimar
