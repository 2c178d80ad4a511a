#pragma once
// Puts a file into place on the share whole or not at all: a copy under a temporary name,
// flushed, stamped and read back, then renamed onto the published file in one step, which stays
// as NAME.previous by a hard link; where the share makes no links, or will not let the file be
// replaced, by two renames. What stands on the share after a failure is said, name by name.

#include <string>
#include <string_view>
#include <vector>

#include "publish_files.h"

namespace pelimar {

// The names a publish gives its own files beside NAME: the copy being written
// (NAME.<run>.pelimar-new, <run> this run's own, so that no run ever puts another one's copy into
// place), the file that was replaced, and a replaced file that had to be set aside
// (NAME.previous.<n>.pelimar-old: one still running from the share).
inline constexpr std::string_view kCopySuffix = ".pelimar-new";
inline constexpr std::string_view kPreviousSuffix = ".previous";
inline constexpr std::string_view kSetAsideSuffix = ".pelimar-old";

// A refused rename (another process holds the file: a desk copying it) is tried again every
// quarter of a second for up to 30 seconds.
inline constexpr int kRenamePauseMilliseconds = 250;
inline constexpr int kRenameTries = 120;
// The copy replacing the published file is tried for 5 seconds only: a desk's copy is done by
// then, while a program running from the share is never replaced, only renamed.
inline constexpr int kReplaceTries = 20;

// One file to put into place.
struct ShareFile {
    std::string name;  // its name on the share: Sales.exe
    std::string bytes;
    FileTime time = 0;  // the last-write time it gets
    std::string label;  // what it is, for the report: "the new build (2026-12-15 10:30:00)"
};

// The share's folder (ending with its separator), its files, and what was done there so far.
struct Share {
    PublishFiles& files;
    std::string folder;
    std::string run;                // this run's part of its copies' names: RunMark()
    std::vector<std::string> done;  // one line per change, in order
};

// A run's mark: the time it started, in hexadecimal 100-ns steps.
std::string RunMark(FileTime start);

// The name of the copy of `name` that the run marked `run` writes.
std::string CopyName(const std::string& name, const std::string& run);

// Removes the copies and set-aside files of `names` that a publish which did not finish left
// (or one running at the same time, which then fails and leaves the share as it was). One that
// cannot be removed stays, and is said.
void RemoveLeftovers(Share& share, const std::vector<std::string>& names);

// Writes the copy under its temporary name and checks that its time stamp holds (as the desks'
// FileAge sees it) and that its size and hash read back match. False, with the copy removed, when any of that fails.
bool StageCopy(Share& share, const ShareFile& file, std::string& reason);

// Removes a staged copy that will not go into place; false, said in `onShare`, when it stays.
bool DiscardCopy(Share& share, const std::string& name, std::vector<std::string>& onShare);

// Puts the staged copy into place, an older NAME.previous set aside first. The published file
// (when `published`) gets the second name NAME.previous, and the copy takes the name NAME,
// replacing it: NAME is never missing. Where the link is refused, or the replace is refused as in
// use after kReplaceTries, the link goes and two renames do it: NAME becomes NAME.previous, then
// the copy takes the name, a failed second rename undone. False with the reason and, in
// `onShare`, what stands there now; the copy is removed either way.
bool SwapIn(Share& share, const ShareFile& file, bool published, std::string& reason, std::vector<std::string>& onShare);

}  // namespace pelimar
