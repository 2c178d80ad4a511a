#pragma once
// What a build must be before it goes to the share: a Windows program, holding the text that
// shows it was built from the wired source.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelimar {

// Why `bytes` is not a Windows program ("no MZ header", "no PE signature where its header
// points"), or nothing when it is one.
std::optional<std::string> WindowsProgramProblem(std::string_view bytes);

// `utf8` as UTF-16LE, the form Delphi 2009 and later keep string literals in. A byte that
// starts no valid UTF-8 sequence stands for the character of the same number.
std::string Utf16Le(std::string_view utf8);

// Whether `bytes` holds `eightBit` as it stands, or `utf8` in UTF-16LE.
bool HoldsText(std::string_view bytes, std::string_view eightBit, std::string_view utf8);

// The same, ASCII letters in either case: a project wired again in another case is the same program.
bool HoldsTextIgnoringAsciiCase(std::string_view bytes, std::string_view eightBit, std::string_view utf8);

// The first text in `bytes` that is the network directory (`eightBit`, or `utf8` in UTF-16LE,
// ASCII letters in either case) followed by a file name ending in ".exe": the program an update
// program fetches. It is given as it stands, or in UTF-8 when found in UTF-16LE; nothing when
// there is none.
std::optional<std::string> FirstProgramIn(std::string_view bytes, std::string_view eightBit, std::string_view utf8);

// A 64-bit FNV-1a hash of the bytes: what a copy read back is compared by, with its size.
std::uint64_t ContentHash(std::string_view bytes);

}  // namespace pelimar
