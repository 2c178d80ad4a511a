#include "share_swap.h"

#include <algorithm>

#include "build_checks.h"

namespace pelimar {

namespace {

std::string PreviousName(const std::string& name) { return name + std::string(kPreviousSuffix); }

// HEAD, then one or more of `allowed`, then TAIL.
bool IsMarkedName(std::string_view candidate, const std::string& head, std::string_view tail, std::string_view allowed) {
    if (!candidate.starts_with(head) || !candidate.ends_with(tail) || candidate.size() <= head.size() + tail.size()) return false;
    const std::string_view mark = candidate.substr(head.size(), candidate.size() - head.size() - tail.size());
    return mark.find_first_not_of(allowed) == std::string_view::npos;
}

// A copy of NAME or a set-aside NAME.previous, of any run.
bool IsLeftOver(std::string_view candidate, const std::string& name) {
    return IsMarkedName(candidate, name + ".", kCopySuffix, "0123456789abcdef") ||
           IsMarkedName(candidate, PreviousName(name) + ".", kSetAsideSuffix, "0123456789");
}

// "1,367,434 bytes"
std::string Bytes(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + " bytes";
}

// A refused rename is tried again while the system says another process holds the file; a
// wait is said.
FileResult RenameHeld(Share& share, const std::string& from, const std::string& to) {
    for (int attempt = 1;; ++attempt) {
        FileResult result = share.files.Rename(share.folder + from, share.folder + to);
        if (result.status != FileStatus::InUse || attempt == kRenameTries) {
            if (result && attempt > 1)
                share.done.push_back(from + " was held by another process: renamed after " + std::to_string(attempt - 1) +
                                     " waits of " + std::to_string(kRenamePauseMilliseconds) + " ms");
            return result;
        }
        share.files.Pause(kRenamePauseMilliseconds);
    }
}

// A free name for NAME.previous to be set aside under.
std::string SetAsideName(Share& share, const std::string& name) {
    std::string ignored;
    const std::vector<std::string> names = share.files.Names(share.folder, ignored).value_or(std::vector<std::string>{});
    for (unsigned n = 1;; ++n) {
        std::string candidate = PreviousName(name) + "." + std::to_string(n) + std::string(kSetAsideSuffix);
        if (std::find(names.begin(), names.end(), candidate) == names.end()) return candidate;
    }
}

// A staged copy that failed its checks goes at once; a copy that will not go is said by the
// caller, which discards every copy of the publish again.
bool Rejected(Share& share, const std::string& name, std::string& reason, std::string why) {
    reason = std::move(why);
    std::vector<std::string> saidByTheCaller;
    DiscardCopy(share, name, saidByTheCaller);
    return false;
}

}  // namespace

std::string RunMark(FileTime start) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string mark;
    for (auto value = static_cast<std::uint64_t>(start); value != 0 || mark.empty(); value >>= 4)
        mark.insert(mark.begin(), kDigits[value & 15u]);
    return mark;
}

std::string CopyName(const std::string& name, const std::string& run) { return name + "." + run + std::string(kCopySuffix); }

void RemoveLeftovers(Share& share, const std::vector<std::string>& names) {
    std::string ignored;
    const std::optional<std::vector<std::string>> present = share.files.Names(share.folder, ignored);
    if (!present) return;
    for (const std::string& found : *present) {
        const bool left = std::any_of(names.begin(), names.end(), [&](const std::string& name) { return IsLeftOver(found, name); });
        if (!left) continue;
        const FileResult removed = share.files.Remove(share.folder + found);
        if (removed) share.done.push_back("removed " + found + ", left by a publish that did not finish");
        else if (removed.status != FileStatus::Missing) share.done.push_back(found + " stays: " + removed.error);
    }
}

