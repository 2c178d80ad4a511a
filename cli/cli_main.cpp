// pelimar-cli: one run of the window's job, for scripts and build machines.

#include <iostream>

#include "cli_options.h"
#include "native_system.h"

namespace {

// The message box's CR is a line break on a terminal.
std::string AsLines(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

// Results go to standard output; errors, their reasons and notes to standard error.
int Present(const pelimar::RunResult& result) {
    for (const std::string& note : result.notes) std::cerr << "pelimar-cli: " << note << '\n';
    switch (result.outcome) {
        case pelimar::RunOutcome::Done:
            std::cout << AsLines(result.text) << '\n';
            return 0;
        case pelimar::RunOutcome::EmptyInput:
            std::cerr << "pelimar-cli: "
                      << (result.focus == pelimar::InputBox::NetDir ? "--net-dir names no directory"
                                                                    : "--project names no project file")
                      << '\n';
            return 2;
        case pelimar::RunOutcome::CreateFailed:
        case pelimar::RunOutcome::ModifyFailed:
            break;
    }
    std::cerr << AsLines(result.text) << '\n';
    if (!result.reason.empty()) std::cerr << result.reason << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const pelimar::CliCommand command = pelimar::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case pelimar::CliAction::Help:
            std::cout << pelimar::CliUsage();
            return 0;
        case pelimar::CliAction::Version:
            std::cout << pelimar::CliVersion();
            return 0;
        case pelimar::CliAction::UsageError:
            std::cerr << "pelimar-cli: " << command.reason << '\n' << pelimar::CliUsage();
            return 2;
        case pelimar::CliAction::Run:
            break;
    }
    pelimar::NativeSystem system;
    pelimar::Job job(system);
    return Present(job.Run(command.request));
}
