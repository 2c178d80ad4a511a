#pragma once
// A run: check the inputs, complete the job fields, write the update program, rewrite the
// project, and say what happened. The window and the command line both drive runs through Job
// and present the RunResult each in its own way.

#include <optional>
#include <string>
#include <vector>

#include "compile_step.h"
#include "job_fields.h"
#include "system_services.h"

namespace pelimar {

// The three inputs a run needs, in the order they are checked.
enum class InputBox { Project, NetDir, UpdateName };

// The inputs as they stand when a run starts.
struct RunRequest {
    std::string project;     // the project file's name, as typed or chosen
    std::string netDir;      // the network directory, as typed or chosen
    std::string updateName;  // the update program's name
    bool compileProject = false;
    bool compileUpdate = false;
    bool safeUpdate = false;  // write the safe update program instead of the default one
    std::string compiler = std::string(kDefaultCompiler);  // what the compile options start
    CompilerWait compilerWait = CompilerWait::None;  // whether each compile is run to its end
    // Where the Windows code page is unknown (Linux): a non-ASCII value cannot be written into
    // a source without a UTF-8 byte-order mark, so such a project is refused.
    bool asciiNamesOnlyInAnsiSource = false;
};

enum class RunOutcome { EmptyInput, CreateFailed, ModifyFailed, Done };

// The two compile choices, each starting the compiler on one source.
enum class CompileChoice { Project, UpdateProgram };

struct RunResult {
    RunOutcome outcome = RunOutcome::Done;
    std::optional<InputBox> focus;   // EmptyInput: the box that needs filling in, after a beep
    std::string text;                // the message shown to the developer ("Done!…", "Could not …")
    std::string caption;             // "Results" or "Error"
    std::string reason;              // a failed step: why, in one line
    std::vector<std::string> notes;  // what went wrong without failing the run (a compiler not started)
    std::vector<CompileChoice> notStarted;  // the choice each note is about, in the order of `notes`
    // The update program's resource file was kept and asks for no asInvoker: why the update
    // program may not start, and what to do (update_manifest.h).
    std::string resourceNote;
    // Compilers run to their end: one line for each that could not be started or failed, naming
    // its source, in the order they ran.
    std::vector<std::string> compileFailures;
};

enum class RemoveOutcome { EmptyInput, Removed, NothingInserted, Failed };

struct RemoveResult {
    RemoveOutcome outcome = RemoveOutcome::Removed;
    std::optional<InputBox> focus;      // EmptyInput: the project box, after a beep
    std::string text;                   // "Removed from Sales.dpr", "… holds no lines inserted by Pelimar", "Could not modify …"
    std::string caption;                // "Results" or "Error"
    std::string reason;                 // Failed: why, in one line
    std::vector<std::string> leftFiles; // the update program's files beside the project, which stay
};

class Job {
public:
    explicit Job(SystemServices& system) : system_(system) {}

    const JobFields& Fields() const { return fields_; }

    // A project file was chosen (or a choice cancelled with `name` still in the box, or typed):
    // the project fields follow `name`, made absolute.
    void ProjectChosen(const std::string& name);
    // A network directory was chosen; the answer is its derived form, which the box shows.
    std::string NetDirChosen(const std::string& name);

    RunResult Run(const RunRequest& request);

    // Takes an earlier insertion out of the project named in `request.project`; the update
    // program's files (named by `request.updateName`) stay where they are.
    RemoveResult Remove(const RunRequest& request);

private:
    // An input whose text is not what the fields were derived from was typed in: follow it.
    void FollowInputs(const RunRequest& request);
    // The project fields name a file that may be a project: a directory and a file name, not a folder.
    bool NamesProjectFile();

    SystemServices& system_;
    JobFields fields_;
    std::optional<std::string> projectSource_;  // the name the project fields come from
    std::optional<std::string> netSource_;      // the name the network directory was derived from
    std::optional<std::string> netShown_;       // ... and the form a confirmed dialog put in the box
};

}  // namespace pelimar
