#pragma once
// The job the golden files in tests/golden/usual were written for.

#include "job_fields.h"

namespace pelimar::testing {

// `projectDir`: another project folder, for a run through the file system.
inline JobFields SalesFields(const std::string& projectDir = "C:\\Work\\Sales\\") {
    JobFields fields;
    fields.UpdateName = "Update";
    fields.ProjectFile = "Sales.dpr";
    fields.ExeName = "Sales.exe";
    fields.NetDir = "\\\\server\\share\\sales\\";
    fields.ProjectDir = projectDir;
    return fields;
}

}  // namespace pelimar::testing
