#pragma once
// Stand-ins for Delphi builds: an MZ header that points at a PE signature, then the text the
// check looks for, a build number and filler up to a size.

#include <string>

namespace pelimar::testing {

inline constexpr std::size_t kPeHeaderAt = 0x80;

// `text` (already in the form the build keeps it), then "build N", then filler to `size` bytes.
inline std::string FakeProgram(const std::string& text, int build, std::size_t size = 4096) {
    std::string bytes = "MZ";
    bytes.resize(0x3C, '\0');
    bytes += static_cast<char>(kPeHeaderAt);
    bytes.resize(kPeHeaderAt, '\0');
    bytes += std::string("PE\0\0", 4);
    bytes += text + std::string("\0build ", 7) + std::to_string(build) + ";";
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += static_cast<char>((i * 131 + static_cast<std::size_t>(build)) & 0xFF);
    return bytes;
}

// The build number FakeProgram wrote into `bytes`; -1 when there is none (a copy cut short).
inline int BuildOf(const std::string& bytes) {
    std::size_t at = bytes.find(std::string("\0build ", 7));
    if (at == std::string::npos) return -1;
    int build = 0;
    for (at += 7; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) build = build * 10 + (bytes[at] - '0');
    return at < bytes.size() && bytes[at] == ';' ? build : -1;
}

// ASCII text as UTF-16LE, as Delphi 2009 and later keep string literals.
inline std::string Utf16(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
}

}  // namespace pelimar::testing
