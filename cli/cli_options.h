#pragma once
// The command line of pelimar-cli: one run of the window's job, shown ahead, checked or undone.

#include <string>
#include <vector>

#include "publishing.h"
#include "run_sequence.h"

namespace pelimar {

enum class CliAction {
    Run,     // wire the project (--dry-run: show what that would write and start)
    Check,   // --check: is the project wired for these values?
    Remove,  // --remove: take the inserted lines out again (--dry-run: show that)
    Publish,   // --publish: put the builds on the share (--dry-run: say what would be done)
    Rollback,  // --rollback: put the previous build back on the share (--dry-run: say that)
    Help,
    Version,
    UsageError,
};

struct CliCommand {
    CliAction action = CliAction::UsageError;
    bool dryRun = false;  // Run, Remove, Publish, Rollback: write nothing and start nothing, show the change
    RunRequest request;   // Run, Check, Remove
    PublishRequest publish;  // Publish, Rollback
    std::string reason;   // UsageError: one line
};

CliCommand ParseCommandLine(const std::vector<std::string>& args);

std::string CliUsage();
std::string CliVersion();

}  // namespace pelimar
