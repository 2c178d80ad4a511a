/*
 * Looks for the universal name of a directory, going from the platform's direct answer to the list
 * of connected resources. When neither knows one, the absolute path is returned, so the caller
 * gets a result either way.
 */
#include "network_derivation.h"

#include "ascii.h"

namespace pelimar {

namespace {

bool StartsWithDriveLetter(const std::string& path) {
    if (path.size() <= 2 || path[1] != ':') return false;
    const char drive = AsciiLower(path[0]);
    return drive >= 'a' && drive <= 'z';
}

std::optional<std::string> FromConnectedResources(const std::string& path, SystemServices& system) {
    // Reading index 2 relies on StartsWithDriveLetter having required at least three characters.
    if (path[2] != '\\') return std::nullopt;
    const auto resources = system.ConnectedDiskResources();
    if (!resources) return std::nullopt;
    for (const ConnectedResource& resource : *resources) {
        // Only the drive letter is replaced: "X:\lib" with X: on "\\srv\share" becomes
        // "\\srv\share\lib".
        if (!resource.localName.empty() && AsciiLower(resource.localName[0]) == AsciiLower(path[0]))
            return resource.remoteName + path.substr(2);
    }
    return std::nullopt;
}

}  // namespace

std::string DeriveNetDir(const std::string& directory, SystemServices& system) {
    const std::string absolute = system.FullPath(directory);
    if (system.Network() == NetworkFamily::NoDriveLetters) return system.UniversalName(absolute).value_or(absolute);
    if (!StartsWithDriveLetter(absolute)) return absolute;
    if (auto universal = system.UniversalName(absolute)) return *universal;
    // Some network providers list their connections but do not answer the request above.
    return FromConnectedResources(absolute, system).value_or(absolute);
}

}  // namespace pelimar
