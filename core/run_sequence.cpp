/*
 * Carries one job from the box texts to the files on disk. The fields live in the Job between
 * calls, beside the texts they came from, so a run derives again only what was changed since the
 * last dialog or run. A run checks the boxes, brings the fields up to date, writes the update
 * program and then rewrites the project, stopping at the first step that fails.
 */
#include "run_sequence.h"

#include "project_rewriter.h"
#include "update_program.h"

namespace pelimar {

void Job::ProjectNameAfterDialog(const std::string& name) {
    DeriveProject(fields_, name, system_.Paths());
    projectSource_ = name;
}

void Job::NetDirEditAfterDialog(std::string& name) {
    netSource_ = name;
    name = DeriveNetDir(name, system_);
    fields_.NetDir = name;
    netShown_ = name;
}

void Job::FollowBoxes(const FormInput& input) {
    const std::string project = WithoutSurroundingQuotes(input.projectName);
    // Before the first derivation projectSource_ holds nothing, which differs from any text, so a
    // first run without a dialog still derives the fields.
    if (project != projectSource_) {
        // Typed by hand, the name may be relative; a dialog's never is.
        DeriveProject(fields_, system_.FullPath(project), system_.Paths());
        projectSource_ = project;
    }
    // After a dialog the box may hold the derived directory instead of the name chosen. Either
    // text means nothing was typed; without the second test the derived directory would itself be
    // derived from again.
    if (input.netDir != netSource_ && input.netDir != netShown_) {
        std::string name = input.netDir;
        NetDirEditAfterDialog(name);
    }
}

RunOutcome Job::GoButtonClick(const FormInput& input, RunFeedback& feedback) {
    const std::pair<const std::string*, Box> required[] = {
        {&input.projectName, Box::ProjectName},
        {&input.netDir, Box::NetDirEdit},
        {&input.updateName, Box::UpdateEdit},
    };
    for (const auto& [text, box] : required) {
        if (text->empty()) {
            feedback.Beep();
            feedback.FocusBox(box);
            return RunOutcome::EmptyInput;
        }
    }

    FollowBoxes(input);
    // A name that yields no directory at all would put the files at the root of the drive.
    const std::pair<bool, Box> underived[] = {{fields_.ProjectDir.empty(), Box::ProjectName}, {fields_.NetDir.empty(), Box::NetDirEdit}};
    for (const auto& [empty, box] : underived) {
        if (empty) {
            feedback.Beep();
            feedback.FocusBox(box);
            return RunOutcome::EmptyInput;
        }
    }
    // Only after the empty test, which a lone separator would pass. The steps below join directory
    // and file name as they stand.
    EnsureTrailing(fields_.ProjectDir, system_.Paths().separator);
    EnsureTrailing(fields_.NetDir, '\\');
    fields_.UpdateName = input.updateName;

    // The update program comes first: if it fails, the project is still untouched. If the project
    // fails afterwards, the new update program stays.
    if (!CreateUpdateProgram(fields_, input.updCompile, system_)) {
        feedback.ShowMessage("Could not create " + fields_.UpdateName, "Error");
        return RunOutcome::CreateFailed;
    }
    if (!ModifyProject(fields_, input.dprCompile, system_)) {
        feedback.ShowMessage("Could not modify " + fields_.ProjectFile, "Error");
        return RunOutcome::ModifyFailed;
    }
    feedback.ShowMessage(ResultsText(fields_, input.dprCompile, input.updCompile), "Results");
    return RunOutcome::Done;
}

std::string ResultsText(const JobFields& fields, bool dprCompile, bool updCompile) {
    if (dprCompile && updCompile) return "Done!           ";
    if (dprCompile) return "Done!\rPlease compile " + fields.UpdateName + ".dpr";
    if (updCompile) return "Done!\rPlease recompile " + fields.ProjectFile;
    return "Done!\rPlease compile " + fields.UpdateName + ".dpr and recompile " + fields.ProjectFile;
}

}  // namespace pelimar
