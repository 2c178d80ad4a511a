#pragma once
// The difference between two texts, line by line, as a unified diff.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelimar {

enum class LineEdit : char { Keep, Remove, Add };

// A shortest way (or, for very different texts, a short way) to turn lines `a` into lines `b`:
// one edit per line kept, removed from `a` or added from `b`, in order.
std::vector<LineEdit> LineEdits(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

// "--- oldName", "+++ newName" and the hunks with `context` lines around each change, every
// line ending "\n". The lines are compared as SplitLines reads them, so the line-end style
// alone makes no difference. Empty when the lines are the same.
std::string UnifiedDiff(std::string_view oldName, std::string_view oldText, std::string_view newName,
                        std::string_view newText, std::size_t context = 3);

}  // namespace pelimar
