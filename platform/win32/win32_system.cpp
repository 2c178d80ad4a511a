/*
 * Derives the network family from the Windows version as a Win32System is constructed; a version
 * query that fails counts as Nt.
 */
#include "win32_system.h"

namespace pelimar {

NetworkFamily NetworkFamilyOf(const OSVERSIONINFOA& version) {
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? NetworkFamily::Win9x : NetworkFamily::Nt;
}

namespace {

NetworkFamily AskNetworkFamily() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return NetworkFamily::Nt;
    return NetworkFamilyOf(version);
}

}  // namespace

Win32System::Win32System() : network_(AskNetworkFamily()) {}

}  // namespace pelimar
