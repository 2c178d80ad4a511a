#pragma once
// The safe check the rewriter inserts with the safe wiring: it looks at the share on a second
// thread for at most 2 seconds, asks only when the update program will be able to replace the
// program, and hands the update program its own process and command line.

#include <string>
#include <string_view>

#include "job_fields.h"

namespace pelimar {

// The check's routines name one another and every Win32 function they call under names of their
// own, so that no unit of the project can take one over.
inline constexpr std::string_view kSafeCheckLookLine = "{*}function PelimarLookAtShare(Parameter : Pointer) : Integer; stdcall;";

struct SafeCheckText {
    std::string declarations;  // where the default check's VAR block goes, each line ending CR LF
    std::string check;         // at the start of the main block, each line ending CR LF
};

SafeCheckText SafeCheck(const JobFields& fields);

}  // namespace pelimar
