/*
 * Puts a program and its update program on the share, or brings the previous program back. Publish
 * and Rollback take the same path: they locate the share, read the builds whole into memory,
 * refuse on a failed check, and hand what remains to PutInPlace, which stages every copy before it
 * swaps in the first. Since the bytes stay in memory from the checks on, what is written is what
 * was checked, even if a build file changes meanwhile. ServesAnotherProgram is shared by Publish,
 * which refuses on its answer, and SharedUpdateProgramNote, which makes a warning line of it.
 */
#include "publishing.h"

#include <algorithm>

#include "ascii.h"
#include "build_checks.h"
#include "pascal_text.h"
#include "publish_location.h"
#include "share_swap.h"
#include "update_name.h"

namespace pelimar {

namespace {

// Leaves `outcome` at its default, Refused, so it fits only while nothing has been written; later
// failures go through `failed` in PutInPlace.
PublishResult Refused(std::string reason, std::vector<std::string> detail = {}) {
    PublishResult result;
    result.reason = std::move(reason);
    result.detail = std::move(detail);
    return result;
}

// The share could not be located: refused, or no folder known.
PublishResult NotLocated(ShareLocation location) {
    PublishResult result = Refused(std::move(location.reason), std::move(location.detail));
    // Replaces the Refused set just above, so that the caller can ask for a folder instead of
    // reporting a bad project.
    if (location.needsFolder) result.outcome = PublishOutcome::NeedsFolder;
    return result;
}

// A build read whole while nobody writes it, and why it cannot be published, if it cannot.
std::optional<std::string> ReadBuild(PublishFiles& files, const std::string& path, const std::string& hint,
                                     FileContent& build) {
    // `build` is filled in even when a problem is returned; callers may use it only after nullopt.
    build = files.ReadWhole(path);
    // There is no default case, so a compiler can point out a status added later and not handled
    // here.
    switch (build.status) {
        case FileStatus::Done:
            break;
        case FileStatus::Missing:
            return path + " is missing: " + hint;
        case FileStatus::InUse:
            return "the compiler is still writing " + path;
        case FileStatus::Unsupported:
        case FileStatus::Failed:
            return path + ": " + build.error;
    }
    // --exe and --update-exe can name any file, so a readable one must still prove to be a program
    // before its text is searched.
    if (std::optional<std::string> problem = WindowsProgramProblem(build.bytes))
        return path + " is not a Windows program: " + *problem;
    return std::nullopt;
}

// `text` in UTF-8, for the UTF-16 form a build keeps it in.
std::string Utf8Of(const std::string& text, bool utf8Names, SystemServices& system) {
    // The 8-bit search takes the name's bytes as the source has them; this conversion serves only
    // the UTF-16 search, which starts from UTF-8.
    return utf8Names ? text : system.AnsiToUtf8(text);
}

// `text` as the compiler keeps it: as the source spells it, or in UTF-16.
bool HoldsName(const FileContent& build, const std::string& text, const PublishTarget& target, SystemServices& system) {
    // Letter case counts here, unlike for the update program: the build must hold the name just as
    // the wired source spells it.
    return HoldsText(build.bytes, text, Utf8Of(text, target.utf8Names, system));
}

// An update name this program could take instead of one it shares: SalesUpdate for Sales.exe.
std::optional<std::string> OwnUpdateName(const JobFields& fields) {
    // Drops the last four characters, the ".exe": Sales.exe has 9, so 5 are kept and SalesUpdate
    // comes out. The min keeps the unsigned subtraction from wrapping when the name is shorter
    // than four.
    std::string name = fields.ExeName.substr(0, fields.ExeName.size() - std::min<std::size_t>(fields.ExeName.size(), 4)) + "Update";
    // A name that is too long, is refused by UpdateNameProblem or is the one already in use would
    // be useless as advice.
    if (name.size() > kMaxUpdateNameLength || UpdateNameProblem(name) || SameIgnoringAsciiCase(name, fields.UpdateName))
        return std::nullopt;
    return name;
}

enum class Verdict { Publish, LeaveAlone };

// Whether a build goes to the share as `name`: one identical to the published file is left
// alone; any other must be newer than it as FileAge sees them, or no desk would take it.
std::optional<std::string> Decide(PublishFiles& files, const std::string& folder, const std::string& name,
                                  const std::string& buildPath, const FileContent& build, Verdict& verdict, bool& published) {
    // Set before the early returns, so that a name not yet on the share comes back with Publish in
    // place.
    verdict = Verdict::Publish;
    const FileFacts facts = files.Facts(folder + name);
    // A file that is there but cannot be queried still counts as published, and its error refuses
    // the release just below.
    published = facts.status != FileStatus::Missing;
    if (!published) return std::nullopt;
    if (!facts) return folder + name + ": " + facts.error;
    // Comparing sizes first spares reading the published file when it cannot be equal. If that
    // read fails, the ages alone decide.
    if (facts.size == build.bytes.size()) {
        const FileContent current = files.ReadWhole(folder + name);
        if (current && current.bytes == build.bytes) {
            verdict = Verdict::LeaveAlone;
            return std::nullopt;
        }
    }
    // The age must be strictly greater, and it moves in 2-second steps. Packed as in DosFileAge,
    // 10:30:04 and 10:30:05 give the same age, so a differing build stamped one second later is
    // refused, while 10:30:06 passes.
    if (build.stamp.age > facts.stamp.age) return std::nullopt;
    // A rollback dates the build it puts back now, so a fix built before it is refused here.
    return name + " (" + AgeText(build.stamp.age) + ") is not newer than the published one (" + AgeText(facts.stamp.age) +
           "): desks take only a build with a later time stamp; build it again, or give " + buildPath + " a new time stamp";
}

// One file to stage and swap in. `published` is handed on to SwapIn, which must know whether the
// name is already taken.
struct Candidate {
    ShareFile file;
    bool published = false;  // a file of that name is on the share
};

// Stages every candidate, then swaps each in, in order; a failure stops there and says what stands.
PublishResult PutInPlace(Share& share, const std::vector<Candidate>& candidates, std::vector<std::string> names) {
    PublishResult result;
    result.folder = share.folder;
    // Publish passes both names even when only one file is a candidate, so leftovers are looked
    // for under the other name too.
    RemoveLeftovers(share, names);
    // `from` is the first candidate whose staged copy is to be discarded: 0 while staging, i + 1
    // while swapping, since those before i are in place by then and the one at i is left to
    // SwapIn.
    const auto failed = [&](std::string why, std::size_t from) {
        for (std::size_t i = from; i < candidates.size(); ++i) DiscardCopy(share, candidates[i].file.name, result.onShare);
        result.outcome = PublishOutcome::Failed;
        result.reason = std::move(why);
        result.done = std::move(share.done);
        return result;
    };
    // The long writes all come before the first swap, so a full disk or a lost connection here
    // leaves the published files as they were.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::string why;
        if (!StageCopy(share, candidates[i].file, why)) {
            result.onShare.push_back("nothing on the share changed");
            return failed(std::move(why), 0);
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // The lines are gathered before the attempt so that they follow the candidates' order:
        // files already in place, then what SwapIn says of this one, then those not reached. If
        // the second of two fails, the first is reported with its label as the new build.
        for (std::size_t j = 0; j < i; ++j) result.onShare.push_back(candidates[j].file.name + ": " + candidates[j].file.label);
        std::string why;
        if (!SwapIn(share, candidates[i].file, candidates[i].published, why, result.onShare)) {
            for (std::size_t j = i + 1; j < candidates.size(); ++j) result.onShare.push_back(candidates[j].file.name + ": as it was");
            return failed(std::move(why), i + 1);
        }
        // The lines were prepared for a failure that did not happen; left in, they would repeat in
        // the next round and stand in a Published result.
        result.onShare.clear();
    }
    result.outcome = PublishOutcome::Published;
    result.done = std::move(share.done);
    return result;
}

}  // namespace

std::optional<AnotherProgramsUpdate> ServesAnotherProgram(std::string_view published, const JobFields& fields,
                                                          bool utf8Names, SystemServices& system) {
    const std::string check = fields.NetDir + fields.ExeName;
    // Finding this program's path anywhere in the file settles it, so an update program that holds
    // other paths too still counts as this one's.
    if (HoldsTextIgnoringAsciiCase(published, check, Utf8Of(check, utf8Names, system))) return std::nullopt;
    const std::string updateName = fields.UpdateName + ".exe";
    AnotherProgramsUpdate another;
    // `served` only shapes the message: both branches refuse. Without a program name, the text can
    // speak only of whatever runs the file.
    if (std::optional<std::string> served = FirstProgramIn(published, fields.NetDir, Utf8Of(fields.NetDir, utf8Names, system)))
        another.reason = updateName + " on the share serves " + *served + ", not " + check +
                         ": replacing it would have that program's desks run this one's update program";
    else
        another.reason = updateName + " on the share does not serve " + check + ", and it names no program it serves (no " +
                         fields.NetDir + "NAME.exe in it): it is no update program wired for this folder, and replacing it "
                         "would have whatever runs it run this one's update program";
    // When no usable name can be made, the advice shows NAME for the user to fill in.
    const std::optional<std::string> ownName = OwnUpdateName(fields);
    another.waysOut = {
        "give " + fields.ExeName + " an update name of its own: run again with --update-name " + ownName.value_or("NAME") +
            " (in the window, the update-name box), build both programs again and publish",
        "or give " + fields.ExeName + " a share folder of its own: run again with another --net-dir, build both and publish",
    };
    return another;
}

std::optional<std::string> SharedUpdateProgramNote(const JobFields& fields, SystemServices& system, PublishFiles& files) {
    std::optional<std::string> folder = files.ReachableFolder(fields.NetDir);
    if (!folder) return std::nullopt;
    EnsureTrailing(*folder, system.Paths().separator);
    const FileContent published = files.ReadWhole(*folder + fields.UpdateName + ".exe");
    if (!published) return std::nullopt;
    std::string ignored;
    // A source that cannot be read leaves `utf8Names` false, so its names are taken as ANSI and
    // the note can still be made.
    const std::optional<std::string> source = system.ReadWholeFile(fields.ProjectDir + fields.ProjectFile, ignored);
    const bool utf8Names = source && std::string_view(*source).starts_with(kUtf8Bom);
    const std::optional<AnotherProgramsUpdate> another = ServesAnotherProgram(published.bytes, fields, utf8Names, system);
    if (!another) return std::nullopt;
    std::string note = another->reason + "; --publish will refuse to replace it: ";
    for (std::size_t i = 0; i < another->waysOut.size(); ++i) note += (i == 0 ? "" : "; ") + another->waysOut[i];
    return note;
}

PublishResult Publish(const PublishRequest& request, SystemServices& system, PublishFiles& files) {
    ShareLocation location = LocateShare(request.project, request.to, request.asciiNamesOnlyInAnsiSource, system, files);
    if (!location.target) return NotLocated(std::move(location));
    // `target` and `fields` refer into `location`, which must outlive them and not be moved from
    // after this point.
    const PublishTarget& target = *location.target;
    const JobFields& fields = target.fields;
    std::string error;
    // The names are not used; listing them tests that the folder can be reached. Missing also
    // stands for a missing folder, so without this test an unreachable share could look like one
    // that holds neither file yet.
    if (!files.Names(target.folder, error)) return Refused(target.folder + ": " + error);

    const std::string updateName = fields.UpdateName + ".exe";
    // A build named by the request may have another file name; it still goes to the share under
    // the wired one.
    const std::string programPath = request.exe.value_or(fields.ProjectDir + fields.ExeName);
    const std::string updatePath = request.updateExe.value_or(fields.ProjectDir + updateName);
    FileContent program, update;
    if (auto why = ReadBuild(files, programPath, "name the build with --exe (a build's output folder, such as Win32\\Release)", program))
        return Refused(std::move(*why));
    if (auto why = ReadBuild(files, updatePath, "name the update program's build with --update-exe", update))
        return Refused(std::move(*why));
    const std::string check = fields.NetDir + fields.ExeName;
    if (!HoldsName(program, check, target, system))
        return Refused(programPath + " does not hold its update check: " + check +
                       " appears in it neither as 8-bit text nor as UTF-16 (a build of a source that is not wired, or of an old copy)");
    // Keeps --update-exe from sending an update program that was wired for a different program or
    // folder.
    if (!HoldsTextIgnoringAsciiCase(update.bytes, check, Utf8Of(check, target.utf8Names, system)))
        return Refused(updatePath + " does not hold " + check +
                       " as 8-bit text or as UTF-16, letter case aside: it is not the update program for " + fields.ExeName);
    // Another program's update program is never replaced: that program's desks would fetch this one.
    if (const FileContent published = files.ReadWhole(target.folder + updateName); published.status != FileStatus::Missing) {
        // If the published update program cannot be read, nobody can tell whom it serves, so the
        // release stops. A missing one passes, as on a first release.
        if (!published) return Refused(target.folder + updateName + ": " + published.error);
        if (std::optional<AnotherProgramsUpdate> another = ServesAnotherProgram(published.bytes, fields, target.utf8Names, system))
            return Refused(std::move(another->reason), std::move(another->waysOut));
    }

    // Both decisions come before any candidate is made, so a program that is too old also holds
    // back a newer update program.
    Verdict programVerdict, updateVerdict;
    bool programPublished = false, updatePublished = false;
    if (auto why = Decide(files, target.folder, fields.ExeName, programPath, program, programVerdict, programPublished))
        return Refused(std::move(*why));
    if (auto why = Decide(files, target.folder, updateName, updatePath, update, updateVerdict, updatePublished))
        return Refused(std::move(*why));

    // The update program goes first: a desk that finds the new program must find an update
    // program beside it that is as new or newer.
    std::vector<Candidate> candidates;
    // A build that goes to the share has its bytes moved into the candidate; after that only its
    // stamp may be read.
    if (updateVerdict == Verdict::Publish)
        candidates.push_back({{updateName, std::move(update.bytes), update.stamp.time,
                               "the new build (" + AgeText(update.stamp.age) + ")"},
                              updatePublished});
    if (programVerdict == Verdict::Publish)
        candidates.push_back({{fields.ExeName, std::move(program.bytes), program.stamp.time,
                               "the new build (" + AgeText(program.stamp.age) + ")"},
                              programPublished});
    if (candidates.empty()) {
        PublishResult result;
        result.outcome = PublishOutcome::NothingToDo;
        result.folder = target.folder;
        result.reason = fields.ExeName + " and " + updateName + " on the share are these builds already";
        return result;
    }
    // The share gathers `done` as the changes are made, and PutInPlace moves that list into its
    // result, so a Share serves one run.
    Share share{files, target.folder, RunMark(files.Now()), {}};
    PublishResult result = PutInPlace(share, candidates, {fields.ExeName, updateName});
    if (result.outcome == PublishOutcome::Published) {
        // A file left alone gets its line after the changes, so that the result accounts for both
        // names.
        for (const std::string& name : {updateName, fields.ExeName}) {
            const bool sent = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.file.name == name; });
            if (!sent) result.done.push_back(name + " left as it was: the share holds this build already");
        }
    }
    return result;
}

