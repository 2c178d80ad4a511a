#include "posix_system.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace pelimar {

std::string PosixSystem::FullPath(const std::string& path) {
    std::string cwd(4096, '\0');
    while (getcwd(cwd.data(), cwd.size()) == nullptr) cwd.resize(cwd.size() * 2);
    cwd.resize(cwd.find('\0'));
    return FullPathFrom(path, cwd);
}

std::optional<std::string> PosixSystem::UniversalName(const std::string& absolutePath) {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return UniversalNameFromMounts(absolutePath, all.str());
}

}  // namespace pelimar
