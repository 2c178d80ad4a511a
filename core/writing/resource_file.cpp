/*
 * Writes and reads .res files as byte strings, with the same layout rules on both sides. Writing
 * goes from ResourceFileBytes through PutEntry, which builds an entry's header apart because its
 * size has to stand before it. Reading goes from ReadResourceFile through EntryAt, which moves a
 * shared offset from entry to entry and reads fields through a Reader bounded to the part it may
 * touch. A size or field that does not fit makes the whole read return nothing, so a caller never
 * gets half a list.
 */
#include "resource_file.h"

#include <algorithm>

namespace pelimar {

namespace {

// Everything little-endian, whatever the machine.
void Put16(std::string& out, std::uint16_t value) {
    // Low byte first: 0x1030 is written as the bytes 30 10. The mask keeps the cast to char within
    // one byte.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

void PadToFour(std::string& out) {
    while (out.size() % 4 != 0) out += '\0';
}

void PutId(std::string& out, const ResourceId& id) {
    // The word 0xFFFF announces a number, so type 24 becomes FF FF 18 00. A name has no such mark
    // and ends with a zero word instead.
    if (id.name.empty()) {
        Put16(out, 0xFFFF);
        Put16(out, id.number);
        return;
    }
    for (char16_t c : id.name) Put16(out, static_cast<std::uint16_t>(c));
    Put16(out, 0);
}

void PutEntry(std::string& out, const ResourceEntry& entry) {
    std::string header;
    PutId(header, entry.type);
    PutId(header, entry.name);
    // The fixed fields start on a four-byte boundary of the file; the entry does too.
    PadToFour(header);
    // The header string lacks the two size fields in front of it, but those are 8 bytes, so
    // padding it alone gives the same alignment as in the file.
    Put32(header, entry.dataVersion);
    Put16(header, entry.memoryFlags);
    Put16(header, entry.language);
    Put32(header, entry.version);
    Put32(header, entry.characteristics);
    Put32(out, static_cast<std::uint32_t>(entry.data.size()));
    // The header size counts the two size fields as well. With two numbered ids the string holds 8
    // + 16 = 24 bytes, so 32 is written.
    Put32(out, static_cast<std::uint32_t>(header.size() + 8));
    out += header;
    out += entry.data;
    PadToFour(out);
}

// Reads forward through `bytes`; every read past `end` fails the whole file.
class Reader {
public:
    Reader(std::string_view bytes, std::size_t at, std::size_t end) : bytes_(bytes), at_(at), end_(end) {}

    std::size_t At() const { return at_; }
    bool Skip(std::size_t count) {
        // Compares with what is left instead of adding to at_, so a huge count cannot overflow.
        // This relies on at_ never passing end_.
        if (end_ - at_ < count) return false;
        at_ += count;
        return true;
    }
    std::optional<std::uint16_t> Word() {
        if (end_ - at_ < 2) return std::nullopt;
        const auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at_ + i])); };
        const auto value = static_cast<std::uint16_t>(byte(0) | (byte(1) << 8));
        at_ += 2;
        return value;
    }
    std::optional<std::uint32_t> Dword() {
        const std::optional<std::uint16_t> low = Word();
        const std::optional<std::uint16_t> high = low ? Word() : std::nullopt;
        if (!high) return std::nullopt;
        return static_cast<std::uint32_t>(*low) | (static_cast<std::uint32_t>(*high) << 16);
    }
    std::optional<ResourceId> Id() {
        ResourceId id;
        std::optional<std::uint16_t> unit = Word();
        // An empty optional is unequal to 0xFFFF, so a failed read drops through to the check
        // after the loop.
        if (unit == 0xFFFF) {
            const std::optional<std::uint16_t> number = Word();
            if (!number) return std::nullopt;
            id.number = *number;
            return id;
        }
        for (; unit && *unit != 0; unit = Word()) id.name += static_cast<char16_t>(*unit);
        // An empty name would read as the number 0.
        if (!unit || id.name.empty()) return std::nullopt;
        return id;
    }

private:
    std::string_view bytes_;
    std::size_t at_;
    std::size_t end_;
};

// Next multiple of four, with multiples left alone: 37 gives (37 + 3) / 4 * 4 = 40, and 40 gives
// 40.
std::size_t RoundedToFour(std::size_t n) { return (n + 3) / 4 * 4; }

// One entry from `at`, which moves to where the next one starts; nothing when it is not whole.
std::optional<ResourceEntry> EntryAt(std::string_view bytes, std::size_t& at) {
    Reader sizes(bytes, at, bytes.size());
    const std::optional<std::uint32_t> dataSize = sizes.Dword();
    const std::optional<std::uint32_t> headerSize = sizes.Dword();
    // Testing the second size covers the first, since a failed first read leaves too few bytes for
    // another. 32 is the smallest header: 8 bytes of sizes, two numbered ids of 4 bytes each, and
    // 16 bytes of fixed fields.
    if (!headerSize || *headerSize < 32 || bytes.size() - at < *headerSize) return std::nullopt;
    const std::size_t dataStart = at + *headerSize;
    if (bytes.size() - dataStart < *dataSize) return std::nullopt;

    // Bounded by dataStart, so a name without its closing zero fails here instead of running on
    // into the data.
    Reader header(bytes, sizes.At(), dataStart);
    ResourceEntry entry;
    std::optional<ResourceId> type = header.Id();
    std::optional<ResourceId> name = type ? header.Id() : std::nullopt;
    if (!name || !header.Skip(RoundedToFour(header.At()) - header.At())) return std::nullopt;
    const std::optional<std::uint32_t> dataVersion = header.Dword();
    const std::optional<std::uint16_t> memoryFlags = dataVersion ? header.Word() : std::nullopt;
    const std::optional<std::uint16_t> language = memoryFlags ? header.Word() : std::nullopt;
    const std::optional<std::uint32_t> version = language ? header.Dword() : std::nullopt;
    const std::optional<std::uint32_t> characteristics = version ? header.Dword() : std::nullopt;
    if (!characteristics) return std::nullopt;
    entry.type = std::move(*type);
    entry.name = std::move(*name);
    entry.dataVersion = *dataVersion;
    entry.memoryFlags = *memoryFlags;
    entry.language = *language;
    entry.version = *version;
    entry.characteristics = *characteristics;
    entry.data = std::string(bytes.substr(dataStart, *dataSize));
    // The last entry's padding may be missing.
    at = std::min(RoundedToFour(dataStart + *dataSize), bytes.size());
    return entry;
}

}  // namespace

std::string ResourceFileBytes(const std::vector<ResourceEntry>& entries) {
    std::string out;
    PutEntry(out, ResourceEntry{});
    for (const ResourceEntry& entry : entries) PutEntry(out, entry);
    return out;
}

std::optional<std::vector<ResourceEntry>> ReadResourceFile(std::string_view bytes) {
    std::size_t at = 0;
    const std::optional<ResourceEntry> first = EntryAt(bytes, at);
    if (!first || *first != ResourceEntry{}) return std::nullopt;
    std::vector<ResourceEntry> entries;
    // An accepted entry moves the offset by at least 32 bytes, so the loop ends.
    while (at < bytes.size()) {
        std::optional<ResourceEntry> entry = EntryAt(bytes, at);
        if (!entry) return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace pelimar
