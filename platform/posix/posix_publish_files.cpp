#include "posix_publish_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_handles.h"

namespace pelimar {

namespace {

struct DirectoryTraits {
    using Value = DIR*;
    static DIR* Invalid() { return nullptr; }
    static bool Close(DIR* directory) { return closedir(directory) == 0; }
};
using Directory = UniqueHandle<DirectoryTraits>;

FileStatus StatusOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileStatus::Missing;
        case EBUSY:
        case ETXTBSY:
            return FileStatus::InUse;
        default:
            return FileStatus::Failed;
    }
}

template <typename Result = FileResult>
Result Fault(int error) {
    Result result;
    result.status = StatusOf(error);
    result.error = std::strerror(error);
    return result;
}

FileTime TimeOf(const struct stat& info) { return FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec); }

// Appends the rest of `fd` to `bytes`, `chunk` bytes at a time into `buffer`; false on a failed read.
bool ReadRest(int fd, char* buffer, std::size_t chunk, std::string& bytes) {
    for (;;) {
        const ssize_t got = read(fd, buffer, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// A read lease on a file open for reading, given back by scope. The kernel refuses one with
// EAGAIN while any process has the file open for writing. A writer that opens the file meanwhile
// waits until the lease is given back; the signal that tells us so (SIGIO, which would end the
// process) is ignored while the lease is held.
class ReadLease {
public:
    explicit ReadLease(int fd) : fd_(fd) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGIO, &ignore, &saved_);
        held_ = fcntl(fd_, F_SETLEASE, F_RDLCK) == 0;
        error_ = held_ ? 0 : errno;
    }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;
    ~ReadLease() {
        if (held_) fcntl(fd_, F_SETLEASE, F_UNLCK);
        sigaction(SIGIO, &saved_, nullptr);
    }
    // A writer has the file open. Other refusals (a file of another user's, a file system
    // without leases) tell nothing.
    bool Refused() const { return error_ == EAGAIN; }

private:
    int fd_;
    bool held_ = false;
    int error_ = 0;
    struct sigaction saved_ {};
};

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kDirectAlignment = 4096;

}  // namespace

std::optional<std::string> PosixPublishFiles::ReachableFolder(const std::string& netDir) {
    const std::optional<std::string> mounts = MountInfo();
    return mounts ? MountedFolderFromMounts(netDir, *mounts) : std::nullopt;
}

std::optional<std::vector<std::string>> PosixPublishFiles::Names(const std::string& folder, std::string& error) {
    const Directory directory(opendir(folder.c_str()));
    if (!directory.Valid()) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory.Get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

FileFacts PosixPublishFiles::Facts(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return Fault<FileFacts>(errno);
    FileFacts facts;
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.stamp = {TimeOf(info), AgeOf(TimeOf(info))};
    return facts;
}

FileContent PosixPublishFiles::ReadWhole(const std::string& path) {
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return Fault<FileContent>(errno);
    struct stat before {}, after {};
    if (fstat(fd.Get(), &before) != 0) return Fault<FileContent>(errno);
    if (!S_ISREG(before.st_mode)) return Fault<FileContent>(EISDIR);
    FileContent content;
    {
        const ReadLease lease(fd.Get());
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        content.bytes.reserve(static_cast<std::size_t>(before.st_size));
        if (lease.Refused() || !ReadRest(fd.Get(), buffer.get(), kChunk, content.bytes) || fstat(fd.Get(), &after) != 0) {
            const int error = lease.Refused() ? EAGAIN : errno;
            content = Fault<FileContent>(error);
            if (error == EAGAIN) content.status = FileStatus::InUse;
            return content;
        }
    }
    // Where no lease could tell, a writer still shows in the file changing under the read.
    if (after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || content.bytes.size() != static_cast<std::size_t>(after.st_size)) {
        content = Fault<FileContent>(EAGAIN);
        content.status = FileStatus::InUse;
        return content;
    }
    content.stamp = {TimeOf(before), AgeOf(TimeOf(before))};
    return content;
}

FileContent PosixPublishFiles::ReadBack(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    const bool direct = fd.Valid();
    if (!direct) fd = FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return Fault<FileContent>(errno);
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) return Fault<FileContent>(errno);
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, Free> buffer(static_cast<char*>(std::aligned_alloc(kDirectAlignment, kChunk)));
    if (!buffer) return Fault<FileContent>(ENOMEM);
    FileContent content;
    content.stamp = {TimeOf(info), AgeOf(TimeOf(info))};
    if (direct && ReadRest(fd.Get(), buffer.get(), kChunk, content.bytes)) return content;
    // No direct reads here: the pages written are on the disk (the copy was flushed), so the
    // cached ones can go, and the read comes from the disk or the server.
    content.bytes.clear();
    if (direct && lseek(fd.Get(), 0, SEEK_SET) != 0) return Fault<FileContent>(errno);
    (void)posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_DONTNEED);
    if (!ReadRest(fd.Get(), buffer.get(), kChunk, content.bytes)) return Fault<FileContent>(errno);
    return content;
}

FileResult PosixPublishFiles::WriteCopy(const std::string& path, std::string_view bytes, FileTime time) {
    FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid()) return Fault(errno);
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t written = write(fd.Get(), rest.data(), std::min(rest.size(), kChunk));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Fault(written == 0 ? ENOSPC : errno);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (fsync(fd.Get()) != 0) return Fault(errno);
    // The time stamp after the last write, which would otherwise set it again; then flushed too.
    const std::int64_t seconds = UnixSecondsOf(time);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(seconds), static_cast<long>((time - FileTimeFromUnix(seconds)) * 100)}};
    if (futimens(fd.Get(), times) != 0 || fsync(fd.Get()) != 0) return Fault(errno);
    if (!fd.Close()) return Fault(errno);
    return {};
}

FileResult PosixPublishFiles::Rename(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return Fault(errno);
    return {};
}

FileResult PosixPublishFiles::Link(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) == 0) return {};
    const int error = errno;
    FileResult result = Fault(error);
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) result.status = FileStatus::Unsupported;
    return result;
}

FileResult PosixPublishFiles::Remove(const std::string& path) {
    if (unlink(path.c_str()) != 0) return Fault(errno);
    return {};
}

FileTime PosixPublishFiles::Now() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromUnix(now.tv_sec, now.tv_nsec);
}

FileAge PosixPublishFiles::AgeOf(FileTime time) {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return AgeWithOffset(time, local.tm_gmtoff);
}

FileAge AgeWithOffset(FileTime time, long utcOffsetSeconds) {
    const auto local = static_cast<std::time_t>(UnixSecondsOf(time) + utcOffsetSeconds);
    struct tm fields {};
    if (gmtime_r(&local, &fields) == nullptr) return kNoAge;
    return DosFileAge(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

void PosixPublishFiles::Pause(int milliseconds) {
    timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace pelimar
