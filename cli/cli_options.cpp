#include "cli_options.h"

#include <cstdio>
#include <optional>

namespace pelimar {

namespace {

CliCommand UsageError(std::string reason) {
    CliCommand command;
    command.reason = std::move(reason);
    return command;
}

std::string Describe(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 33 && code <= 126) return std::string("'") + c + "'";
    char text[32];
    std::snprintf(text, sizeof text, "code %u", code);
    return text;
}

}  // namespace

std::string CliUsage() {
    return "usage: pelimar-cli --project PATH --net-dir DIR [--update-name NAME] [--compile-project] [--compile-update]\n"
           "                   [--safe-update]\n"
           "       pelimar-cli --help | --version\n";
}

std::string CliVersion() { return std::string("pelimar-cli ") + PELIMAR_VERSION + "\n"; }

CliCommand ParseCommandLine(const std::vector<std::string>& args) {
    std::optional<std::string> project, netDir, updateName;
    CliCommand command;
    command.action = CliAction::Run;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        std::optional<std::string>* target = option == "--project"       ? &project
                                             : option == "--net-dir"     ? &netDir
                                             : option == "--update-name" ? &updateName
                                                                         : nullptr;
        if (target != nullptr) {
            if (!inlineValue && i + 1 >= args.size()) return UsageError(option + " needs a value");
            if (target->has_value()) return UsageError(option + " is given twice");
            *target = inlineValue ? *inlineValue : args[++i];
            if ((*target)->empty()) return UsageError(option + " is empty");
            continue;
        }
        if (inlineValue) return UsageError(option + " takes no value");
        if (option == "--compile-project") command.request.compileProject = true;
        else if (option == "--compile-update") command.request.compileUpdate = true;
        else if (option == "--safe-update") command.request.safeUpdate = true;
        else if (option == "--help" || option == "-h") command.action = CliAction::Help;
        else if (option == "--version") command.action = CliAction::Version;
        else return UsageError("unknown option " + args[i]);
    }
    if (command.action != CliAction::Run) return command;

    if (!project) return UsageError("--project is missing");
    if (!netDir) return UsageError("--net-dir is missing");
    command.request.project = *project;
    command.request.netDir = *netDir;
    command.request.updateName = updateName.value_or("Update");
    if (const std::size_t bad = FirstRefusedUpdateChar(command.request.updateName); bad != std::string::npos)
        return UsageError("--update-name may not contain " + Describe(command.request.updateName[bad]));
    if (command.request.updateName.size() > kMaxUpdateNameLength)
        return UsageError("--update-name is longer than 31 characters");
    return command;
}

}  // namespace pelimar
