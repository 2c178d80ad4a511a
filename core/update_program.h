#pragma once
// The update program: copies the executable from the network directory over the local one,
// starts it and ends.

#include <string>

#include "job_fields.h"
#include "system_services.h"

namespace pelimar {

// The update program's source. `programName` is the update-name box's text.
std::string UpdateProgramText(const std::string& programName, const JobFields& fields, const std::string& timeStamp);

// The file the update program is written to: ProjectDir + the name's file part + ".dpr".
std::string UpdateProgramPath(const JobFields& fields);

// Writes the update program next to the project and, when asked, starts the compiler on it.
// Needs ProjectDir and NetDir ending with their separators.
bool CreateUpdateProgram(const JobFields& fields, bool compile, SystemServices& system);

}  // namespace pelimar
