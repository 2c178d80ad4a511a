#pragma once
// The update program: copies the executable from the network directory over the local one,
// starts it and ends.

#include <string>
#include <string_view>

#include "compile_step.h"
#include "job_fields.h"
#include "step_result.h"
#include "system_services.h"
#include "update_program_lines.h"

namespace pelimar {

// The update program's source. `programName` is the update-name box's text.
std::string UpdateProgramText(const std::string& programName, const JobFields& fields, const std::string& timeStamp,
                              UnitNames units = UnitNames::Plain);

// The file the update program is written to: ProjectDir + the name's file part + ".dpr".
std::string UpdateProgramPath(const JobFields& fields);

// The resource file that the update program's "{$R *.RES}" links: its path with ".res" for ".dpr".
std::string UpdateResourcePath(const JobFields& fields);

// The smallest resource file: one empty resource header of 32 bytes, as a new project gets.
std::string_view EmptyResourceFile();

// Whether `text` is an update program an earlier run wrote: its first line is "{created … by Pelimar}".
bool IsWrittenByPelimar(std::string_view text);

// Which text the update program gets: the default overwrites the user's program in place; the
// safe one (safe_update_program.h) swaps in a complete copy by renaming.
enum class UpdateProgramKind { Default, Safe };

// Writes the update program next to the project, with an empty resource file beside it where
// there is none, and, when asked, starts `compiler` on it. A name that cannot name a program
// (update_name.h) is refused before anything is written. An existing program of that name is
// replaced only when an earlier run wrote it, and never when it is the project itself; an
// existing resource file is never replaced. Needs ProjectDir and NetDir ending with their
// separators.
StepResult CreateUpdateProgram(const JobFields& fields, bool compile, SystemServices& system,
                               UpdateProgramKind kind = UpdateProgramKind::Default, UnitNames units = UnitNames::Plain,
                               std::string_view compiler = kDefaultCompiler, CompilerWait wait = CompilerWait::None);

}  // namespace pelimar
