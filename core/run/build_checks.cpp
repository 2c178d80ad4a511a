#include "build_checks.h"

namespace pelimar {

namespace {

constexpr std::size_t kNewHeaderPointer = 0x3C;  // where the MZ header keeps the PE header's offset

std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void AppendUnit(std::string& out, std::uint32_t unit) {
    out += static_cast<char>(unit & 0xFFu);
    out += static_cast<char>(unit >> 8);
}

// The character a valid UTF-8 sequence at `at` encodes, and its length; nothing for any other byte.
std::optional<std::pair<std::uint32_t, std::size_t>> Utf8At(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next >> 6) != 2) return std::nullopt;
        code = (code << 6) | (next & 0x3Fu);
    }
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return std::make_pair(code, length);
}

}  // namespace

std::optional<std::string> WindowsProgramProblem(std::string_view bytes) {
    if (bytes.size() < kNewHeaderPointer + 4 || !bytes.starts_with("MZ")) return "no MZ header";
    const std::uint32_t header = LittleEndian32(bytes, kNewHeaderPointer);
    if (header > bytes.size() - 4 || bytes.substr(header, 4) != std::string_view("PE\0\0", 4))
        return "no PE signature where its header points";
    return std::nullopt;
}

std::string Utf16Le(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto decoded = Utf8At(utf8, at);
        const std::uint32_t code = decoded ? decoded->first : static_cast<unsigned char>(utf8[at]);
        at += decoded ? decoded->second : 1;
        if (code < 0x10000) {
            AppendUnit(out, code);
        } else {
            AppendUnit(out, 0xD800u + ((code - 0x10000u) >> 10));
            AppendUnit(out, 0xDC00u + ((code - 0x10000u) & 0x3FFu));
        }
    }
    return out;
}

bool HoldsText(std::string_view bytes, std::string_view eightBit, std::string_view utf8) {
    return bytes.find(eightBit) != std::string_view::npos || bytes.find(Utf16Le(utf8)) != std::string_view::npos;
}

std::uint64_t ContentHash(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
}

}  // namespace pelimar
