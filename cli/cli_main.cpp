// pelimar-cli: one run of the window's job, for scripts and build machines.

#include <cstdio>

#include "cli_help.h"
#include "cli_options.h"
#include "native_system.h"

namespace {

void Say(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
}

void Note(const std::string& line) { Say(stderr, "pelimar-cli: " + line); }

int UsageError(const std::string& reason) {
    Note(reason);
    std::fputs(pelimar::CliUsage().c_str(), stderr);
    return 2;
}

// The message box's CR is a line break on a terminal.
std::string AsLines(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

// Results go to standard output; errors, their reasons and notes to standard error.
int Present(const pelimar::RunResult& result) {
    for (const std::string& note : result.notes) Note(note);
    switch (result.outcome) {
        case pelimar::RunOutcome::Done:
            Say(stdout, AsLines(result.text));
            return 0;
        case pelimar::RunOutcome::EmptyInput:
            Note(result.focus == pelimar::InputBox::NetDir ? "--net-dir names no directory"
                                                           : "--project names no project file");
            return 2;
        case pelimar::RunOutcome::CreateFailed:
        case pelimar::RunOutcome::ModifyFailed:
            break;
    }
    Say(stderr, AsLines(result.text));
    if (!result.reason.empty()) Say(stderr, result.reason);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const pelimar::CliCommand command = pelimar::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case pelimar::CliAction::Help:
            std::fputs(pelimar::CliHelp().c_str(), stdout);
            return 0;
        case pelimar::CliAction::Version:
            std::fputs(pelimar::CliVersion().c_str(), stdout);
            return 0;
        case pelimar::CliAction::UsageError:
            return UsageError(command.reason);
        case pelimar::CliAction::Run:
            break;
    }
    pelimar::NativeSystem system;
    pelimar::Job job(system);
    // The generated programs look there from the users' Windows machines; a directory only this
    // machine knows would be written into them in vain. The run then keeps this derivation.
    const std::string netDir = job.NetDirChosen(command.request.netDir);
    if (!pelimar::IsWindowsPath(netDir))
        return UsageError("--net-dir " + netDir + " is not on a network share: Windows machines cannot reach it");
    pelimar::RunRequest request = command.request;
#if !defined(_WIN32)
    request.asciiNamesOnlyInAnsiSource = true;  // the Windows code page of the users' machines is unknown here
#endif
    return Present(job.Run(request));
}
