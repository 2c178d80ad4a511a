#include <cstdint>

#include "win32_handle.h"
#include "win32_system.h"

namespace pelimar {

std::string Win32System::FullPath(const std::string& path) { return FullPathName(path); }

std::string FullPathName(const std::string& path) {
    // The size asked for includes the NUL; a failed call leaves the path as it was.
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

std::optional<std::string> Win32System::UniversalName(const std::string& absolutePath) {
    // The answer is a UNIVERSAL_NAME_INFOA whose string lies in the same buffer.
    union {
        UNIVERSAL_NAME_INFOA info;
        char bytes[1024];
    } buffer{};
    DWORD size = sizeof buffer;
    if (WNetGetUniversalNameA(absolutePath.c_str(), UNIVERSAL_NAME_INFO_LEVEL, &buffer, &size) != NO_ERROR)
        return std::nullopt;
    if (buffer.info.lpUniversalName == nullptr) return std::nullopt;
    return std::string(buffer.info.lpUniversalName);
}

std::optional<std::vector<ConnectedResource>> CollectResources(const ResourceEnumeration& next) {
    // The entries' strings live in the same buffer; 64-bit words keep the entries aligned.
    DWORD bufferBytes = 1600;
    std::vector<std::uint64_t> buffer((bufferBytes + 7) / 8);
    std::vector<ConnectedResource> resources;
    for (;;) {
        DWORD count = 0xFFFFFFFF;  // as many as fit
        DWORD size = bufferBytes;
        const DWORD result = next(&count, buffer.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS) return resources;
        if (result == ERROR_MORE_DATA) {
            if (size <= bufferBytes) return std::nullopt;  // asking for no more room would loop for ever
            bufferBytes = size;
            buffer.assign((bufferBytes + 7) / 8, 0);
            continue;
        }
        if (result != NO_ERROR) return std::nullopt;
        const auto* entries = reinterpret_cast<const NETRESOURCEA*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            const NETRESOURCEA& entry = entries[i];
            resources.push_back({entry.lpLocalName ? entry.lpLocalName : "", entry.lpRemoteName ? entry.lpRemoteName : ""});
        }
    }
}

std::optional<std::vector<ConnectedResource>> Win32System::ConnectedDiskResources() {
    HANDLE opened = nullptr;
    if (WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, nullptr, &opened) != NO_ERROR) return std::nullopt;
    const NetEnumHandle enumeration(opened);
    return CollectResources([&](DWORD* count, void* buffer, DWORD* size) {
        return WNetEnumResourceA(enumeration.Get(), count, buffer, size);
    });
}

}  // namespace pelimar
