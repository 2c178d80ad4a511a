/*
 * Readies values for a one-line Pascal literal.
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

// The length 3 keeps the NUL in the set; a plain literal would stop before it.
bool FitsOnOneLine(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

}  // namespace pelimar
