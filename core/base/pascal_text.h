#pragma once
// Small helpers for the Pascal text the generators write.

#include <string>
#include <string_view>
#include <vector>

namespace pelimar {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `value` ready to stand inside a Pascal string literal: each apostrophe doubled.
std::string InLiteral(std::string_view value);

// Whether `value` can be written into one generated line (no line break, no NUL).
bool FitsOnOneLine(std::string_view value);

// The pieces one after another, as one text.
std::string Joined(const std::vector<std::string_view>& pieces);

}  // namespace pelimar