PublishResult Rollback(const PublishRequest& request, SystemServices& system, PublishFiles& files) {
    ShareLocation location = LocateShare(request.project, request.to, request.asciiNamesOnlyInAnsiSource, system, files);
    if (!location.target) return NotLocated(std::move(location));
    const PublishTarget& target = *location.target;
    const std::string& name = target.fields.ExeName;
    const std::string previousName = name + std::string(kPreviousSuffix);
    std::string error;
    if (!files.Names(target.folder, error)) return Refused(target.folder + ": " + error);

    // Read whole before anything moves, because the swap gives this name to the build being
    // replaced.
    FileContent previous = files.ReadWhole(target.folder + previousName);
    if (previous.status == FileStatus::Missing)
        return Refused("there is no previous build to go back to: " + previousName + " is not in " + target.folder);
    if (previous.status == FileStatus::InUse) return Refused(previousName + " is being written");
    if (!previous) return Refused(previousName + ": " + previous.error);
    const FileFacts replaced = files.Facts(target.folder + name);
    // With no program on the share there is no build to be newer than, and the clock alone gives
    // the time.
    const bool published = replaced.status != FileStatus::Missing;
    if (published && !replaced) return Refused(name + ": " + replaced.error);

    // Dated after the build it replaces, even one dated ahead of this clock, so that every desk
    // is offered it: two seconds are FileAge's step, so its age is the next one at least. Staging
    // checks that the age holds on the share.
    FileTime time = files.Now();
    // If the replaced build is dated 10:30:05 and this clock says 10:20:00, the time becomes
    // 10:30:07. Halved as in DosFileAge, the seconds go from 2 to 3, one step greater.
    if (published) time = std::max(time, replaced.stamp.time + 2 * kTicksPerSecond);
    // Decide is not asked here: its age test would look at the previous build's own stamp, which
    // the new time replaces.
    Candidate candidate{{name, std::move(previous.bytes), time, "the previous build, dated " + AgeText(files.AgeOf(time))},
                        published};
    Share share{files, target.folder, RunMark(files.Now()), {}};
    PublishResult result = PutInPlace(share, {candidate}, {name});
    // On a share that held no program nothing was replaced, and this line would be untrue.
    if (result.outcome == PublishOutcome::Published && published)
        result.done.push_back("the build it replaced (" + AgeText(replaced.stamp.age) + ") is now " + previousName);
    return result;
}

}  // namespace pelimar
