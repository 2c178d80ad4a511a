/*
 * Tells whether a project is wired safe by looking first in its source and then, if that does not
 * settle it, in the update program's source.
 */
#include "safe_choice.h"

#include "job_fields.h"
#include "update_program.h"
#include "wiring_check.h"

namespace pelimar {

bool IsSafeUpdateProgram(std::string_view updateSource) {
    return IsWrittenByPelimar(updateSource) && UpdateProgramKindOf(updateSource) == UpdateProgramKind::Safe;
}

bool StandsWiredSafe(const std::string& project, const std::string& updateName, SystemServices& system) {
    JobFields fields;
    DeriveProject(fields, system.FullPath(WithoutSurroundingQuotes(project)), system.Paths());
    if (fields.ProjectFile.empty()) return false;
    // The directory and file name are simply joined below, so the separator must be there first.
    EnsureTrailing(fields.ProjectDir, system.Paths().separator);
    std::string ignored;
    fields.UpdateName = updateName;
    if (const std::optional<std::string> source = system.ReadWholeFile(fields.ProjectDir + fields.ProjectFile, ignored)) {
        if (HoldsSafeCheck(*source)) return true;
        // From here the name in the source outranks the caller's.
        if (const std::optional<WiredLocation> wired = WiredLocationOf(*source)) fields.UpdateName = wired->updateName;
    }
    // Neither the source nor the caller gave a name, so there is no update program to look for.
    if (fields.UpdateName.empty()) return false;
    const std::optional<std::string> update = system.ReadWholeFile(UpdateProgramPath(fields), ignored);
    return update && IsSafeUpdateProgram(*update);
}

}  // namespace pelimar
