#pragma once
// The command line of pelimar-cli: one run of the window's job.

#include <string>
#include <vector>

#include "run_sequence.h"

namespace pelimar {

enum class CliAction { Run, Help, Version, UsageError };

struct CliCommand {
    CliAction action = CliAction::UsageError;
    RunRequest request;  // for Run
    std::string reason;  // for UsageError: one line
};

CliCommand ParseCommandLine(const std::vector<std::string>& args);

std::string CliUsage();
std::string CliVersion();

}  // namespace pelimar
