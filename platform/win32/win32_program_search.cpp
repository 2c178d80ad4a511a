/*
 * Turns a program name from a command line into the absolute path of an existing file. The name is
 * tried as given first, so a bare name matches the current directory before the folders of
 * `searchPath`, which follow in order until one of them holds the program.
 */
#include "win32_system.h"

namespace pelimar {

namespace {

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folders of a PATH value, in order; a folder may stand between double quotes.
std::vector<std::string> SearchFolders(const std::string& searchPath) {
    std::vector<std::string> folders;
    // `C:\A;;D:\B` is cut at 4 and 5, and the empty piece between is dropped; after the last
    // folder `at` is 11, past the size of 10, which ends the loop.
    for (std::size_t at = 0; at <= searchPath.size();) {
        const std::size_t end = std::min(searchPath.find(';', at), searchPath.size());
        std::string folder = searchPath.substr(at, end - at);
        std::erase(folder, '"');
        if (!folder.empty()) folders.push_back(std::move(folder));
        at = end + 1;
    }
    return folders;
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name, const std::string& searchPath) {
    const std::size_t folderEnd = name.find_last_of("\\/:");
    const std::string_view file = folderEnd == std::string::npos ? std::string_view(name) : std::string_view(name).substr(folderEnd + 1);
    // The dot is looked for behind the last separator, so `C:\v1.2\dcc` still becomes
    // `C:\v1.2\dcc.exe`.
    const std::string program = file.find('.') == std::string_view::npos ? name + ".exe" : name;
    if (IsFile(program)) return FullPathName(program);
    if (folderEnd != std::string::npos) return std::nullopt;
    for (const std::string& folder : SearchFolders(searchPath)) {
        const std::string candidate = folder + (folder.ends_with('\\') || folder.ends_with('/') ? "" : "\\") + program;
        if (IsFile(candidate)) return FullPathName(candidate);
    }
    return std::nullopt;
}

}  // namespace pelimar
