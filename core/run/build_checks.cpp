#include "build_checks.h"

#include "ascii.h"
#include "utf8.h"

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

// A code unit of `unitSize` bytes (1: 8-bit text, 2: UTF-16LE) at `at`.
std::uint32_t UnitAt(std::string_view bytes, std::size_t at, std::size_t unitSize) {
    const auto low = static_cast<unsigned char>(bytes[at]);
    return unitSize == 1 ? low : low | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t AsciiLowerUnit(std::uint32_t unit) { return unit >= 'A' && unit <= 'Z' ? unit - 'A' + 'a' : unit; }

// Where `pattern` (whole units of `unitSize` bytes) stands in `bytes` from `from` on, ASCII
// letters in either case; npos when nowhere. A match may start at any byte.
std::size_t FindIgnoringAsciiCase(std::string_view bytes, std::string_view pattern, std::size_t unitSize, std::size_t from = 0) {
    if (pattern.size() > bytes.size()) return std::string_view::npos;
    for (std::size_t at = from; at + pattern.size() <= bytes.size(); ++at) {
        std::size_t i = 0;
        while (i < pattern.size() && AsciiLowerUnit(UnitAt(bytes, at + i, unitSize)) == AsciiLowerUnit(UnitAt(pattern, i, unitSize)))
            i += unitSize;
        if (i == pattern.size()) return at;
    }
    return std::string_view::npos;
}

// A unit that can stand in a file name: no control character, no separator, nothing Windows refuses.
bool IsNameUnit(std::uint32_t unit) {
    return unit >= 0x20 && (unit > 0x7F || std::string_view("\\/:*?\"<>|").find(static_cast<char>(unit)) == std::string_view::npos);
}

constexpr std::size_t kLongestName = 255;

// The file name that follows the directory at `at`, up to its first ".exe" (letter case aside):
// the name's units, 8-bit as they stand, UTF-16 in UTF-8. Nothing when a unit that cannot be in
// a name comes first.
std::optional<std::string> ProgramNameAt(std::string_view bytes, std::size_t at, std::size_t unitSize) {
    std::string name;
    for (std::size_t units = 0; at + unitSize <= bytes.size() && units < kLongestName; at += unitSize, ++units) {
        std::uint32_t unit = UnitAt(bytes, at, unitSize);
        if (!IsNameUnit(unit)) return std::nullopt;
        if (unitSize == 2 && unit >= 0xD800 && unit < 0xDC00 && at + 4 <= bytes.size()) {
            const std::uint32_t trail = UnitAt(bytes, at + 2, 2);
            if (trail >= 0xDC00 && trail < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
                at += 2;
            }
        }
        if (unitSize == 1) name += static_cast<char>(unit);
        else AppendUtf8(name, unit);
        if (name.size() > 4 && SameIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".exe")) return name;
    }
    return std::nullopt;
}

// The first directory followed by a program name in `bytes`, as units of `unitSize`: where, and the text.
std::optional<std::pair<std::size_t, std::string>> FirstProgramAs(std::string_view bytes, std::string_view directory,
                                                                   std::size_t unitSize) {
    if (directory.empty()) return std::nullopt;
    for (std::size_t at = FindIgnoringAsciiCase(bytes, directory, unitSize); at != std::string_view::npos;
         at = FindIgnoringAsciiCase(bytes, directory, unitSize, at + 1)) {
        const std::optional<std::string> name = ProgramNameAt(bytes, at + directory.size(), unitSize);
        if (!name) continue;
        std::string text;
        for (std::size_t i = 0; i < directory.size(); i += unitSize) {
            if (unitSize == 1) text += bytes[at + i];
            else AppendUtf8(text, UnitAt(bytes, at + i, 2));
        }
        return std::make_pair(at, text + *name);
    }
    return std::nullopt;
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

bool HoldsTextIgnoringAsciiCase(std::string_view bytes, std::string_view eightBit, std::string_view utf8) {
    return FindIgnoringAsciiCase(bytes, eightBit, 1) != std::string_view::npos ||
           FindIgnoringAsciiCase(bytes, Utf16Le(utf8), 2) != std::string_view::npos;
}

std::optional<std::string> FirstProgramIn(std::string_view bytes, std::string_view eightBit, std::string_view utf8) {
    const auto asText = FirstProgramAs(bytes, eightBit, 1);
    const auto asUtf16 = FirstProgramAs(bytes, Utf16Le(utf8), 2);
    if (asText && (!asUtf16 || asText->first <= asUtf16->first)) return asText->second;
    if (asUtf16) return asUtf16->second;
    return std::nullopt;
}

std::uint64_t ContentHash(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
}

}  // namespace pelimar
