/*
 * Turns a project file into a publishing target. The source is read for the values its inserted
 * check holds, those values go into CheckWiring to see that the wiring still matches, and only
 * then is a folder chosen. Later steps use what earlier ones put into `fields`, so their order
 * must stay. A step that fails returns a ShareLocation without a target, and the caller learns why
 * from `reason`, `detail` and `needsFolder`.
 */
#include "publish_location.h"

#include "ascii.h"
#include "network_derivation.h"
#include "pascal_text.h"
#include "update_program.h"
#include "wiring_check.h"

namespace pelimar {

namespace {

ShareLocation Refused(std::string reason, std::vector<std::string> detail = {}) {
    ShareLocation location;
    location.reason = std::move(reason);
    location.detail = std::move(detail);
    return location;
}

bool IsUnc(std::string_view path) { return path.starts_with("\\\\"); }

std::string WithTrailingBackslash(std::string path) {
    EnsureTrailing(path, '\\');
    return path;
}

}  // namespace

ShareLocation LocateShare(const std::string& project, const std::optional<std::string>& to,
                          bool asciiNamesOnlyInAnsiSource, SystemServices& system, PublishFiles& files) {
    PublishTarget target;
    JobFields& fields = target.fields;
    DeriveProject(fields, system.FullPath(WithoutSurroundingQuotes(project)), system.Paths());
    // The source's path is made by joining the two, so both must be there before anything is read.
    if (fields.ProjectDir.empty() || fields.ProjectFile.empty()) return Refused(project + " names no project file");
    EnsureTrailing(fields.ProjectDir, system.Paths().separator);

    std::string error;
    const std::optional<std::string> source = system.ReadWholeFile(fields.ProjectDir + fields.ProjectFile, error);
    if (!source) return Refused(fields.ProjectFile + ": " + error);
    const std::optional<WiredLocation> wired = WiredLocationOf(*source);
    if (!wired)
        return Refused(fields.ProjectFile + " holds no lines inserted by Pelimar: only a wired project says where its builds go");
    // The request below carries these values, so the project is compared with its own wiring and
    // not with defaults.
    fields.NetDir = wired->netDir;
    fields.ExeName = wired->exeName;
    fields.UpdateName = wired->updateName;
    // Only a mark at the very start counts. The flag later decides whether names are converted
    // from ANSI before they are sought in a build as UTF-16.
    target.utf8Names = std::string_view(*source).starts_with(kUtf8Bom);

    RunRequest request;
    request.project = project;
    request.netDir = fields.NetDir;
    request.updateName = fields.UpdateName;
    // The project's own check says which wiring it has: the safe check comes with the safe update program.
    request.safeUpdate = HoldsSafeCheck(*source);
    request.asciiNamesOnlyInAnsiSource = asciiNamesOnlyInAnsiSource;
    const WiringCheck check = CheckWiring(request, system);
    if (check.outcome != WiringOutcome::Wired) {
        std::string why = check.text;
        if (!check.reason.empty()) why += ": " + check.reason;
        return Refused(fields.ProjectFile + " is not wired as a run would wire it now: " + why, check.detail);
    }

    if (to) {
        // A folder this machine knows as another share is not where the desks look.
        const std::string shared = DeriveNetDir(*to, system);
        // The shares are compared only when both names are UNC; a `to` for which no UNC name is
        // known is used as given. The added backslash lets \\srv\apps match a wired \\srv\apps\.
        if (IsUnc(fields.NetDir) && IsUnc(shared) && !SameIgnoringAsciiCase(WithTrailingBackslash(shared), fields.NetDir))
            return Refused("--to " + *to + " is " + shared + ", not " + fields.NetDir + ", where " + fields.ProjectFile +
                           " looks for its builds");
        target.folder = system.FullPath(*to);
    } else if (std::optional<std::string> reachable = files.ReachableFolder(fields.NetDir)) {
        target.folder = std::move(*reachable);
    } else {
        ShareLocation location;
        // Sets this case apart from a refusal: the project passed its checks, and only a folder is
        // wanting.
        location.needsFolder = true;
        location.reason = "no folder here reaches " + fields.NetDir + ": name the folder where it is mounted with --to";
        return location;
    }
    // File names are joined straight onto the folder, so it must end with the separator.
    EnsureTrailing(target.folder, system.Paths().separator);
    ShareLocation location;
    location.target = std::move(target);
    return location;
}

}  // namespace pelimar
