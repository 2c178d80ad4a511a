#pragma once
// The safe update program: fetches the executable beside the user's copy and swaps the two by
// renaming, so that a copy that fails half way leaves the user's program as it was.

#include <string>

#include "job_fields.h"
#include "update_program_lines.h"

namespace pelimar {

// The safe update program's source. `programName` is the update-name box's text. Its first
// line, program line, uses clause and resource line are those of the default update program.
std::string SafeUpdateProgramText(const std::string& programName, const JobFields& fields,
                                  const std::string& timeStamp, UnitNames units = UnitNames::Plain);

}  // namespace pelimar
