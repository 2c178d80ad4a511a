#pragma once
// An in-memory share (and build folder) for core tests of publishing: files with last-write
// times, a clock, a time zone, and faults to inject: a full share, a read-back that differs, a
// time stamp that does not hold, renames, links and removals refused.

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "publish_files.h"

namespace pelimar::testing {

class FakeShare : public PublishFiles {
public:
    struct File {
        std::string bytes;
        FileTime time = 0;
        bool operator==(const File&) const = default;
    };
    struct RenameFault {
        std::string from, to;  // file names (the part after the last separator)
        FileStatus status = FileStatus::Failed;
        int times = -1;  // how many tries it refuses; -1: every one
        // Set: refuses only a rename onto a file that is there (true), as Windows refuses to
        // replace a program in use, or only one onto a free name (false).
        std::optional<bool> replacing = std::nullopt;
    };

    std::map<std::string, File> files;      // by path
    std::set<std::string> folders;          // existing folders, ending with "\"
    std::set<std::string> beingWritten;     // ReadWhole answers InUse
    std::optional<std::string> reachable;   // ReachableFolder's answer
    FileTime now = FileTimeFromUnix(1'797'327'000);  // 2026-12-15 09:30:00 UTC
    std::int64_t utcOffsetSeconds = 3600;   // local time is an hour ahead

    std::optional<std::size_t> spaceLeft;   // bytes the share still takes; a copy that needs more stops there
    std::set<std::string> readBackDiffers;  // names whose read back has one byte changed
    std::set<std::string> timeNotKept;      // names that get the time of the close instead of the one given
    std::vector<RenameFault> renameFaults;
    std::set<std::string> removeRefused;    // names that cannot be removed: still running
    std::optional<FileStatus> linkRefused;  // every link is refused so: Unsupported, a share without hard links
    int pauses = 0;
    std::vector<std::string> log;           // every change, as Described() shows a recorded one

    std::optional<std::string> ReachableFolder(const std::string&) override { return reachable; }

    std::optional<std::vector<std::string>> Names(const std::string& folder, std::string& error) override {
        if (folders.count(folder) == 0) {
            error = "The system cannot find the path specified";
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (const auto& [path, file] : files)
            if (path.starts_with(folder) && path.find('\\', folder.size()) == std::string::npos) names.push_back(path.substr(folder.size()));
        return names;
    }

    FileFacts Facts(const std::string& path) override {
        FileFacts facts;
        const auto it = files.find(path);
        if (it == files.end()) return Missing<FileFacts>();
        facts.size = it->second.bytes.size();
        facts.stamp = {it->second.time, AgeOf(it->second.time)};
        return facts;
    }

    FileContent ReadWhole(const std::string& path) override {
        if (beingWritten.count(path) != 0) {
            FileContent content;
            content.status = FileStatus::InUse;
            content.error = "The process cannot access the file because it is being used by another process";
            return content;
        }
        const auto it = files.find(path);
        if (it == files.end()) return Missing<FileContent>();
        FileContent content;
        content.bytes = it->second.bytes;
        content.stamp = {it->second.time, AgeOf(it->second.time)};
        return content;
    }

    FileContent ReadBack(const std::string& path) override {
        FileContent content = ReadWhole(path);
        if (content && readBackDiffers.count(NameOf(path)) != 0 && !content.bytes.empty()) content.bytes.back() ^= 1;
        return content;
    }

    FileResult WriteCopy(const std::string& path, std::string_view bytes, FileTime time) override {
        if (files.count(path) != 0) return FileResult::Fault(FileStatus::Failed, "The file exists");
        File& file = files[path];
        log.push_back("write " + NameOf(path) + " " + AgeText(AgeOf(time)));
        if (spaceLeft && *spaceLeft < bytes.size()) {
            file.bytes = std::string(bytes.substr(0, *spaceLeft));
            file.time = now;
            spaceLeft = 0;
            return FileResult::Fault(FileStatus::Failed, "There is not enough space on the disk");
        }
        if (spaceLeft) *spaceLeft -= bytes.size();
        file.bytes = std::string(bytes);
        file.time = timeNotKept.count(NameOf(path)) != 0 ? now : time;
        return {};
    }

    FileResult Rename(const std::string& from, const std::string& to) override {
        for (RenameFault& fault : renameFaults) {
            if (fault.from != NameOf(from) || fault.to != NameOf(to) || fault.times == 0) continue;
            if (fault.replacing && *fault.replacing != (files.count(to) != 0)) continue;
            if (fault.times > 0) --fault.times;
            return FileResult::Fault(fault.status, fault.status == FileStatus::InUse
                                                       ? "The process cannot access the file because it is being used by another process"
                                                       : "Access is denied");
        }
        const auto it = files.find(from);
        if (it == files.end()) return Missing<FileResult>();
        File moved = it->second;
        files.erase(it);
        files[to] = std::move(moved);
        log.push_back("rename " + NameOf(from) + " -> " + NameOf(to));
        return {};
    }

    // A second name holding a copy: nothing here writes to a file in place.
    FileResult Link(const std::string& from, const std::string& to) override {
        if (linkRefused)
            return FileResult::Fault(*linkRefused, *linkRefused == FileStatus::Unsupported ? "The request is not supported"
                                                                                            : "Access is denied");
        const auto it = files.find(from);
        if (it == files.end()) return Missing<FileResult>();
        if (files.count(to) != 0) return FileResult::Fault(FileStatus::Failed, "Cannot create a file when that file already exists");
        files[to] = it->second;
        log.push_back("link " + NameOf(from) + " -> " + NameOf(to));
        return {};
    }

    FileResult Remove(const std::string& path) override {
        if (removeRefused.count(NameOf(path)) != 0) return FileResult::Fault(FileStatus::InUse, "Access is denied");
        if (files.erase(path) == 0) return Missing<FileResult>();
        log.push_back("remove " + NameOf(path));
        return {};
    }

    FileTime Now() override { return now; }

    // The DOS packing of the local time `utcOffsetSeconds` ahead of UTC.
    FileAge AgeOf(FileTime time) override {
        using namespace std::chrono;
        const sys_seconds local{seconds{UnixSecondsOf(time) + utcOffsetSeconds}};
        const sys_days day = floor<days>(local);
        const year_month_day date{day};
        const hh_mm_ss clock{local - day};
        return DosFileAge(int(date.year()), static_cast<int>(unsigned(date.month())), static_cast<int>(unsigned(date.day())),
                          static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                          static_cast<int>(clock.seconds().count()));
    }

    void Pause(int) override { ++pauses; }

    static std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

private:
    template <typename Result>
    static Result Missing() {
        Result result;
        result.status = FileStatus::Missing;
        result.error = "The system cannot find the file specified";
        return result;
    }
};

}  // namespace pelimar::testing
