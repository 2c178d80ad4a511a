/*
 * Puts a new build on a share under a name that may be in use, by renaming instead of overwriting.
 * StageCopy writes the build beside the live file and verifies it there; SwapIn then moves the
 * live file to its previous name and the copy into its place, undoing its renames where a later
 * one fails. RemoveLeftovers has to run before StageCopy, as it would delete a fresh copy too.
 * Successful steps are logged in share.done, while a failure is told through `reason` and, from
 * SwapIn, the state of the files through `onShare`.
 */
#include "share_swap.h"

#include <algorithm>

#include "build_checks.h"

namespace pelimar {

namespace {

std::string CopyName(const std::string& name) { return name + std::string(kCopySuffix); }
std::string PreviousName(const std::string& name) { return name + std::string(kPreviousSuffix); }

// "Sales.exe.previous.<n>.pelimar-old" for some n.
bool IsSetAsideName(std::string_view candidate, const std::string& name) {
    const std::string head = PreviousName(name) + ".";
    if (!candidate.starts_with(head) || !candidate.ends_with(kSetAsideSuffix)) return false;
    // With no number the two dots can be one and the same: "Sales.exe.previous.pelimar-old" has 30
    // characters, less 19 and 12 wraps below zero, and substr then takes the whole rest,
    // "pelimar-old", which the digit test turns down.
    const std::string_view number = candidate.substr(head.size(), candidate.size() - head.size() - kSetAsideSuffix.size());
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1,367,434 bytes"
std::string Bytes(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits is left: 1367434 gets one at i = 1 (6
        // left) and i = 4 (3 left). Without i > 0, 123456 would start with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + " bytes";
}

// A refused rename is tried again while the system says another process holds the file.
FileResult RenameHeld(PublishFiles& files, const std::string& from, const std::string& to) {
    for (int attempt = 1;; ++attempt) {
        FileResult result = files.Rename(from, to);
        // Any status but InUse returns at once, and the last try returns without a pause, so the
        // caller waits at most kRenameTries - 1 pauses.
        if (result.status != FileStatus::InUse || attempt == kRenameTries) return result;
        files.Pause(kRenamePauseMilliseconds);
    }
}

// A free name for NAME.previous to be set aside under.
std::string SetAsideName(Share& share, const std::string& name) {
    std::string ignored;
    // A folder that cannot be listed counts as empty: the answer is then number 1, unchecked, and
    // the rename has to show whether it works.
    const std::vector<std::string> names = share.files.Names(share.folder, ignored).value_or(std::vector<std::string>{});
    for (unsigned n = 1;; ++n) {
        std::string candidate = PreviousName(name) + "." + std::to_string(n) + std::string(kSetAsideSuffix);
        if (std::find(names.begin(), names.end(), candidate) == names.end()) return candidate;
    }
}

// Returns false so that a check in StageCopy can end in one statement. A copy that cannot be
// removed is not reported here; `reason` keeps the first cause.
bool Rejected(Share& share, const std::string& name, std::string& reason, std::string why) {
    reason = std::move(why);
    std::vector<std::string> ignored;
    DiscardCopy(share, name, ignored);
    return false;
}

}  // namespace

void RemoveLeftovers(Share& share, const std::vector<std::string>& names) {
    std::string ignored;
    const std::optional<std::vector<std::string>> present = share.files.Names(share.folder, ignored);
    if (!present) return;
    for (const std::string& found : *present) {
        const bool left = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            // NAME.previous itself matches neither form, so the kept build survives the clean-up.
            return found == CopyName(name) || IsSetAsideName(found, name);
        });
        if (!left) continue;
        const FileResult removed = share.files.Remove(share.folder + found);
        if (removed) share.done.push_back("removed " + found + ", left by a publish that did not finish");
        else if (removed.status != FileStatus::Missing) share.done.push_back(found + " stays: " + removed.error);
    }
}

// The live file is not touched here. On true the copy stays for SwapIn; on false its removal has
// been tried.
bool StageCopy(Share& share, const ShareFile& file, std::string& reason) {
    const std::string copy = CopyName(file.name);
    const std::string path = share.folder + copy;
    if (const FileResult written = share.files.WriteCopy(path, file.bytes, file.time); !written)
        return Rejected(share, file.name, reason, "writing " + copy + " failed: " + written.error);

    const FileAge age = share.files.AgeOf(file.time);
    const FileFacts facts = share.files.Facts(path);
    if (!facts) return Rejected(share, file.name, reason, copy + ": " + facts.error);
    const FileTime drift = facts.stamp.time > file.time ? facts.stamp.time - file.time : file.time - facts.stamp.time;
    // The age must match exactly, the finer time only to within two seconds: a drift of 1.9
    // seconds passes, one of exactly 2 does not.
    if (facts.stamp.age != age || drift >= 2 * kTicksPerSecond)
        return Rejected(share, file.name, reason,
                        copy + " did not keep its time stamp: " + AgeText(facts.stamp.age) + " instead of " + AgeText(age));
    // Strictly later, since the check inserted in the project offers an update only when the
    // share's FileAge is greater than the running program's. The age tested is the one the share
    // reports, not the one asked for.
    if (file.mustBeNewerThan != kNoAge && !(facts.stamp.age > file.mustBeNewerThan))
        return Rejected(share, file.name, reason,
                        copy + " is dated " + AgeText(facts.stamp.age) + ", not later than " + AgeText(file.mustBeNewerThan));

    const FileContent back = share.files.ReadBack(path);
    if (!back) return Rejected(share, file.name, reason, "reading " + copy + " back failed: " + back.error);
    if (back.bytes.size() != file.bytes.size() || ContentHash(back.bytes) != ContentHash(file.bytes))
        return Rejected(share, file.name, reason,
                        copy + " read back is not what was written: " + Bytes(back.bytes.size()) + " for " +
                            Bytes(file.bytes.size()) + (back.bytes.size() == file.bytes.size() ? ", another hash" : ""));
    share.done.push_back("wrote " + copy + " (" + Bytes(file.bytes.size()) + ", dated " + AgeText(age) +
                         ") and read it back: same size and hash");
    return true;
}

// A copy that is already gone counts as discarded, so this may be called whether or not one was
// written.
bool DiscardCopy(Share& share, const std::string& name, std::vector<std::string>& onShare) {
    const std::string copy = CopyName(name);
    const FileResult removed = share.files.Remove(share.folder + copy);
    if (removed || removed.status == FileStatus::Missing) return true;
    onShare.push_back(copy + ": a copy that could not be removed (" + removed.error + "); the next publish removes it");
    return false;
}

// For Sales.exe: Sales.exe.previous becomes Sales.exe.previous.1.pelimar-old, Sales.exe becomes
// Sales.exe.previous, and the staged copy becomes Sales.exe. Between the last two renames no file
// has the live name. `published` says whether a live file is there to be kept.
bool SwapIn(Share& share, const ShareFile& file, bool published, std::string& reason, std::vector<std::string>& onShare) {
    PublishFiles& files = share.files;
    const std::string live = share.folder + file.name;
    const std::string previousName = PreviousName(file.name);
    const std::string previous = share.folder + previousName;
    const std::string copy = CopyName(file.name);
    // The copy is discarded as well, so another attempt has to begin with StageCopy again.
    const auto failed = [&](std::string why, std::vector<std::string> stands) {
        reason = std::move(why);
        onShare.insert(onShare.end(), stands.begin(), stands.end());
        DiscardCopy(share, file.name, onShare);
        return false;
    };

    // An older NAME.previous may still run from the share, and a running program cannot be
    // replaced: it is renamed out of the way, which is allowed, and removed once this is done.
    std::string aside;
    // Facts that cannot be read for another reason also count as a file in the way; the rename
    // then decides.
    if (files.Facts(previous).status != FileStatus::Missing) {
        aside = SetAsideName(share, file.name);
        if (const FileResult moved = RenameHeld(files, previous, share.folder + aside); !moved)
            return failed("renaming " + previousName + " to " + aside + " failed: " + moved.error, {file.name + ": as it was"});
        share.done.push_back("renamed " + previousName + " to " + aside);
    }
    // NAME.previous back in its place, after a later step failed.
    const auto restoreAside = [&](std::vector<std::string>& stands) {
        if (aside.empty()) return;
        if (const FileResult back = RenameHeld(files, share.folder + aside, previous); !back)
            stands.push_back(aside + ": the build that was " + previousName + " (renaming it back failed: " + back.error + ")");
    };

    if (published) {
        if (const FileResult moved = RenameHeld(files, live, previous); !moved) {
            std::vector<std::string> stands = {file.name + ": as it was"};
            restoreAside(stands);
            return failed("renaming " + file.name + " to " + previousName + " failed: " + moved.error, stands);
        }
        share.done.push_back("renamed " + file.name + " to " + previousName);
    }

    if (const FileResult placed = RenameHeld(files, share.folder + copy, live); !placed) {
        std::string why = "renaming " + copy + " to " + file.name + " failed: " + placed.error;
        if (!published) return failed(std::move(why), {file.name + ": still not on the share"});
        // The live name is restored first, because that frees NAME.previous for the build set
        // aside. If it fails, NAME.previous stays taken and the set-aside build is only reported.
        if (const FileResult back = RenameHeld(files, previous, live); !back) {
            std::vector<std::string> stands = {
                file.name + ": missing; the build that stood there is " + previousName + " (renaming it back failed: " +
                    back.error + ")",
            };
            if (!aside.empty()) stands.push_back(aside + ": the build that was " + previousName);
            return failed(std::move(why), stands);
        }
        std::vector<std::string> stands = {file.name + ": as it was (renamed back)"};
        restoreAside(stands);
        return failed(std::move(why), stands);
    }
    share.done.push_back("renamed " + copy + " to " + file.name + ": " + file.label);

    // The new build is live by now, so a set-aside file that cannot be removed is only logged and
    // the swap still succeeds. RemoveLeftovers knows it by its name later.
    if (!aside.empty()) {
        const FileResult removed = files.Remove(share.folder + aside);
        share.done.push_back(removed ? "removed " + aside
                                     : aside + " stays: " + removed.error + "; a later publish removes it");
    }
    return true;
}

}  // namespace pelimar
