/*
 * Tells whether a project on disk already holds what a run would write now. CheckWiring does the
 * run on a recorder with compiling switched off, and Compared sets the recorded texts against the
 * real files: the project, then the update program, then the resource file, stopping at the first
 * finding. The helpers that read a source also tell, from its text alone, where a project is wired
 * to and which kind of check or update program it is.
 */
#include "wiring_check.h"

#include "pascal_text.h"
#include "project_rewriter.h"
#include "recording_system.h"
#include "safe_check.h"
#include "update_program.h"

namespace pelimar {

namespace {

constexpr std::string_view kHeaderEnd = " *)";

// Tests the two ends alone, so two headers count as the same line whatever stands between them.
bool IsHeader(std::string_view line) { return line.starts_with(kHeaderStart) && line.ends_with(kHeaderEnd); }

// Two project lines that differ at most in the header's time stamp.
bool SameProjectLine(std::string_view a, std::string_view b) { return a == b || (IsHeader(a) && IsHeader(b)); }

// Two update program lines that differ at most in the first line's time stamp.
bool SameUpdateLine(std::string_view a, std::string_view b) { return a == b || (IsWrittenByPelimar(a) && IsWrittenByPelimar(b)); }

WiringCheck NotWired(std::string text) {
    WiringCheck check;
    check.outcome = WiringOutcome::NotWired;
    check.text = std::move(text);
    return check;
}

std::string Shown(const std::vector<std::string_view>& lines, std::size_t at) {
    return at < lines.size() ? std::string(lines[at]) : std::string("(the end of the file)");
}

// The first line where `found` is not `expected`: "line N of NAME …" and the two lines.
std::optional<WiringCheck> FirstDifference(const std::string& name, std::string_view found, std::string_view expected,
                                           bool (*same)(std::string_view, std::string_view)) {
    // Without it, Delphi reads a UTF-8 text in the ANSI code page: a difference no line shows.
    const bool marked = expected.starts_with(kUtf8Bom);
    // A mark too many counts as a difference just as a missing one does; past this test both texts
    // have it or neither has.
    if (found.starts_with(kUtf8Bom) != marked)
        return NotWired(name + (marked ? " has no UTF-8 byte-order mark, which a run would write"
                                       : " begins with a UTF-8 byte-order mark, which a run would not write"));
    if (marked) {
        found.remove_prefix(kUtf8Bom.size());
        expected.remove_prefix(kUtf8Bom.size());
    }
    const std::vector<std::string_view> is = SplitLines(found);
    const std::vector<std::string_view> shouldBe = SplitLines(expected);
    std::size_t at = 0;
    while (at < is.size() && at < shouldBe.size() && same(is[at], shouldBe[at])) ++at;
    if (at == is.size() && at == shouldBe.size()) return std::nullopt;
    WiringCheck check;
    check.outcome = WiringOutcome::NotWired;
    check.text = "line " + std::to_string(at + 1) + " of " + name + " is not what a run would write";
    check.detail = {"  found:    " + Shown(is, at), "  expected: " + Shown(shouldBe, at)};
    return check;
}

// A Pascal string literal's text with its doubled apostrophes single again.
std::string Unquoted(std::string_view literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        text += literal[i];
        // Skips the second apostrophe of a pair, so four in a row give two.
        if (literal[i] == '\'' && i + 1 < literal.size() && literal[i + 1] == '\'') ++i;
    }
    return text;
}

// The literal between `head` and `tail` on the first inserted line that has them.
std::optional<std::string> InsertedLiteral(const std::vector<std::string_view>& lines, std::string_view head,
                                           std::string_view tail) {
    // The size test keeps `head` and `tail` from overlapping on a short line, where the length
    // given to substr would wrap around.
    for (std::string_view line : lines)
        if (line.starts_with(head) && line.ends_with(tail) && line.size() >= head.size() + tail.size())
            return Unquoted(line.substr(head.size(), line.size() - head.size() - tail.size()));
    return std::nullopt;
}

// The network directory, program and update name an insertion was made for, read from its check.
struct WiredValues {
    std::optional<std::string> netDir;
    std::optional<std::string> exeName;
    std::optional<std::string> updateName;
};

WiredValues WiredFor(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    WiredValues values;
    // The default check compares file ages, the safe one looks the file up with
    // PelimarFindFirstFileW; in both, the literal is the program's path in the network directory.
    std::optional<std::string> exe = InsertedLiteral(lines, "{*}  IF FileAge('", "') > FileAge(ParamStr(0)) THEN");
    if (!exe) exe = InsertedLiteral(lines, "{*}  PelimarCheck.Look := PelimarFindFirstFileW('", "',PelimarCheck.Found);");
    if (exe) {
        const std::size_t cut = exe->find_last_of('\\');
        values.netDir = cut == std::string::npos ? *exe : exe->substr(0, cut + 1);
        values.exeName = cut == std::string::npos ? std::string() : exe->substr(cut + 1);
    }
    values.updateName = InsertedLiteral(lines, "{*}          Fn := ExtractFilePath(ParamStr(0))+'", ".exe';");
    if (!values.updateName)
        values.updateName = InsertedLiteral(lines, "{*}              PelimarCheck.Update := ExtractFilePath(ParamStr(0))+'", ".exe';");
    return values;
}

// For a file that could not be read or planned: Failed leaves open whether the project is wired,
// while NotWired is a finding.
WiringCheck CouldNotCheck(const std::string& name, std::string reason) {
    WiringCheck check;
    check.outcome = WiringOutcome::Failed;
    check.text = "Could not check " + name;
    check.reason = std::move(reason);
    return check;
}

std::optional<WiringCheck> ProjectDifference(const JobFields& fields, std::string_view found, std::string_view expected) {
    const std::string& name = fields.ProjectFile;
    if (!WithoutInsertion(found)) return NotWired(name + " holds no lines inserted by Pelimar");
    std::optional<WiringCheck> difference = FirstDifference(name, found, expected, SameProjectLine);
    if (!difference) return std::nullopt;
    // The texts differ, so a cause that can be named is looked for first: another directory,
    // another update program or the other kind of check. A value that cannot be read on either
    // side is passed over, and with no such cause the plain line difference is returned.
    const WiredValues is = WiredFor(found);
    const WiredValues shouldBe = WiredFor(expected);
    if (is.netDir && shouldBe.netDir && *is.netDir != *shouldBe.netDir)
        return NotWired(name + " is wired for the network directory " + *is.netDir + ", not " + *shouldBe.netDir);
    if (is.updateName && shouldBe.updateName && *is.updateName != *shouldBe.updateName)
        return NotWired(name + " is wired for the update program " + *is.updateName + ", not " + *shouldBe.updateName);
    if (const bool safe = HoldsSafeCheck(found); safe != HoldsSafeCheck(expected))
        return NotWired(name + (safe ? " holds the safe check; a run without the safe update inserts the default one"
                                     : " holds the default check; a run with the safe update inserts the safe one"));
    return difference;
}

// What `run`, made on `recorder`, would write compared with the files on `system`.
WiringCheck Compared(const RunRequest& request, SystemServices& system, RecordingSystem& recorder,
                     const JobFields& fields, const RunResult& run) {
    if (run.outcome == RunOutcome::EmptyInput) {
        WiringCheck check;
        check.outcome = WiringOutcome::EmptyInput;
        check.focus = run.focus;
        return check;
    }
    const std::string projectPath = fields.ProjectDir + fields.ProjectFile;

    // A run that stopped at the update program never planned the project: plan it here.
    std::string expectedProject;
    if (const RecordingSystem::Write* write = recorder.WriteTo(projectPath)) {
        expectedProject = write->content;
    } else {
        // The check kind and the name rule follow the request, or a project wired as asked could
        // show up as different.
        const PreparedProject prepared = PrepareProject(fields, recorder, request.asciiNamesOnlyInAnsiSource,
                                                        request.safeUpdate ? CheckKind::Safe : CheckKind::Default);
        // Inserted lines without their header: not wired, and the reason says what to do.
        if (prepared.insertedWithoutHeader) return NotWired(prepared.reason);
        if (prepared.state != PreparedProject::State::Ready) return CouldNotCheck(fields.ProjectFile, prepared.reason);
        expectedProject = Joined(prepared.Pieces());
    }
    std::string error;
    const std::optional<std::string> project = system.ReadWholeFile(projectPath, error);
    if (!project) return CouldNotCheck(fields.ProjectFile, fields.ProjectFile + ": " + error);
    if (std::optional<WiringCheck> difference = ProjectDifference(fields, *project, expectedProject)) return *difference;

    const std::string updatePath = UpdateProgramPath(fields);
    // Needs the path to begin with ProjectDir; what is left names the file in the report.
    const std::string updateFile = updatePath.substr(fields.ProjectDir.size());
    // A missing file is a finding, NotWired; one that is there but cannot be read gives Failed.
    if (!system.PathExists(updatePath)) return NotWired(updateFile + " is missing");
    const std::optional<std::string> update = system.ReadWholeFile(updatePath, error);
    if (!update) return CouldNotCheck(updateFile, updateFile + ": " + error);
    // Asked before the line comparison, so that a file from elsewhere is named as such and not by
    // its first differing line.
    if (!IsWrittenByPelimar(*update)) return NotWired(updateFile + " exists and was not written by Pelimar");
    const RecordingSystem::Write* expectedUpdate = recorder.WriteTo(updatePath);
    // With no update program recorded there is nothing to compare with, so the run's own reason is
    // passed on.
    if (expectedUpdate == nullptr) return CouldNotCheck(updateFile, run.reason);
    if (std::optional<WiringCheck> difference = FirstDifference(updateFile, *update, expectedUpdate->content, SameUpdateLine))
        return *difference;
    // A run writes the resource file only where there is none or an earlier version's.
    const std::string resourcePath = UpdateResourcePath(fields);
    if (const RecordingSystem::Write* resources = recorder.WriteTo(resourcePath)) {
        const std::string resourceFile = resourcePath.substr(fields.ProjectDir.size());
        // No `before` means that no file stood there. Otherwise the run would replace an older
        // one, which counts as not wired too.
        if (!resources->before) return NotWired(resourceFile + " is missing");
        return NotWired(resourceFile + " is the empty one an earlier Pelimar wrote: run again to add the manifest");
    }
    return {};
}

}  // namespace

