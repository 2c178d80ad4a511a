#pragma once
// A share that is read but never written: every question goes to the real one, and what a
// publish would write, rename, link and remove is kept instead, so that a dry run can say it. Later
// questions see the kept changes, so the publish runs on as it would.

#include <map>
#include <string>
#include <vector>

#include "publish_files.h"

namespace pelimar {

class RecordingPublishFiles final : public PublishFiles {
public:
    struct Operation {
        enum class Kind { Write, Rename, Link, Remove };
        Kind kind = Kind::Write;
        std::string path;        // written, renamed, linked or removed
        std::string to;          // Rename: the new name; Link: the second name
        std::uint64_t size = 0;  // Write: the bytes written
        FileAge age = kNoAge;    // Write: the age the copy would get

        bool operator==(const Operation&) const = default;
    };

    explicit RecordingPublishFiles(PublishFiles& real) : real_(real) {}

    // In the order the publish asked for them.
    const std::vector<Operation>& Operations() const { return operations_; }

    std::optional<std::string> ReachableFolder(const std::string& netDir) override { return real_.ReachableFolder(netDir); }
    std::optional<std::vector<std::string>> Names(const std::string& folder, std::string& error) override;
    FileFacts Facts(const std::string& path) override;
    FileContent ReadWhole(const std::string& path) override;
    FileContent ReadBack(const std::string& path) override { return ReadWhole(path); }
    // Refused, as the real one would be, when the name is taken.
    FileResult WriteCopy(const std::string& path, std::string_view bytes, FileTime time) override;
    FileResult Rename(const std::string& from, const std::string& to) override;
    // Refused, as the real one would be, when the second name is taken.
    FileResult Link(const std::string& from, const std::string& to) override;
    FileResult Remove(const std::string& path) override;
    FileTime Now() override { return real_.Now(); }
    FileAge AgeOf(FileTime time) override { return real_.AgeOf(time); }
    // Nothing recorded is ever in use: nothing waits.
    void Pause(int) override {}

private:
    // What a name holds after the recorded changes: nothing, a copy written here, or the file
    // that stood under another name.
    struct Entry {
        bool present = false;
        bool written = false;
        std::string bytes;     // written
        FileStamp stamp;       // written
        std::string realPath;  // not written: where the file really is
    };
    // The name's entry: recorded, or the real file as it stands.
    Entry Lookup(const std::string& path);

    PublishFiles& real_;
    std::map<std::string, Entry> changed_;
    std::vector<Operation> operations_;
};

}  // namespace pelimar
