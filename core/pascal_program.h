#pragma once
// What the project rewriter reads from a program source as Pascal: where the main block opens
// and which units the uses clause already names.

#include <cstddef>
#include <string_view>
#include <vector>

namespace pelimar {

struct MainBegin {
    enum class Found {
        Begin,       // `line` holds the main block's begin
        NoFinalEnd,  // no `end` followed by `.`
        NoBegin,     // the final end pairs with no begin
    };
    Found found;
    std::size_t line = 0;
};

// The program ends at the first `end` followed by `.`; its main block opens at the `begin` that
// pairs with that end, found by walking back and counting `end` against `begin`, `case`, `try`
// and `asm`. Routines ahead of the main block and text after the end never take part.
MainBegin FindMainBegin(const std::vector<std::string_view>& lines);

struct NamedUnits {
    bool windows = false;   // Windows or Winapi.Windows
    bool sysUtils = false;  // SysUtils or System.SysUtils
};

// The units the uses clause names that begins with the word `uses` on line `usesLine` and runs
// to the next `;`. Nothing is named when that line does not start the clause (in a comment, say).
NamedUnits UnitsNamedInUses(const std::vector<std::string_view>& lines, std::size_t usesLine);

}  // namespace pelimar
