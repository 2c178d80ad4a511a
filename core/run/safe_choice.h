#pragma once
// Where the window's choice of the safe wiring comes from when it learns of a project: what
// stands in the project's folder. No setting is kept: the files are the state.

#include <string>
#include <string_view>

#include "system_services.h"

namespace pelimar {

// Whether `updateSource` is Pelimar's safe update program.
bool IsSafeUpdateProgram(std::string_view updateSource);

// Whether the project named `project` (as a box holds it) stands wired with the safe wiring: its
// source holds the safe check, or the update program beside it is the safe one. The update
// program is the one the project's check names, else `updateName`. False where nothing says so,
// a project that cannot be read included.
bool StandsWiredSafe(const std::string& project, const std::string& updateName, SystemServices& system);

}  // namespace pelimar
