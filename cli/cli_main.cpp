// pelimar-cli: one run of the window's job, for scripts and build machines.

#include <cstdio>
#include <iostream>

#include "cli_options.h"
#include "native_system.h"

namespace {

// Results go to standard output, errors to standard error; the message box's CR is a line break.
class ConsoleFeedback final : public pelimar::RunFeedback {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override {
        std::string lines = text;
        for (char& c : lines)
            if (c == '\r') c = '\n';
        (caption == "Results" ? std::cout : std::cerr) << lines << '\n';
    }
    void Beep() override {}
    void FocusBox(pelimar::Box) override {}
};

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
    ConsoleFeedback feedback;
    switch (job.GoButtonClick(command.input, feedback)) {
        case pelimar::RunOutcome::Done:
            return 0;
        case pelimar::RunOutcome::EmptyInput:
            return 2;
        default:
            return 1;
    }
}