bool StageCopy(Share& share, const ShareFile& file, std::string& reason) {
    const std::string copy = CopyName(file.name, share.run);
    const std::string path = share.folder + copy;
    if (const FileResult written = share.files.WriteCopy(path, file.bytes, file.time); !written)
        return Rejected(share, file.name, reason, "writing " + copy + " failed: " + written.error);

    const FileAge age = share.files.AgeOf(file.time);
    const FileFacts facts = share.files.Facts(path);
    if (!facts) return Rejected(share, file.name, reason, copy + ": " + facts.error);
    // What the desks compare: the same age is the same time stamp to them.
    if (facts.stamp.age != age)
        return Rejected(share, file.name, reason,
                        copy + " did not keep its time stamp: " + AgeText(facts.stamp.age) + " instead of " + AgeText(age));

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

bool DiscardCopy(Share& share, const std::string& name, std::vector<std::string>& onShare) {
    const std::string copy = CopyName(name, share.run);
    const FileResult removed = share.files.Remove(share.folder + copy);
    if (removed || removed.status == FileStatus::Missing) return true;
    onShare.push_back(copy + ": a copy that could not be removed (" + removed.error + "); the next publish removes it");
    return false;
}

bool SwapIn(Share& share, const ShareFile& file, bool published, std::string& reason, std::vector<std::string>& onShare) {
    const std::string& live = file.name;
    const std::string previous = PreviousName(file.name);
    const std::string copy = CopyName(file.name, share.run);
    const auto failed = [&](std::string why, std::vector<std::string> stands) {
        reason = std::move(why);
        onShare.insert(onShare.end(), stands.begin(), stands.end());
        DiscardCopy(share, file.name, onShare);
        return false;
    };

    // An older NAME.previous may still run from the share, and a running program cannot be
    // replaced: it is renamed out of the way, which is allowed, and removed once this is done.
    std::string aside;
    if (share.files.Facts(share.folder + previous).status != FileStatus::Missing) {
        aside = SetAsideName(share, file.name);
        if (const FileResult moved = RenameHeld(share, previous, aside); !moved)
            return failed("renaming " + previous + " to " + aside + " failed: " + moved.error, {live + ": as it was"});
        share.done.push_back("renamed " + previous + " to " + aside);
    }
    // NAME.previous back in its place, after a later step failed.
    const auto restoreAside = [&](std::vector<std::string>& stands) {
        if (aside.empty()) return;
        if (const FileResult back = RenameHeld(share, aside, previous); !back)
            stands.push_back(aside + ": the build that was " + previous + " (renaming it back failed: " + back.error + ")");
    };

    if (published) {
        if (const FileResult moved = RenameHeld(share, live, previous); !moved) {
            std::vector<std::string> stands = {live + ": as it was"};
            restoreAside(stands);
            return failed("renaming " + live + " to " + previous + " failed: " + moved.error, stands);
        }
        share.done.push_back("renamed " + live + " to " + previous);
    }

    if (const FileResult placed = RenameHeld(share, copy, live); !placed) {
        std::string why = "renaming " + copy + " to " + live + " failed: " + placed.error;
        if (!published) return failed(std::move(why), {live + ": still not on the share"});
        if (const FileResult back = RenameHeld(share, previous, live); !back) {
            std::vector<std::string> stands = {
                live + ": missing; the build that stood there is " + previous + " (renaming it back failed: " + back.error + ")",
            };
            if (!aside.empty()) stands.push_back(aside + ": the build that was " + previous);
            return failed(std::move(why), stands);
        }
        std::vector<std::string> stands = {live + ": as it was (renamed back)"};
        restoreAside(stands);
        return failed(std::move(why), stands);
    }
    share.done.push_back("renamed " + copy + " to " + live + ": " + file.label);

    if (!aside.empty()) {
        const FileResult removed = share.files.Remove(share.folder + aside);
        share.done.push_back(removed ? "removed " + aside : aside + " stays: " + removed.error + "; a later publish removes it");
    }
    return true;
}

}  // namespace pelimar
