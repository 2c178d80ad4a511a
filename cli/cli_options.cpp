/*
 * Turns the argument list into one CliCommand: a single pass over the arguments collects values
 * and flags, then later checks settle the action and refuse combinations. A refusal returns at
 * once, so one problem is told per call. The set `given` holds the option names without their
 * "=value" part, and the conflict tables are looked up in it. The order of the checks counts: help
 * and version first, then publishing and rollback, then the wiring actions with their required
 * values.
 */
#include "cli_options.h"

#include <cstdio>
#include <optional>
#include <set>

namespace pelimar {

namespace {

// Leaves `action` at its default, CliAction::UsageError; with another default in CliCommand these
// results would no longer read as errors.
CliCommand UsageError(std::string reason) {
    CliCommand command;
    command.reason = std::move(reason);
    return command;
}

// Shows a printable character between quotes and the rest by number, as a blank or a control byte
// would be hard to see in a message: a blank becomes "code 32". The cast keeps bytes from 128 up
// positive.
std::string Describe(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 33 && code <= 126) return std::string("'") + c + "'";
    char text[32];
    std::snprintf(text, sizeof text, "code %u", code);
    return text;
}

// The options that make no sense with --check and with --remove; the first one given is named.
constexpr const char* kNotWithCheck[] = {"--dry-run", "--remove", "--compile-project", "--compile-update", "--compiler"};
// --check is absent here because the Check branch runs first and refuses --remove from its own
// table.
constexpr const char* kNotWithRemove[] = {"--net-dir", "--safe-update", "--compile-project", "--compile-update", "--compiler"};
// --publish and --rollback take the wiring from the project: a run's own options go with
// neither, and the builds are named for --publish only.
constexpr const char* kNotWithPublishing[] = {"--net-dir",        "--update-name",    "--safe-update", "--compile-project",
                                              "--compile-update", "--compiler",       "--check",       "--remove"};
constexpr const char* kPublishOnly[] = {"--exe", "--update-exe"};
// Looked up only once neither --publish nor --rollback was given.
constexpr const char* kPublishingOnly[] = {"--to", "--exe", "--update-exe"};

// --publish or --rollback with what goes with them, or the usage error.
std::optional<std::string> PublishingConflict(const std::set<std::string>& given, bool publish, bool rollback) {
    // Settled first, because `mode` below looks at `publish` alone.
    if (publish && rollback) return "--rollback makes no sense with --publish";
    const std::string mode = publish ? "--publish" : "--rollback";
    for (const char* other : kNotWithPublishing)
        if (given.count(other) != 0) return std::string(other) + " makes no sense with " + mode;
    if (rollback)
        for (const char* other : kPublishOnly)
            if (given.count(other) != 0) return std::string(other) + " makes no sense with --rollback";
    return std::nullopt;
}

}  // namespace

std::string CliUsage() {
    return "usage: pelimar-cli --project PATH --net-dir DIR [--update-name NAME] [--safe-update] [--dry-run]\n"
           "                   [--compile-project] [--compile-update] [--compiler PROGRAM]\n"
           "       pelimar-cli --check --project PATH --net-dir DIR [--update-name NAME] [--safe-update]\n"
           "       pelimar-cli --remove --project PATH [--update-name NAME] [--dry-run]\n"
           "       pelimar-cli --publish --project PATH [--to DIR] [--exe FILE] [--update-exe FILE] [--dry-run]\n"
           "       pelimar-cli --rollback --project PATH [--to DIR] [--dry-run]\n"
           "       pelimar-cli --help | --version\n";
}

std::string CliVersion() { return std::string("pelimar-cli ") + PELIMAR_VERSION + "\n"; }

