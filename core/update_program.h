#pragma once
// The update program: copies the executable from the network directory over the local one,
// starts it and ends.

#include <string>
#include <string_view>

#include "job_fields.h"
#include "step_result.h"
#include "system_services.h"

namespace pelimar {

// The update program's source. `programName` is the update-name box's text.
std::string UpdateProgramText(const std::string& programName, const JobFields& fields, const std::string& timeStamp);

// The file the update program is written to: ProjectDir + the name's file part + ".dpr".
std::string UpdateProgramPath(const JobFields& fields);

// Whether `text` is an update program an earlier run wrote: its first line is "{created … by Pelimar}".
bool IsWrittenByPelimar(std::string_view text);

// Which text the update program gets: the default overwrites the user's program in place; the
// safe one (safe_update_program.h) swaps in a complete copy by renaming.
enum class UpdateProgramKind { Default, Safe };

// How the update program names its units: as the project does, plain (Forms) or scoped
// (Vcl.Forms, Delphi XE2 and later).
enum class UnitNames { Plain, Scoped };

// Writes the update program next to the project and, when asked, starts `compiler` on it.
// An existing file of that name is replaced only when an earlier run wrote it, and never when
// it is the project itself. Needs ProjectDir and NetDir ending with their separators.
StepResult CreateUpdateProgram(const JobFields& fields, bool compile, SystemServices& system,
                               UpdateProgramKind kind = UpdateProgramKind::Default, UnitNames units = UnitNames::Plain,
                               std::string_view compiler = kDefaultCompiler);

}  // namespace pelimar
