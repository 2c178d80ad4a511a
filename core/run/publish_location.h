#pragma once
// Where a build is published: only where the project's inserted check looks, read back from
// the project itself, and only when the project is wired as a run would wire it now.

#include <optional>
#include <string>
#include <vector>

#include "job_fields.h"
#include "publish_files.h"
#include "system_services.h"

namespace pelimar {

struct PublishTarget {
    JobFields fields;         // ProjectDir and ProjectFile; NetDir, ExeName and UpdateName as wired
    bool utf8Names = false;   // the project begins with a UTF-8 byte-order mark: so do its names
    std::string folder;       // where NetDir is reached from this machine, ending with its separator
};

struct ShareLocation {
    std::optional<PublishTarget> target;
    bool needsFolder = false;          // no target: no `to` given and none known here
    std::string reason;                // no target: why, one line
    std::vector<std::string> detail;   // the wiring check's lines that differ, when that is why
};

// Reads the project named `project`, the values its check was wired for and which update
// program it has; checks the wiring as --check would with those values; then finds the folder:
// `to` (which must not be another share) or the one the platform knows for the network directory.
ShareLocation LocateShare(const std::string& project, const std::optional<std::string>& to,
                          bool asciiNamesOnlyInAnsiSource, SystemServices& system, PublishFiles& files);

}  // namespace pelimar
