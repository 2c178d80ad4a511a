// pelimar-cli: one run of the window's job, for scripts and build machines.

#include <cstdio>

#include "cli_dry_run.h"
#include "cli_help.h"
#include "cli_options.h"
#include "cli_publish.h"
#include "native_system.h"
#include "publishing.h"
#include "recording_publish_files.h"
#include "recording_system.h"
#include "safe_choice.h"
#include "update_program.h"
#include "wiring_check.h"

namespace {

using pelimar::CliCommand;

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

int EmptyInput(std::optional<pelimar::InputBox> focus) {
    Note(focus == pelimar::InputBox::NetDir ? "--net-dir names no directory" : "--project names no project file");
    return 2;
}

// What failed on one line of standard error, why on the next.
int Failed(const std::string& what, const std::string& why) {
    Say(stderr, AsLines(what));
    if (!why.empty()) Say(stderr, why);
    return 1;
}

// Results go to standard output (`done`, or the "Results" text when that is empty); errors,
// their reasons and notes to standard error, and last a line for each compile that failed,
// which makes the exit status 1.
int Present(const pelimar::RunResult& result, const std::string& done = "") {
    if (!result.resourceNote.empty()) Note(result.resourceNote);
    for (const std::string& note : result.notes) Note(note);
    int status = 1;
    switch (result.outcome) {
        case pelimar::RunOutcome::Done:
            std::fputs(done.empty() ? (AsLines(result.text) + "\n").c_str() : done.c_str(), stdout);
            status = 0;
            break;
        case pelimar::RunOutcome::EmptyInput:
            return EmptyInput(result.focus);
        case pelimar::RunOutcome::CreateFailed:
        case pelimar::RunOutcome::ModifyFailed:
            Failed(result.text, result.reason);
            break;
    }
    for (const std::string& failure : result.compileFailures) Note(failure);
    return result.compileFailures.empty() ? status : 1;
}

// The job fields a run with `request` completes, without running it.
pelimar::JobFields FieldsOf(const pelimar::RunRequest& request, pelimar::SystemServices& system) {
    pelimar::Job probe(system);
    probe.ProjectChosen(pelimar::WithoutSurroundingQuotes(request.project));
    pelimar::JobFields fields = probe.Fields();
    pelimar::EnsureTrailing(fields.ProjectDir, system.Paths().separator);
    fields.NetDir = request.netDir;
    pelimar::EnsureTrailing(fields.NetDir, '\\');
    fields.UpdateName = request.updateName;
    return fields;
}

// The next --publish would refuse to replace the update program on the share: said now, while
// the exit status stays what the run or check gives, so that a release script goes on.
void NoteAnotherProgramsUpdate(const pelimar::JobFields& fields, pelimar::SystemServices& system) {
    pelimar::NativePublishFiles share;
    if (const std::optional<std::string> note = pelimar::SharedUpdateProgramNote(fields, system, share)) Note(*note);
}

// A dry run goes through the recorder: it reads the real files and keeps what it would write.
int Run(const CliCommand& command, pelimar::SystemServices& system) {
    pelimar::RecordingSystem recorder(system, pelimar::ReadOnlyRefusal);
    pelimar::Job job(command.dryRun ? static_cast<pelimar::SystemServices&>(recorder) : system);
    // The generated programs look there from the users' Windows machines; a directory only this
    // machine knows would be written into them in vain. The run then keeps this derivation.
    const std::string netDir = job.NetDirChosen(command.request.netDir);
    if (!pelimar::IsWindowsPath(netDir))
        return UsageError("--net-dir " + netDir + " is not on a network share: Windows machines cannot reach it");
    pelimar::RunRequest request = command.request;
    // A build script learns from the exit status whether the compiles succeeded.
    request.compilerWait = pelimar::CompilerWait::ToItsEnd;
#if !defined(_WIN32)
    request.asciiNamesOnlyInAnsiSource = true;  // the Windows code page of the users' machines is unknown here
#endif
    const pelimar::JobFields fields = FieldsOf(request, system);
    if (command.action == pelimar::CliAction::Check) {
        const pelimar::WiringCheck check = pelimar::CheckWiring(request, system);
        if (!check.note.empty()) Note(check.note);
        switch (check.outcome) {
            case pelimar::WiringOutcome::Wired:
                NoteAnotherProgramsUpdate(fields, system);
                Say(stdout, "wired");
                return 0;
            case pelimar::WiringOutcome::EmptyInput:
                return EmptyInput(check.focus);
            case pelimar::WiringOutcome::NotWired:
                NoteAnotherProgramsUpdate(fields, system);
                Say(stderr, "not wired: " + check.text);
                for (const std::string& line : check.detail) Say(stderr, line);
                return 1;
            case pelimar::WiringOutcome::Failed:
                break;
        }
        return Failed(check.text, check.reason);
    }
    // Read before the run writes it: a safe update program that a run without --safe-update replaces.
    std::string ignored;
    const std::optional<std::string> updateSource = system.ReadWholeFile(pelimar::UpdateProgramPath(fields), ignored);
    const bool replacesSafe = !request.safeUpdate && updateSource && pelimar::IsSafeUpdateProgram(*updateSource);
    const pelimar::RunResult result = job.Run(request);
    if (result.outcome == pelimar::RunOutcome::Done) {
        if (replacesSafe)
            Note(fields.UpdateName + ".dpr was the safe update program; this run " + (command.dryRun ? "would write" : "wrote") +
                 " the default one in its place (--safe-update keeps the safe one)");
        NoteAnotherProgramsUpdate(fields, system);
    }
    if (!command.dryRun) return Present(result);
    const pelimar::JobFields& ran = job.Fields();
    return Present(result, pelimar::DryRunReport(recorder, ran.ProjectDir + ran.ProjectFile, ran.ProjectDir,
                                                  {pelimar::UpdateResourcePath(ran)}));
}

int Remove(const CliCommand& command, pelimar::SystemServices& system) {
    pelimar::RecordingSystem recorder(system, pelimar::ReadOnlyRefusal);
    pelimar::Job job(command.dryRun ? static_cast<pelimar::SystemServices&>(recorder) : system);
    const pelimar::RemoveResult result = job.Remove(command.request);
    switch (result.outcome) {
        case pelimar::RemoveOutcome::EmptyInput:
            return EmptyInput(result.focus);
        case pelimar::RemoveOutcome::Failed:
            return Failed(result.text, result.reason);
        case pelimar::RemoveOutcome::NothingInserted:
            Say(stdout, result.text);
            return 0;
        case pelimar::RemoveOutcome::Removed:
            break;
    }
    const pelimar::JobFields& fields = job.Fields();
    if (command.dryRun) std::fputs(pelimar::DryRunReport(recorder, fields.ProjectDir + fields.ProjectFile, fields.ProjectDir).c_str(), stdout);
    else Say(stdout, result.text);
    if (!result.leftFiles.empty()) {
        Say(stdout, command.dryRun ? "The update program's files would stay where they are:" : "The update program's files stay where they are:");
        for (const std::string& file : result.leftFiles) Say(stdout, "  " + file);
    }
    return 0;
}

// A dry run goes through the recorder: it reads the real share and keeps what it would change.
int Publish(const CliCommand& command, pelimar::SystemServices& system) {
    pelimar::NativePublishFiles share;
    pelimar::RecordingPublishFiles recorder(share);
    pelimar::PublishFiles& files = command.dryRun ? static_cast<pelimar::PublishFiles&>(recorder) : share;
    pelimar::PublishRequest request = command.publish;
#if !defined(_WIN32)
    request.asciiNamesOnlyInAnsiSource = true;  // as for a run: the project is checked as a run would wire it here
#endif
    const bool rollback = command.action == pelimar::CliAction::Rollback;
    const pelimar::PublishResult result =
        rollback ? pelimar::Rollback(request, system, files) : pelimar::Publish(request, system, files);
    const pelimar::PublishReport report = pelimar::PublishReportFor(result, rollback, command.dryRun ? &recorder : nullptr);
    std::fputs(report.out.c_str(), stdout);
    std::fputs(report.err.c_str(), stderr);
    return report.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const CliCommand command = pelimar::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
        case pelimar::CliAction::Check:
        case pelimar::CliAction::Remove:
        case pelimar::CliAction::Publish:
        case pelimar::CliAction::Rollback:
            break;
    }
    pelimar::NativeSystem system;
    if (command.action == pelimar::CliAction::Publish || command.action == pelimar::CliAction::Rollback)
        return Publish(command, system);
    return command.action == pelimar::CliAction::Remove ? Remove(command, system) : Run(command, system);
}
