#pragma once
// Whether a project is wired for given values: its inserted lines are the ones a run with the
// same values would insert, and its update program is the one that run would write, time
// stamps aside. Nothing is written and nothing is started.

#include <optional>
#include <string>
#include <vector>

#include "run_sequence.h"
#include "update_program.h"

namespace pelimar {

enum class WiringOutcome { EmptyInput, Wired, NotWired, Failed };

struct WiringCheck {
    WiringOutcome outcome = WiringOutcome::Wired;
    std::optional<InputBox> focus;  // EmptyInput: the input that is missing
    std::string text;               // NotWired: the first difference; Failed: "Could not check …"
    std::vector<std::string> detail;  // NotWired: the two lines that differ, when that is the difference
    std::string reason;             // Failed: why, in one line
    std::string note;               // a kept resource file that asks for no asInvoker, whatever the outcome (RunResult)
};

// Compares what `request` would write (its compile choices aside) with the files on `system`.
// The project comes first: not wired at all, wired for another network directory or update
// name, or another difference; then the update program: missing, not written by Pelimar, a
// byte-order mark that a run would write or not, or different; then its resource file, which a
// run would write: missing, or the empty one of an earlier version. Lines are compared as the
// rewriter reads them, so line-end style alone is no difference.
WiringCheck CheckWiring(const RunRequest& request, SystemServices& system);

// Where a project's inserted check looks: the network directory (ending "\"), the program's
// name there and the update program's name, as the inserted lines hold them.
struct WiredLocation {
    std::string netDir;
    std::string exeName;
    std::string updateName;
};

// The location read back from a project source's inserted lines; nothing when they do not say it.
std::optional<WiredLocation> WiredLocationOf(std::string_view projectSource);

// Whether a project source holds the safe check (as the rewriter inserts it with the safe wiring).
bool HoldsSafeCheck(std::string_view projectSource);

// Which update program an update program's source is: the safe one sets {$B-}, the default never.
UpdateProgramKind UpdateProgramKindOf(std::string_view updateSource);

}  // namespace pelimar
