#pragma once
// The job the golden files in tests/golden/usual were written for.

#include "job_fields.h"

namespace pelimar::testing {

inline JobFields SalesFields() {
    JobFields fields;
    fields.UpdateName = "Update";
    fields.ProjectFile = "Sales.dpr";
    fields.ExeName = "Sales.exe";
    fields.NetDir = "\\\\server\\share\\sales\\";
    fields.ProjectDir = "C:\\Work\\Sales\\";
    return fields;
}

}  // namespace pelimar::testing
