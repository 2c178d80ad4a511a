#pragma once
// Win32 resource files (.res), as resource compilers write them and linkers read them: a
// leading empty entry that marks the 32-bit format, then one entry per resource, each header
// and each resource's data padded to four bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelimar {

inline constexpr std::uint16_t kManifestResourceType = 24;  // RT_MANIFEST
// The manifest a program's loader reads (CREATEPROCESS_MANIFEST_RESOURCE_ID).
inline constexpr std::uint16_t kProgramManifestId = 1;

// A resource type or name: a number, or a name of UTF-16 characters.
struct ResourceId {
    std::uint16_t number = 0;  // when `name` is empty
    std::u16string name;

    static ResourceId Numbered(std::uint16_t n) {
        ResourceId id;
        id.number = n;
        return id;
    }
    static ResourceId Named(std::u16string text) {
        ResourceId id;
        id.name = std::move(text);
        return id;
    }
    bool Is(std::uint16_t n) const { return name.empty() && number == n; }
    bool operator==(const ResourceId&) const = default;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint16_t memoryFlags = 0;
    std::uint32_t dataVersion = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    std::string data;

    bool operator==(const ResourceEntry&) const = default;
};

// The file's bytes: the leading empty entry, then `entries` in order.
std::string ResourceFileBytes(const std::vector<ResourceEntry>& entries);

// The entries after the leading empty one, or nothing when `bytes` is not a 32-bit resource
// file: no leading empty entry, a header or data that runs past the end, or a size that cannot be.
std::optional<std::vector<ResourceEntry>> ReadResourceFile(std::string_view bytes);

}  // namespace pelimar
