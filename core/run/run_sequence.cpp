#include "run_sequence.h"

#include "network_derivation.h"
#include "pascal_text.h"
#include "project_rewriter.h"
#include "update_name.h"
#include "update_program.h"

namespace pelimar {

namespace {

RunResult NeedsInput(InputBox box) {
    RunResult result;
    result.outcome = RunOutcome::EmptyInput;
    result.focus = box;
    return result;
}

// `result` holds what the compilers did so far.
RunResult StepFailed(RunResult result, RunOutcome outcome, std::string text, StepResult step) {
    result.outcome = outcome;
    result.text = std::move(text);
    result.caption = "Error";
    result.reason = std::move(step.reason);
    return result;
}

// The "Results" text for the two compile choices.
std::string ResultsText(const JobFields& fields, bool compileProject, bool compileUpdate) {
    if (compileProject && compileUpdate) return "Done!           ";
    if (compileProject) return "Done!\rPlease compile " + fields.UpdateName + ".dpr";
    if (compileUpdate) return "Done!\rPlease recompile " + fields.ProjectFile;
    return "Done!\rPlease compile " + fields.UpdateName + ".dpr and recompile " + fields.ProjectFile;
}

}  // namespace

void Job::ProjectChosen(const std::string& name) {
    // A confirmed dialog's name is absolute already; a cancelled one is what the box held,
    // which may have been typed relative.
    DeriveProject(fields_, system_.FullPath(name), system_.Paths());
    projectSource_ = name;
}

std::string Job::NetDirChosen(const std::string& name) {
    netSource_ = name;
    fields_.NetDir = DeriveNetDir(name, system_);
    netShown_ = fields_.NetDir;
    return fields_.NetDir;
}

void Job::FollowInputs(const RunRequest& request) {
    const std::string project = WithoutSurroundingQuotes(request.project);
    if (project != projectSource_) ProjectChosen(project);
    if (request.netDir != netSource_ && request.netDir != netShown_) NetDirChosen(request.netDir);
}

RunResult Job::Run(const RunRequest& request) {
    const std::pair<const std::string*, InputBox> required[] = {
        {&request.project, InputBox::Project},
        {&request.netDir, InputBox::NetDir},
        {&request.updateName, InputBox::UpdateName},
    };
    for (const auto& [text, box] : required)
        if (text->empty()) return NeedsInput(box);

    FollowInputs(request);
    if (!NamesProjectFile()) return NeedsInput(InputBox::Project);
    if (fields_.NetDir.empty()) return NeedsInput(InputBox::NetDir);
    EnsureTrailing(fields_.NetDir, '\\');
    fields_.UpdateName = request.updateName;

    RunResult result;
    const auto noteCompiler = [&](const StepResult& step, CompileChoice choice) {
        if (request.compilerWait == CompilerWait::ToItsEnd) {
            const std::string source = choice == CompileChoice::Project ? fields_.ProjectFile : fields_.UpdateName + ".dpr";
            if (!step.compilerError.empty())
                result.compileFailures.push_back(request.compiler + " on " + source + " could not be started: " + step.compilerError);
            if (!step.compilerFailure.empty())
                result.compileFailures.push_back(request.compiler + " on " + source + " " + step.compilerFailure);
            return;
        }
        if (step.compilerError.empty()) return;
        result.notes.push_back(request.compiler + " could not be started: " + step.compilerError);
        result.notStarted.push_back(choice);
    };

    // A name that cannot name a program is refused before anything is read or written.
    if (std::optional<std::string> problem = UpdateNameProblem(fields_.UpdateName))
        return StepFailed(std::move(result), RunOutcome::CreateFailed, "Could not create " + fields_.UpdateName,
                          StepResult::Failed(std::move(*problem)));

    // The project is read and checked first: a source that cannot be rewritten safely leaves
    // every file as it was, the update program included. One that cannot be read at all is
    // reported after the update step, whose failure (a missing folder, say) comes first.
    PreparedProject prepared = PrepareProject(fields_, system_, request.asciiNamesOnlyInAnsiSource,
                                              request.safeUpdate ? CheckKind::Safe : CheckKind::Default);
    if (prepared.state == PreparedProject::State::Refused)
        return StepFailed(std::move(result), RunOutcome::ModifyFailed, "Could not modify " + fields_.ProjectFile,
                          StepResult::Failed(prepared.reason));

    const UpdateProgramKind kind = request.safeUpdate ? UpdateProgramKind::Safe : UpdateProgramKind::Default;
    const UnitNames units = prepared.scopedUnits ? UnitNames::Scoped : UnitNames::Plain;
    // A UTF-8 project gets a UTF-8 update program, which names the same non-ASCII paths.
    const bool utf8 = prepared.state == PreparedProject::State::Ready && prepared.Source().starts_with(kUtf8Bom);
    StepResult update = CreateUpdateProgram(fields_, request.compileUpdate, system_, kind, units, request.compiler,
                                            utf8 ? SourceText::Utf8 : SourceText::Ansi, request.compilerWait);
    noteCompiler(update, CompileChoice::UpdateProgram);
    result.resourceNote = std::move(update.note);
    if (!update.ok)
        return StepFailed(std::move(result), RunOutcome::CreateFailed, "Could not create " + fields_.UpdateName, std::move(update));

    // A failed update compile does not stop the project step: the two sources compile apart.
    StepResult project = WriteProject(prepared, fields_, request.compileProject, system_, request.compiler, request.compilerWait);
    noteCompiler(project, CompileChoice::Project);
    if (!project.ok)
        return StepFailed(std::move(result), RunOutcome::ModifyFailed, "Could not modify " + fields_.ProjectFile,
                          std::move(project));

    result.text = ResultsText(fields_, request.compileProject, request.compileUpdate);
    result.caption = "Results";
    return result;
}

bool Job::NamesProjectFile() {
    // A name that yields no directory would put the files at the root of the drive; one that
    // yields no file name (a folder) has no project to modify.
    if (fields_.ProjectDir.empty() || fields_.ProjectFile.empty()) return false;
    EnsureTrailing(fields_.ProjectDir, system_.Paths().separator);
    // A folder named without a trailing separator still yields a file name, but no project.
    return !system_.IsFolder(fields_.ProjectDir + fields_.ProjectFile);
}

RemoveResult Job::Remove(const RunRequest& request) {
    RemoveResult result;
    const std::string project = WithoutSurroundingQuotes(request.project);
    if (!project.empty() && project != projectSource_) ProjectChosen(project);
    if (project.empty() || !NamesProjectFile()) {
        result.outcome = RemoveOutcome::EmptyInput;
        result.focus = InputBox::Project;
        return result;
    }
    const std::string path = fields_.ProjectDir + fields_.ProjectFile;
    const auto failed = [&](std::string why) {
        result.outcome = RemoveOutcome::Failed;
        result.text = "Could not modify " + fields_.ProjectFile;
        result.caption = "Error";
        result.reason = std::move(why);
        return result;
    };
    std::string error;
    const std::unique_ptr<const FileBytes> bytes = system_.ReadWholeFileBytes(path, error);
    if (!bytes) return failed(fields_.ProjectFile + ": " + error);
    const std::optional<std::vector<std::string_view>> kept = WithoutInsertion(bytes->View());
    result.caption = "Results";
    if (!kept) {
        result.outcome = RemoveOutcome::NothingInserted;
        result.text = fields_.ProjectFile + " holds no lines inserted by Pelimar";
        return result;
    }
    if (!system_.WritePiecesAtomically(path, *kept, error)) return failed(fields_.ProjectFile + ": " + error);
    result.outcome = RemoveOutcome::Removed;
    result.text = "Removed from " + fields_.ProjectFile;
    if (!request.updateName.empty()) {
        JobFields update = fields_;
        update.UpdateName = request.updateName;
        for (const std::string& file : {UpdateProgramPath(update), UpdateResourcePath(update)})
            if (system_.PathExists(file)) result.leftFiles.push_back(file);
    }
    return result;
}

}  // namespace pelimar
