#pragma once
// UTF-8 for text read from elsewhere (UTF-16 in a program file, character references in XML).

#include <cstdint>
#include <string>

namespace pelimar {

// Appends the code point `code` (at most 0x10FFFF) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t code);

}  // namespace pelimar
