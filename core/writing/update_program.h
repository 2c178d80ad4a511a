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

// Whether `text` is an update program an earlier run wrote: its first line, after a UTF-8
// byte-order mark if there is one, is "{created … by Pelimar}".
bool IsWrittenByPelimar(std::string_view text);

// Which text the update program gets: the default overwrites the user's program in place; the
// safe one (safe_update_program.h) swaps in a complete copy by renaming.
enum class UpdateProgramKind { Default, Safe };

// How the update program's source is encoded. Delphi reads a source without a byte-order mark
// in the ANSI code page: Ansi writes the values as they are. Utf8, for a project that begins
// with a UTF-8 byte-order mark, writes them in UTF-8 as the project gets them, and begins with
// the mark too when the text then holds a character beyond ASCII.
enum class SourceText { Ansi, Utf8 };

// Writes the update program next to the project, with the resource file that its
// "{$R *.RES}" links beside it (update_manifest.h: written where there is none or an earlier
// version's, otherwise kept, with a note when it asks for no asInvoker), and, when asked,
// starts `compiler` on it. A name that cannot name a program (update_name.h) is refused before
// anything is written. An existing program of that name is replaced only when an earlier run
// wrote it, and never when it is the project itself. Needs ProjectDir and NetDir ending with
// their separators.
StepResult CreateUpdateProgram(const JobFields& fields, bool compile, SystemServices& system,
                               UpdateProgramKind kind = UpdateProgramKind::Default, UnitNames units = UnitNames::Plain,
                               std::string_view compiler = kDefaultCompiler, SourceText encoding = SourceText::Ansi,
                               CompilerWait wait = CompilerWait::None);

}  // namespace pelimar