WiringCheck CheckWiring(const RunRequest& request, SystemServices& system) {
    RecordingSystem recorder(system);
    Job job(recorder);
    RunRequest probe = request;
    // The check compares texts, so neither program needs compiling. Compared still gets the
    // caller's request, of which it reads the name rule and the check kind, both the same in the
    // probe.
    probe.compileProject = probe.compileUpdate = false;
    const RunResult run = job.Run(probe);
    WiringCheck check = Compared(request, system, recorder, job.Fields(), run);
    check.note = run.resourceNote;
    return check;
}

std::optional<WiredLocation> WiredLocationOf(std::string_view projectSource) {
    if (!WithoutInsertion(projectSource)) return std::nullopt;
    const WiredValues values = WiredFor(projectSource);
    // All three values or none: a path with no file name after its last backslash gives no
    // location, even where the insertion itself is found.
    if (!values.netDir || !values.exeName || values.exeName->empty() || !values.updateName) return std::nullopt;
    return WiredLocation{*values.netDir, *values.exeName, *values.updateName};
}

bool HoldsSafeCheck(std::string_view projectSource) {
    // The look-up line counts just in a source that has an insertion, and it must match whole,
    // indent included.
    if (!WithoutInsertion(projectSource)) return false;
    for (std::string_view line : SplitLines(projectSource))
        if (line == kSafeCheckLookLine) return true;
    return false;
}

// A line that is exactly {$B-} marks the safe kind. Any other text, an empty one too, comes out as
// Default, so that answer does not show that Pelimar wrote the source.
UpdateProgramKind UpdateProgramKindOf(std::string_view updateSource) {
    for (std::string_view line : SplitLines(updateSource))
        if (line == "{$B-}") return UpdateProgramKind::Safe;
    return UpdateProgramKind::Default;
}

}  // namespace pelimar
