#pragma once
// The release step: a build of the program and of its update program goes to the share whole
// or not at all, and a release can be taken back. Everything is checked before anything is
// written; what stands on the share after a failure is said.

#include <optional>
#include <string>
#include <vector>

#include "job_fields.h"
#include "publish_files.h"
#include "system_services.h"

namespace pelimar {

struct PublishRequest {
    std::string project;                   // the project's main source, as given
    std::optional<std::string> to;         // the folder the network directory is reached through
    std::optional<std::string> exe;        // the program's build; the wired name in the project's folder when not given
    std::optional<std::string> updateExe;  // the update program's build; NAME.exe in the project's folder when not given
    // Where the Windows code page is unknown (Linux), as for a run (run_sequence.h).
    bool asciiNamesOnlyInAnsiSource = false;
};

enum class PublishOutcome {
    Published,    // every file that differed is in place (rolled back, for a rollback)
    NothingToDo,  // the share holds these builds already
    NeedsFolder,  // no folder given, and none known here that reaches the network directory
    Refused,      // a check failed before anything was written
    Failed,       // writing or renaming failed: `onShare` says what stands there
};

struct PublishResult {
    PublishOutcome outcome = PublishOutcome::Refused;
    std::string reason;                // not Published: why, one line
    std::vector<std::string> detail;   // Refused: lines that go with the reason
    std::string folder;                // where the files went, ending with its separator
    std::vector<std::string> done;     // each change made, in order, then a summary
    std::vector<std::string> onShare;  // Failed: what stands on the share, a line per file
};

// Why an update program standing on the share as fields.UpdateName + ".exe" may not be replaced
// by the one of the program `fields` are wired for: it serves another program, whose desks would
// then run this program's update program. `waysOut` says what to do instead.
struct AnotherProgramsUpdate {
    std::string reason;
    std::vector<std::string> waysOut;
};

// Nothing when the update program `published` serves fields.NetDir + fields.ExeName (holds it
// as 8-bit text or in UTF-16LE, ASCII letters in either case). `utf8Names`: the project's names
// are UTF-8, as a source with a byte-order mark holds them; else they are ANSI.
std::optional<AnotherProgramsUpdate> ServesAnotherProgram(std::string_view published, const JobFields& fields,
                                                          bool utf8Names, SystemServices& system);

// For a run and --check, which do not fail for it (the share may be set in order before the
// next release): where this machine reaches fields.NetDir and an update program of the update
// name there serves another program, one line that says so and what to do. Nothing otherwise,
// also when the folder or the file cannot be read.
std::optional<std::string> SharedUpdateProgramNote(const JobFields& fields, SystemServices& system, PublishFiles& files);

// Publishes the update program first, then the program: each only when it differs from the one
// on the share, and only when it is newer as the desks' FileAge sees it.
PublishResult Publish(const PublishRequest& request, SystemServices& system, PublishFiles& files);

// Puts NAME.previous back in the program's place, dated so that every desk is offered it; the
// replaced build becomes NAME.previous. The update program stays as it is.
PublishResult Rollback(const PublishRequest& request, SystemServices& system, PublishFiles& files);

}  // namespace pelimar
