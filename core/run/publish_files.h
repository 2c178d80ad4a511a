#pragma once
// What publishing a build to the share needs of the machine, beside SystemServices: whole files
// read while nobody writes them, copies written under a temporary name, stamped and read back,
// renames and removals. Each platform layer implements it; core tests use an in-memory share,
// and a dry run the recorder (recording_publish_files.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_age.h"

namespace pelimar {

enum class FileStatus {
    Done,
    Missing,      // the file, or its folder, is not there
    InUse,        // reading: another process has the file open for writing; renaming or removing:
                  // the system says another process holds it (retried for a while)
    Unsupported,  // linking: the file system makes no hard links (FAT, some SMB servers)
    Failed,       // anything else: `error` says what
};

struct FileResult {
    FileStatus status = FileStatus::Done;
    std::string error;  // the system's own text, when not Done

    explicit operator bool() const { return status == FileStatus::Done; }
    static FileResult Fault(FileStatus status, std::string error) { return {status, std::move(error)}; }
};

struct FileStamp {
    FileTime time = 0;
    FileAge age = kNoAge;  // as FileAge sees `time` on this machine
};

// A file's size and last-write time.
struct FileFacts : FileResult {
    std::uint64_t size = 0;
    FileStamp stamp;
};

// A whole file, and its last-write time from the same open.
struct FileContent : FileResult {
    std::string bytes;
    FileStamp stamp;
};

class PublishFiles {
public:
    virtual ~PublishFiles() = default;

    // The folder through which the network directory `netDir` ("\\server\share\dir\") is
    // reached from this machine, when the platform knows one.
    virtual std::optional<std::string> ReachableFolder(const std::string& netDir) = 0;
    // The names in `folder` (which ends with its separator), files and folders alike.
    virtual std::optional<std::vector<std::string>> Names(const std::string& folder, std::string& error) = 0;
    virtual FileFacts Facts(const std::string& path) = 0;
    // The whole file, opened so that others may only read it meanwhile: a file that another
    // process has open for writing (a compiler still writing it) is InUse.
    virtual FileContent ReadWhole(const std::string& path) = 0;
    // The whole file read again, past this machine's cache where the platform allows.
    virtual FileContent ReadBack(const std::string& path) = 0;
    // Creates `path`, which must not exist, with `bytes`, flushed to the disk or the server;
    // then gives it the last-write time `time`, after the last write, and closes it. A copy that
    // fails may leave part of the file behind.
    virtual FileResult WriteCopy(const std::string& path, std::string_view bytes, FileTime time) = 0;
    // `from` takes the name `to`, replacing a file of that name in one step.
    virtual FileResult Rename(const std::string& from, const std::string& to) = 0;
    // The file `from` gets the second name `to`, which must not exist: a hard link.
    virtual FileResult Link(const std::string& from, const std::string& to) = 0;
    virtual FileResult Remove(const std::string& path) = 0;
    virtual FileTime Now() = 0;
    // The age FileAge gives a file of last-write time `time` on this machine now.
    virtual FileAge AgeOf(FileTime time) = 0;
    // Waits before an operation the system refused as in use is tried again.
    virtual void Pause(int milliseconds) = 0;
};

}  // namespace pelimar
