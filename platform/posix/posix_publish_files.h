#pragma once
// Publishing's file operations on Linux and other POSIX systems.

#include <optional>
#include <string>

#include "publish_files.h"

namespace pelimar {

class PosixPublishFiles final : public PublishFiles {
public:
    // A mounted SMB/CIFS share whose server and share name are those of `netDir`.
    std::optional<std::string> ReachableFolder(const std::string& netDir) override;
    std::optional<std::vector<std::string>> Names(const std::string& folder, std::string& error) override;
    FileFacts Facts(const std::string& path) override;
    // A read lease tells a file some process has open for writing (fcntl F_SETLEASE refuses it
    // with EAGAIN); where no lease can be had, a size or time that changes while it is read.
    FileContent ReadWhole(const std::string& path) override;
    // O_DIRECT where the file system takes it; elsewhere the file's cached pages are dropped first.
    FileContent ReadBack(const std::string& path) override;
    FileResult WriteCopy(const std::string& path, std::string_view bytes, FileTime time) override;
    // EBUSY and ETXTBSY (a CIFS mount's sharing violation) count as in use.
    FileResult Rename(const std::string& from, const std::string& to) override;
    // EPERM (link(2)'s answer on a file system without hard links), EOPNOTSUPP and ENOSYS count
    // as unsupported.
    FileResult Link(const std::string& from, const std::string& to) override;
    FileResult Remove(const std::string& path) override;
    FileTime Now() override;
    FileAge AgeOf(FileTime time) override;
    void Pause(int milliseconds) override;
};

// The mounts as /proc/self/mountinfo lists them, or nothing where it cannot be read.
std::optional<std::string> MountInfo();

// Pieces of the above, exposed for tests.

// The folder a mount listed in `mountInfo` (as /proc/self/mountinfo lists them) shows for
// `netDir` (\\server\share\dir\), server and share compared ignoring letter case; the most
// specific mount wins.
std::optional<std::string> MountedFolderFromMounts(const std::string& netDir, const std::string& mountInfo);

// The age FileAge gives `time` where local time is `utcOffsetSeconds` ahead of UTC. Windows
// converts every time with today's offset, whatever the offset was at that date; so does this.
FileAge AgeWithOffset(FileTime time, long utcOffsetSeconds);

}  // namespace pelimar
