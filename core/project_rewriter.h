#pragma once
// Rewrites a project's main source: removes what an earlier run inserted, then inserts the
// header, the uses entry, the variable block and the start-up check.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job_fields.h"
#include "step_result.h"
#include "system_services.h"

namespace pelimar {

inline constexpr std::string_view kHeaderMark = "(* Lines beginning";
inline constexpr std::string_view kLineMarker = "{*}";

// The file's lines: split at CR LF, lone CR and lone LF; a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether a line is one an earlier run inserted: "{*}" after any blanks or tabs.
bool IsInsertedLine(std::string_view line);

struct RewriteResult {
    std::optional<std::string> text;  // the rewritten file
    std::string reason;               // no text: why the source cannot be rewritten safely, one line
};

// The rewritten file, or why the source cannot be handled safely (no lines, a NUL byte, a
// missing anchor or main block, a value that cannot be written on one line). Output lines end
// CR LF; a leading UTF-8 byte-order mark stays first. The values are written as they are given.
RewriteResult RewriteProject(std::string_view source, const JobFields& fields, const std::string& timeStamp);

// Reads, rewrites and replaces ProjectDir + ProjectFile and, when asked, starts the compiler.
// A source that begins with a UTF-8 byte-order mark gets the values converted to UTF-8.
// On failure the file is as it was and the result says why.
StepResult ModifyProject(const JobFields& fields, bool compile, SystemServices& system);

}  // namespace pelimar
