#pragma once
// The core's system services on Linux and other POSIX systems.

#include <ctime>
#include <string>

#include "system_services.h"

namespace pelimar {

class PosixSystem final : public SystemServices {
public:
    std::string TimeStamp() override;
    void LaunchCompiler(const std::string& source, const std::string& switches) override;
    PathStyle Paths() const override { return {"/", '/'}; }
    std::string FullPath(const std::string& path) override;
    NetworkFamily Network() const override { return NetworkFamily::NoDriveLetters; }
    std::optional<std::string> UniversalName(const std::string& absolutePath) override;
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override { return std::nullopt; }
    std::optional<std::string> ReadFile(const std::string& path) override;
    bool ReplaceFile(const std::string& path, std::string_view content) override;
};

// Pieces of the above, exposed for tests.
std::string FormatTimeStamp(const std::tm& local, const char* localeName);
std::string FullPathFrom(const std::string& path, const std::string& currentDirectory);
std::optional<std::string> UniversalNameFromMounts(const std::string& absolutePath, const std::string& mountInfo);

}  // namespace pelimar
