#pragma once
// What the window's "Do It!" button does, and the job it works on. The window and the command
// line both drive a run through this class.

#include <optional>
#include <string>

#include "job_fields.h"
#include "system_services.h"

namespace pelimar {

enum class Box { ProjectName, NetDirEdit, UpdateEdit };

// What the user sees of a run: message boxes, beeps and the focus.
class RunFeedback {
public:
    virtual ~RunFeedback() = default;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    virtual void Beep() = 0;
    virtual void FocusBox(Box box) = 0;
};

// The boxes and check boxes as they stand when a run starts.
struct FormInput {
    std::string projectName;
    std::string netDir;
    std::string updateName;
    bool dprCompile = false;  // "Recompile Project"
    bool updCompile = false;  // "Compile Update Program"
};

enum class RunOutcome { EmptyInput, CreateFailed, ModifyFailed, Done };

class Job {
public:
    explicit Job(SystemServices& system) : system_(system) {}

    const JobFields& Fields() const { return fields_; }

    // The project box's dialog closed with `name` (the chosen file, or the box's name on cancel).
    void ProjectNameAfterDialog(const std::string& name);
    // The network box's dialog closed; `name` becomes the derived network directory.
    void NetDirEditAfterDialog(std::string& name);

    RunOutcome GoButtonClick(const FormInput& input, RunFeedback& feedback);

private:
    // A box whose text is not what the fields were derived from was typed into: follow the box.
    void FollowBoxes(const FormInput& input);

    SystemServices& system_;
    JobFields fields_;
    std::optional<std::string> projectSource_;  // the name the project fields come from
    std::optional<std::string> netSource_;      // the name the network directory was derived from
    std::optional<std::string> netShown_;       // ... and the form a confirmed dialog put in the box
};

// The "Results" text for the two check boxes.
std::string ResultsText(const JobFields& fields, bool dprCompile, bool updCompile);

}  // namespace pelimar
