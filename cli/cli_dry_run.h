#pragma once
// What `pelimar-cli --dry-run` shows: the change to each file a run would write, and the
// compilers it would start.

#include <optional>
#include <string>
#include <vector>

#include "recording_system.h"

namespace pelimar {

// A unified diff per text file (a/ and b/ names relative to `folder`; /dev/null for a new file),
// the project's first; a line for a file that is not text; a line for each of `kept` that
// exists and would not be written; a line per compiler start.
std::string DryRunReport(const RecordingSystem& recorder, const std::string& projectPath, const std::string& folder,
                         const std::vector<std::string>& kept = {});

// The refusal a write to `path` would meet for the file itself: an existing file that nobody
// may write is read-only, on either platform.
std::optional<std::string> ReadOnlyRefusal(const std::string& path);

}  // namespace pelimar
