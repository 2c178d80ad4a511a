#include "update_name.h"

#include <algorithm>
#include <span>

#include "ascii.h"

namespace pelimar {

namespace {

// Delphi's reserved words, with "at" and "on", which its documentation asks to treat as
// reserved. Directives (read, name, message…) may name a program and are not here.
constexpr std::string_view kReservedWords[] = {
    "and", "array", "as", "asm", "at", "begin", "case", "class", "const", "constructor", "destructor",
    "dispinterface", "div", "do", "downto", "else", "end", "except", "exports", "file", "finalization",
    "finally", "for", "function", "goto", "if", "implementation", "in", "inherited", "initialization",
    "inline", "interface", "is", "label", "library", "mod", "nil", "not", "object", "of", "on", "or",
    "out", "packed", "procedure", "program", "property", "raise", "record", "repeat", "resourcestring",
    "set", "shl", "shr", "string", "then", "threadvar", "to", "try", "type", "unit", "until", "uses",
    "var", "while", "with", "xor",
};

// The units the update program names (plain, or the first part of the scoped names) and the
// two every Delphi program uses without naming them: a program of the same name clashes.
constexpr std::string_view kUnitNames[] = {
    "forms", "sysutils", "windows", "vcl", "winapi", "system", "sysinit",
};

bool IsLetterOrUnderscore(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsIdentifier(std::string_view name) {
    if (name.empty() || !IsLetterOrUnderscore(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return IsLetterOrUnderscore(c) || (c >= '0' && c <= '9'); });
}

bool HoldsFolded(std::span<const std::string_view> words, std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
    return std::find(words.begin(), words.end(), folded) != words.end();
}

}  // namespace

std::optional<std::string> UpdateNameProblem(std::string_view name) {
    if (!IsIdentifier(name))
        return "an update name is a Pascal identifier: a letter or _, then letters, digits or _";
    if (HoldsFolded(kReservedWords, name))
        return std::string(name) + " is a reserved word of Delphi; an update name is a Pascal identifier that is none";
    if (HoldsFolded(kUnitNames, name))
        return std::string(name) +
               " is the name of a unit the update program uses; an update name is none of Forms, SysUtils, Windows, "
               "System, SysInit, Vcl, Winapi";
    return std::nullopt;
}

}  // namespace pelimar
