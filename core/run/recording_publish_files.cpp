/*
 * Plays a publishing run without touching the share. Writes, renames, links and removals go into
 * `changed_`, a map from path to what would stand there, and are listed in `operations_` when they
 * succeed. Queries try that map first and the real files after it, so later steps see the effects
 * of earlier ones. An entry that is present but not written leads through `realPath` to a real
 * file, and a blank entry marks a path as gone.
 */
#include "recording_publish_files.h"

#include <algorithm>

namespace pelimar {

namespace {

const char* const kMissing = "The system cannot find the file specified";

// `path` names a file right inside `folder`: our own names hold no separator.
bool DirectlyInside(const std::string& path, const std::string& folder) {
    // `folder` ends with its separator, so the search starts just after it, and a separator found
    // there means a deeper folder.
    return path.size() > folder.size() && path.starts_with(folder) &&
           path.find_first_of("\\/", folder.size()) == std::string::npos;
}

}  // namespace

RecordingPublishFiles::Entry RecordingPublishFiles::Lookup(const std::string& path) {
    if (const auto it = changed_.find(path); it != changed_.end()) return it->second;
    Entry entry;
    // Any status but Missing counts as present, so a file that cannot be queried is passed on to
    // the real files, which report the fault.
    entry.present = real_.Facts(path).status != FileStatus::Missing;
    entry.realPath = path;
    return entry;
}

std::optional<std::vector<std::string>> RecordingPublishFiles::Names(const std::string& folder, std::string& error) {
    std::optional<std::vector<std::string>> names = real_.Names(folder, error);
    if (!names) return names;
    for (const auto& [path, entry] : changed_) {
        if (!DirectlyInside(path, folder)) continue;
        const std::string name = path.substr(folder.size());
        // Erased before it is added again, so that a real file written over or renamed onto is
        // listed once.
        std::erase(*names, name);
        if (entry.present) names->push_back(name);
    }
    std::sort(names->begin(), names->end());
    return names;
}

FileFacts RecordingPublishFiles::Facts(const std::string& path) {
    const Entry entry = Lookup(path);
    if (!entry.present) {
        FileFacts facts;
        facts.status = FileStatus::Missing;
        facts.error = kMissing;
        return facts;
    }
    // After Sales.exe is renamed to Sales.exe.previous, the new name's entry still has Sales.exe
    // as its `realPath`, and the real file is asked under that name.
    if (!entry.written) return real_.Facts(entry.realPath);
    FileFacts facts;
    facts.size = entry.bytes.size();
    facts.stamp = entry.stamp;
    return facts;
}

FileContent RecordingPublishFiles::ReadWhole(const std::string& path) {
    const Entry entry = Lookup(path);
    if (entry.present && !entry.written) return real_.ReadWhole(entry.realPath);
    FileContent content;
    if (!entry.present) {
        content.status = FileStatus::Missing;
        content.error = kMissing;
        return content;
    }
    content.bytes = entry.bytes;
    content.stamp = entry.stamp;
    return content;
}

FileResult RecordingPublishFiles::WriteCopy(const std::string& path, std::string_view bytes, FileTime time) {
    if (Lookup(path).present) return FileResult::Fault(FileStatus::Failed, "The file exists");
    Entry entry;
    entry.present = entry.written = true;
    entry.bytes = std::string(bytes);
    // The age comes from the real machine, so that it compares with the ages of real files.
    entry.stamp = {time, real_.AgeOf(time)};
    changed_[path] = entry;
    operations_.push_back({Operation::Kind::Write, path, "", bytes.size(), entry.stamp.age});
    return {};
}

FileResult RecordingPublishFiles::Rename(const std::string& from, const std::string& to) {
    const Entry entry = Lookup(from);
    if (!entry.present) return FileResult::Fault(FileStatus::Missing, kMissing);
    changed_[to] = entry;
    // The blank entry hides the real file, which is still there under the old name.
    changed_[from] = Entry{};
    operations_.push_back({Operation::Kind::Rename, from, to, 0, kNoAge});
    return {};
}

FileResult RecordingPublishFiles::Link(const std::string& from, const std::string& to) {
    const Entry entry = Lookup(from);
    if (!entry.present) return FileResult::Fault(FileStatus::Missing, kMissing);
    if (Lookup(to).present) return FileResult::Fault(FileStatus::Failed, "The file exists");
    // Nothing recorded is written to again: a second name may hold what the first holds.
    changed_[to] = entry;
    operations_.push_back({Operation::Kind::Link, from, to, 0, kNoAge});
    return {};
}

FileResult RecordingPublishFiles::Remove(const std::string& path) {
    if (!Lookup(path).present) return FileResult::Fault(FileStatus::Missing, kMissing);
    changed_[path] = Entry{};
    operations_.push_back({Operation::Kind::Remove, path, "", 0, kNoAge});
    return {};
}

}  // namespace pelimar
