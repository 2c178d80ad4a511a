/*
 * Escapes, checks and joins text for generated Pascal source.
 */
#include "pascal_text.h"

namespace pelimar {

std::string InLiteral(std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size());
    for (char c : value) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted;
}

// The explicit length 3 keeps the NUL in the set; without it the literal would end there.
bool FitsOnOneLine(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string Joined(const std::vector<std::string_view>& pieces) {
    // Summing the sizes first lets one reservation hold the whole text.
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text += piece;
    return text;
}

}  // namespace pelimar
