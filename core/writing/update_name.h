#pragma once
// Which update names can name a program: the program line "program " + name + ";" must compile.

#include <optional>
#include <string>
#include <string_view>

namespace pelimar {

// Why `name` cannot name the update program, in one line that says what a valid name is;
// nothing when it can. A valid name is a Pascal identifier (an ASCII letter or _, then letters,
// digits or _) that is neither a reserved word of Delphi nor the name of a unit the update
// program uses, in any letter case.
std::optional<std::string> UpdateNameProblem(std::string_view name);

}  // namespace pelimar
