#pragma once
// What one generation step reports back to the run.

#include <string>

namespace pelimar {

struct StepResult {
    bool ok = false;
    std::string reason;                // a failed step: why, in one line
    std::string compilerError;         // the compiler was asked for and could not be started: why
    std::string note;                  // the step succeeded, but leaves something the developer must see to, in one line
    std::string compilerFailure = {};  // the compiler ran to its end and failed: how it ended

    explicit operator bool() const { return ok; }
    static StepResult Failed(std::string why) { return {false, std::move(why), {}, {}}; }
};

}  // namespace pelimar
