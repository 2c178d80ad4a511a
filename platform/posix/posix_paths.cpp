#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "ascii.h"
#include "job_fields.h"
#include "posix_publish_files.h"
#include "posix_system.h"

namespace pelimar {

namespace {

bool IsUnc(const std::string& path) {
    return path.size() > 2 && (path.starts_with("\\\\") || path.starts_with("//"));
}

std::string WithBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Removes "." and ".." and doubled separators without touching the file system.
std::string Normalised(const std::string& absolute) {
    std::vector<std::string> parts;
    std::stringstream in(absolute);
    for (std::string part; std::getline(in, part, '/');) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    if (result.empty() || absolute.back() == '/') result += '/';
    return result;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string octal = field.substr(i + 1, 3);
            if (octal.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

}  // namespace

std::string FullPathFrom(const std::string& path, const std::string& currentDirectory) {
    // Where the users' Windows machines look: this machine's directories have no say in it.
    if (IsWindowsPath(path)) return path;
    if (IsUnc(path)) return WithBackslashes(path);
    if (path.starts_with('/')) return Normalised(path);
    return Normalised(currentDirectory + "/" + path);
}

namespace {

// A mounted SMB/CIFS share: where it is mounted, its \\server\share name, and the folder
// inside the share that the mount point shows ("" for the share's root, else "/dir").
struct SmbMount {
    std::string mountPoint;
    std::string share;
    std::string root;
};

std::vector<SmbMount> SmbMounts(const std::string& mountInfo) {
    std::vector<SmbMount> mounts;
    std::istringstream lines(mountInfo);
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options [optional...] - fstype source super-options
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string f; fields >> f;) field.push_back(f);
        std::size_t dash = 6;
        while (dash < field.size() && field[dash] != "-") ++dash;
        if (field.size() < 5 || dash + 2 >= field.size()) continue;
        const std::string& type = field[dash + 1];
        if (type != "cifs" && type != "smb3" && type != "smbfs") continue;
        const std::string source = Unescaped(field[dash + 2]);
        if (!IsUnc(source)) continue;
        std::string share = WithBackslashes(source);
        while (share.ends_with('\\')) share.pop_back();
        // A bind mount of a folder inside the share names that folder as its root.
        const std::string root = Unescaped(field[3]);
        mounts.push_back({Unescaped(field[4]), share, root == "/" ? "" : root});
    }
    return mounts;
}

}  // namespace

std::optional<std::string> MountInfo() {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::optional<std::string> UniversalNameFromMounts(const std::string& absolutePath, const std::string& mountInfo) {
    if (!absolutePath.starts_with('/') || IsUnc(absolutePath)) return std::nullopt;
    std::string bestMount;
    std::optional<std::string> bestShare;
    for (const SmbMount& mount : SmbMounts(mountInfo)) {
        const std::string& mountPoint = mount.mountPoint;
        const bool inside = absolutePath == mountPoint ||
                            (absolutePath.starts_with(mountPoint) &&
                             (mountPoint.ends_with('/') || absolutePath[mountPoint.size()] == '/'));
        if (!inside || mountPoint.size() < bestMount.size()) continue;
        const std::string rest = mount.root + absolutePath.substr(mountPoint.size());
        bestMount = mountPoint;
        bestShare = mount.share + WithBackslashes(rest.empty() || rest.starts_with('/') ? rest : "/" + rest);
    }
    return bestShare;
}

std::optional<std::string> MountedFolderFromMounts(const std::string& netDir, const std::string& mountInfo) {
    std::string wanted = netDir;
    while (wanted.ends_with('\\')) wanted.pop_back();
    if (!IsUnc(wanted)) return std::nullopt;
    std::optional<std::string> best;
    std::size_t bestReach = 0;
    for (const SmbMount& mount : SmbMounts(mountInfo)) {
        // What the mount point shows, as the desks name it: \\server\share, or a folder in it.
        const std::string reached = mount.share + WithBackslashes(mount.root);
        if (wanted.size() < reached.size() || !SameIgnoringAsciiCase(std::string_view(wanted).substr(0, reached.size()), reached))
            continue;
        // Whole names only: \\server\share is no mount of \\server\sharedocs.
        if (wanted.size() > reached.size() && wanted[reached.size()] != '\\') continue;
        if (best && reached.size() <= bestReach) continue;
        std::string rest = wanted.substr(reached.size());
        for (char& c : rest)
            if (c == '\\') c = '/';
        std::string folder = mount.mountPoint;
        while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
        if (folder == "/") folder.clear();
        folder.append(rest);
        if (folder.empty()) folder.push_back('/');
        // A later mount over the same place, or over a folder inside it, shows something else there.
        const std::optional<std::string> shown = UniversalNameFromMounts(folder, mountInfo);
        if (!shown || !SameIgnoringAsciiCase(*shown, wanted)) continue;
        best = folder;
        bestReach = reached.size();
    }
    return best;
}

namespace {

// The entry of `folder` named `name` in any letter case, or nothing.
std::optional<std::string> EntryIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* const directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = readdir(directory)) {
        if (SameIgnoringAsciiCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(directory);
    return found;
}

}  // namespace

std::string PosixSystem::ProjectFilePath(const std::string& folder, const std::string& relative) {
    std::string wanted = relative;
    for (char& c : wanted)
        if (c == '\\') c = '/';
    const bool absolute = wanted.starts_with('/');
    struct stat info {};
    if (const std::string asWritten = absolute ? wanted : folder + wanted; stat(asWritten.c_str(), &info) == 0) return asWritten;
    // Name by name, each as written where it exists, else in any letter case.
    std::string path(absolute ? std::string_view("/") : std::string_view(folder));
    std::stringstream parts(wanted);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty()) continue;
        if (part != "." && part != ".." && stat(std::string(path).append(part).c_str(), &info) != 0)
            if (const std::optional<std::string> entry = EntryIgnoringCase(path, part)) part = *entry;
        path.append(part).push_back('/');
    }
    if (!wanted.ends_with('/') && path.ends_with('/')) path.pop_back();
    return path;
}

}  // namespace pelimar
