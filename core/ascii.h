#pragma once
// Letter case of the ASCII letters only: in 8-bit text of any code page the other bytes keep theirs.

namespace pelimar {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace pelimar
