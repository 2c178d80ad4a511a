/*
 * Turns a directory into its network form. The path is made absolute first, then the network
 * family decides where the translation comes from: the system's universal name or a search of the
 * connected resources. The absolute path itself is the result when no translation is found.
 */
#include "job_fields.h"

namespace pelimar {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithDriveLetter(const std::string& path) {
    if (path.size() <= 2 || path[1] != ':') return false;
    const char drive = AsciiUpper(path[0]);
    return drive >= 'A' && drive <= 'Z';
}

// Needs a path that passed StartsWithDriveLetter, which guarantees that path[2] exists.
std::optional<std::string> FromConnectedResources(const std::string& path, SystemServices& system) {
    if (path[2] != '\\') return std::nullopt;
    const auto resources = system.ConnectedDiskResources();
    if (!resources) return std::nullopt;
    for (const ConnectedResource& resource : *resources) {
        // The drive's two characters give way to the remote name: with F: connected to \\srv\vol,
        // f:\apps becomes \\srv\vol\apps.
        if (!resource.localName.empty() && AsciiUpper(resource.localName[0]) == AsciiUpper(path[0]))
            return resource.remoteName + path.substr(2);
    }
    return std::nullopt;
}

}  // namespace

std::string DeriveNetDir(const std::string& directory, SystemServices& system) {
    const std::string absolute = system.FullPath(directory);
    std::optional<std::string> universal;
    switch (system.Network()) {
        case NetworkFamily::Nt:
            if (StartsWithDriveLetter(absolute)) universal = system.UniversalName(absolute);
            break;
        case NetworkFamily::Win9x:
            if (StartsWithDriveLetter(absolute)) universal = FromConnectedResources(absolute, system);
            break;
        case NetworkFamily::NoDriveLetters:
            universal = system.UniversalName(absolute);
            break;
    }
    return universal.value_or(absolute);
}

}  // namespace pelimar
