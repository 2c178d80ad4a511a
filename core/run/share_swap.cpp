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

std::string Waits(int waits) { return std::to_string(waits) + " waits of " + std::to_string(kRenamePauseMilliseconds) + " ms"; }

// `step`, tried again while the system says another process holds the file, `tries` times at
// most; `waits` counts the pauses.
template <typename Step>
FileResult WhileHeld(Share& share, int tries, int& waits, Step step) {
    for (waits = 0;; ++waits) {
        FileResult result = step();
        if (result.status != FileStatus::InUse || waits + 1 >= tries) return result;
        share.files.Pause(kRenamePauseMilliseconds);
    }
}

// A refused rename is tried again while the system says another process holds the file; a
// wait is said.
FileResult RenameHeld(Share& share, const std::string& from, const std::string& to) {
    int waits = 0;
    FileResult result =
        WhileHeld(share, kRenameTries, waits, [&] { return share.files.Rename(share.folder + from, share.folder + to); });
    if (result && waits > 0) share.done.push_back(from + " was held by another process: renamed after " + Waits(waits));
    return result;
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

namespace {

// One file's swap, and what it set aside on the way.
class Swap {
public:
    Swap(Share& share, const ShareFile& file, std::string& reason, std::vector<std::string>& onShare)
        : share_(share), file_(file), live_(file.name), previous_(PreviousName(file.name)),
          copy_(CopyName(file.name, share.run)), reason_(reason), onShare_(onShare) {}

    bool Run(bool published) {
        // An older NAME.previous may still run from the share, and a running program cannot be
        // replaced: it is renamed out of the way, which is allowed, and removed once this is done.
        if (share_.files.Facts(share_.folder + previous_).status != FileStatus::Missing) {
            aside_ = SetAsideName(share_, live_);
            if (const FileResult moved = RenameHeld(share_, previous_, aside_); !moved)
                return Failed("renaming " + previous_ + " to " + aside_ + " failed: " + moved.error, {live_ + ": as it was"});
            share_.done.push_back("renamed " + previous_ + " to " + aside_);
        }
        if (!published) {
            if (const FileResult placed = RenameHeld(share_, copy_, live_); !placed)
                return Failed("renaming " + copy_ + " to " + live_ + " failed: " + placed.error, {live_ + ": still not on the share"});
            share_.done.push_back("renamed " + copy_ + " to " + live_ + ": " + file_.label);
        } else {
            switch (InOneStep()) {
                case Step::Placed:
                    break;
                case Step::Failed:
                    return false;
                case Step::TwoRenames:
                    if (!ByTwoRenames()) return false;
                    break;
            }
        }
        for (const std::string& name : {aside_, linkAside_}) {
            if (name.empty()) continue;
            const FileResult removed = share_.files.Remove(share_.folder + name);
            share_.done.push_back(removed ? "removed " + name : name + " stays: " + removed.error + "; a later publish removes it");
        }
        return true;
    }

private:
    enum class Step { Placed, TwoRenames, Failed };

    // NAME.previous made a second name of NAME, then the copy renamed onto NAME: desks find one
    // build or the other under NAME at every moment.
    Step InOneStep() {
        const FileResult linked = share_.files.Link(share_.folder + live_, share_.folder + previous_);
        if (!linked) {
            share_.done.push_back(live_ + " goes into place by two renames: " +
                                  (linked.status == FileStatus::Unsupported ? "the share makes no hard links (" + linked.error + ")"
                                                                            : "linking it as " + previous_ + " failed: " + linked.error));
            return Step::TwoRenames;
        }
        share_.done.push_back("linked " + live_ + " as " + previous_);

        int waits = 0;
        const FileResult placed =
            WhileHeld(share_, kReplaceTries, waits, [&] { return share_.files.Rename(share_.folder + copy_, share_.folder + live_); });
        if (placed) {
            if (waits > 0) share_.done.push_back(live_ + " was held by another process: replaced after " + Waits(waits));
            share_.done.push_back("renamed " + copy_ + " to " + live_ + ", replacing it in one step: " + file_.label);
            return Step::Placed;
        }
        if (placed.status == FileStatus::InUse) {
            // Windows will not replace a program that runs or that a desk holds open, but may
            // rename it: the link goes, so that the two renames find the names as without it.
            share_.done.push_back(live_ + " goes into place by two renames: another process held it through " + Waits(waits) +
                                  " (" + placed.error + ")");
            return DropLink() ? Step::TwoRenames : Step::Failed;
        }
        // Not replaced: NAME is as it was, and NAME.previous goes back to what it was.
        std::vector<std::string> stands = {live_ + ": as it was"};
        if (!aside_.empty()) {
            if (const FileResult back = RenameHeld(share_, aside_, previous_); !back) {
                stands.push_back(previous_ + ": a second name of " + live_);
                stands.push_back(aside_ + ": the build that was " + previous_ + " (renaming it back failed: " + back.error + ")");
            }
        } else if (const FileResult removed = share_.files.Remove(share_.folder + previous_); !removed) {
            stands.push_back(previous_ + ": a second name of " + live_ + " (removing it failed: " + removed.error + ")");
        }
        Failed("renaming " + copy_ + " to " + live_ + " failed: " + placed.error, stands);
        return Step::Failed;
    }

    // Frees the name NAME.previous by renaming the link aside; it is removed at the end. A removed
    // name can linger while another process holds the file (Windows' delete pending), and a
    // rename onto a second name of the same file does nothing; one name of a program running
    // from the share cannot be removed at all. A rename frees the name at once in every case.
    bool DropLink() {
        const std::string linkAside = SetAsideName(share_, live_);
        if (const FileResult moved = RenameHeld(share_, previous_, linkAside); !moved) {
            std::vector<std::string> stands = {live_ + ": as it was", previous_ + ": a second name of " + live_};
            if (!aside_.empty()) stands.push_back(aside_ + ": the build that was " + previous_);
            return Failed("renaming the link " + previous_ + " to " + linkAside + " failed: " + moved.error, stands);
        }
        linkAside_ = linkAside;
        share_.done.push_back("renamed the link " + previous_ + " to " + linkAside_);
        return true;
    }

    // NAME becomes NAME.previous, then the copy takes the name; a failed second rename is undone.
    bool ByTwoRenames() {
        if (const FileResult moved = RenameHeld(share_, live_, previous_); !moved) {
            std::vector<std::string> stands = {live_ + ": as it was"};
            RestoreAside(stands);
            return Failed("renaming " + live_ + " to " + previous_ + " failed: " + moved.error, stands);
        }
        share_.done.push_back("renamed " + live_ + " to " + previous_);

        if (const FileResult placed = RenameHeld(share_, copy_, live_); !placed) {
            std::string why = "renaming " + copy_ + " to " + live_ + " failed: " + placed.error;
            if (const FileResult back = RenameHeld(share_, previous_, live_); !back) {
                std::vector<std::string> stands = {
                    live_ + ": missing; the build that stood there is " + previous_ + " (renaming it back failed: " + back.error + ")",
                };
                if (!aside_.empty()) stands.push_back(aside_ + ": the build that was " + previous_);
                return Failed(std::move(why), stands);
            }
            std::vector<std::string> stands = {live_ + ": as it was (renamed back)"};
            RestoreAside(stands);
            return Failed(std::move(why), stands);
        }
        share_.done.push_back("renamed " + copy_ + " to " + live_ + ", the second of two renames: " + file_.label);
        return true;
    }

    // NAME.previous back in its place, after a later step failed.
    void RestoreAside(std::vector<std::string>& stands) {
        if (aside_.empty()) return;
        if (const FileResult back = RenameHeld(share_, aside_, previous_); !back)
            stands.push_back(aside_ + ": the build that was " + previous_ + " (renaming it back failed: " + back.error + ")");
    }

    // The copy goes, and so does a link set aside, which is only a second name of NAME.
    bool Failed(std::string why, std::vector<std::string> stands) {
        reason_ = std::move(why);
        onShare_.insert(onShare_.end(), stands.begin(), stands.end());
        if (!linkAside_.empty()) {
            if (const FileResult removed = share_.files.Remove(share_.folder + linkAside_); !removed)
                onShare_.push_back(linkAside_ + ": a second name of the build that was " + live_ + " before this publish (" +
                                   removed.error + "); a later publish removes it");
        }
        DiscardCopy(share_, live_, onShare_);
        return false;
    }

    Share& share_;
    const ShareFile& file_;
    const std::string& live_;
    const std::string previous_;
    const std::string copy_;
    std::string& reason_;
    std::vector<std::string>& onShare_;
    std::string aside_;      // the older NAME.previous, set aside
    std::string linkAside_;  // the link NAME.previous, set aside for the two renames
};

}  // namespace

bool SwapIn(Share& share, const ShareFile& file, bool published, std::string& reason, std::vector<std::string>& onShare) {
    return Swap(share, file, reason, onShare).Run(published);
}

}  // namespace pelimar