CliCommand ParseCommandLine(const std::vector<std::string>& args) {
    std::optional<std::string> project, netDir, updateName, compiler, to, exe, updateExe;
    std::set<std::string> given;
    CliCommand command;
    command.action = CliAction::Run;
    bool help = false, version = false, remove = false, publish = false, rollback = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first "=", so "--to=a=b" gives the option "--to" and the value "a=b". An
        // argument without the leading "--" stays whole.
        if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        std::optional<std::string>* target = option == "--project"       ? &project
                                             : option == "--net-dir"     ? &netDir
                                             : option == "--update-name" ? &updateName
                                             : option == "--compiler"    ? &compiler
                                             : option == "--to"          ? &to
                                             : option == "--exe"         ? &exe
                                             : option == "--update-exe"  ? &updateExe
                                                                         : nullptr;
        if (target != nullptr) {
            // The next argument is taken as the value whatever it looks like: "--to --dry-run"
            // sets `to` to "--dry-run". This bounds check must come before the ++i below, which
            // also makes the loop skip the value.
            if (!inlineValue && i + 1 >= args.size()) return UsageError(option + " needs a value");
            if (target->has_value()) return UsageError(option + " is given twice");
            *target = inlineValue ? *inlineValue : args[++i];
            // Checked after the assignment to cover both spellings, "--to=" and an empty next
            // argument.
            if ((*target)->empty()) return UsageError(option + " is empty");
            given.insert(option);
            continue;
        }
        if (inlineValue) return UsageError(option + " takes no value");
        // --check sets the action here; --remove, --publish and --rollback only raise flags that
        // are resolved after the loop.
        if (option == "--compile-project") command.request.compileProject = true;
        else if (option == "--compile-update") command.request.compileUpdate = true;
        else if (option == "--safe-update") command.request.safeUpdate = true;
        else if (option == "--dry-run") command.dryRun = true;
        else if (option == "--check") command.action = CliAction::Check;
        else if (option == "--remove") remove = true;
        else if (option == "--publish") publish = true;
        else if (option == "--rollback") rollback = true;
        else if (option == "--help" || option == "-h") help = true;
        else if (option == "--version") version = true;
        else return UsageError("unknown option " + args[i]);
        given.insert(option);
    }
    // Reached only when the whole line has parsed, so "--help --bogus" is still a usage error.
    // --help wins over --version.
    if (help || version) {
        command.action = help ? CliAction::Help : CliAction::Version;
        return command;
    }

    if (publish || rollback) {
        if (std::optional<std::string> conflict = PublishingConflict(given, publish, rollback)) return UsageError(*conflict);
        if (!project) return UsageError("--project is missing");
        command.action = publish ? CliAction::Publish : CliAction::Rollback;
        command.publish.project = *project;
        // For a rollback, `exe` and `updateExe` are unset here, since PublishingConflict has
        // refused both options.
        command.publish.to = to;
        command.publish.exe = exe;
        command.publish.updateExe = updateExe;
        return command;
    }
    // The string_view in the message makes the comparison one of text; two plain char pointers
    // would be compared by address.
    for (const char* option : kPublishingOnly)
        if (given.count(option) != 0)
            return UsageError(std::string(option) + (std::string_view(option) == "--to" ? " needs --publish or --rollback" : " needs --publish"));

    if (command.action == CliAction::Check) {
        for (const char* other : kNotWithCheck)
            if (given.count(other) != 0) return UsageError(std::string(other) + " makes no sense with --check");
    } else if (remove) {
        command.action = CliAction::Remove;
        for (const char* other : kNotWithRemove)
            if (given.count(other) != 0) return UsageError(std::string(other) + " makes no sense with --remove");
    } else if (compiler && !command.request.compileProject && !command.request.compileUpdate) {
        // Check and Remove refuse --compiler through their tables, so this rule concerns a wiring
        // run.
        return UsageError("--compiler needs --compile-project or --compile-update");
    }

    if (!project) return UsageError("--project is missing");
    // Remove has refused --net-dir, so its netDir becomes the empty string below.
    if (!netDir && command.action != CliAction::Remove) return UsageError("--net-dir is missing");
    command.request.project = *project;
    command.request.netDir = netDir.value_or("");
    command.request.updateName = updateName.value_or("Update");
    // Assigned only when given, so that the request otherwise keeps the compiler it was
    // constructed with.
    if (compiler) command.request.compiler = *compiler;
    if (const std::size_t bad = FirstRefusedUpdateChar(command.request.updateName); bad != std::string::npos)
        return UsageError("--update-name may not contain " + Describe(command.request.updateName[bad]));
    // Comes after the character check, so each byte is one accepted ASCII character and the size
    // counts characters: 31 pass, 32 are refused.
    if (command.request.updateName.size() > kMaxUpdateNameLength)
        return UsageError("--update-name is longer than " + std::to_string(kMaxUpdateNameLength) + " characters");
    return command;
}

}  // namespace pelimar
