#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <climits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "large_pages.h"
#include "posix_handles.h"
#include "posix_system.h"

namespace pelimar {

namespace {

// Writes the pieces in order, as many at a time as one writev takes.
bool WriteAll(int fd, const std::vector<std::string_view>& pieces) {
    std::size_t next = 0;    // the first piece not yet written in full
    std::size_t offset = 0;  // how much of it is written
    std::vector<iovec> batch;
    while (next < pieces.size()) {
        batch.clear();
        for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX; ++i) {
            const std::string_view piece = pieces[i].substr(i == next ? offset : 0);
            if (!piece.empty()) batch.push_back({const_cast<char*>(piece.data()), piece.size()});
        }
        if (batch.empty()) break;
        const ssize_t written = writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        auto left = static_cast<std::size_t>(written);
        while (next < pieces.size() && pieces[next].size() - offset <= left) {
            left -= pieces[next++].size() - offset;
            offset = 0;
        }
        offset += left;
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool PosixSystem::PathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool PosixSystem::IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixSystem::SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Read straight into the string, sized by fstat: a large project is copied once, from the
// page cache. A file that grows meanwhile (or reports no size) is read on to its end.
std::optional<std::string> PosixSystem::ReadWholeFile(const std::string& path, std::string& error) {
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string content;
    struct stat info {};
    const std::size_t expected =
        fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    // Room for one byte more, so that reading a file of the expected size to its end never grows it.
    content.resize(expected + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == content.size()) content.resize(content.size() * 2 + (1 << 16));
        const ssize_t got = read(fd.Get(), content.data() + size, content.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    content.resize(size);
    return content;
}

namespace {

// Memory of our own, with all its pages in place before the read: for a large project, the
// faults of pages first touched cost more than everything else the rewrite does with the text,
// so the memory asks for large pages (large_pages.h) and is populated at once.
class PopulatedBytes final : public FileBytes {
public:
    // Owns `mapped` bytes at `mapping`; `data` within it is where the text goes.
    PopulatedBytes(void* mapping, std::size_t mapped, char* data) : mapping_(mapping), mapped_(mapped), data_(data) {}
    ~PopulatedBytes() override { munmap(mapping_, mapped_); }
    PopulatedBytes(const PopulatedBytes&) = delete;
    PopulatedBytes& operator=(const PopulatedBytes&) = delete;
    std::string_view View() const override { return {data_, size_}; }

    char* Data() { return data_; }
    void Use(std::size_t size) { size_ = size; }

private:
    void* mapping_;
    std::size_t mapped_;
    char* data_;
    std::size_t size_ = 0;
};

// Below this a string costs less than setting up a mapping.
constexpr off_t kPopulateFrom = 1 << 20;

// `capacity` bytes of our own, large pages asked for and every page in place.
std::unique_ptr<PopulatedBytes> MapPopulated(std::size_t capacity) {
    const std::size_t mapped = capacity + kLargePage;
    void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    char* data = static_cast<char*>(mapping) + ((kLargePage - address % kLargePage) % kLargePage);
    auto bytes = std::make_unique<PopulatedBytes>(mapping, mapped, data);
    // Advice only: without large pages (or without either call, on older kernels) the read
    // itself brings the pages in, as it would for a string.
    AskForLargePages(data, capacity);
#ifdef MADV_POPULATE_WRITE
    (void)madvise(data, capacity, MADV_POPULATE_WRITE);
#endif
    return bytes;
}

// Reads the whole of `fd` into `capacity` bytes at `data`; the size read, or nothing when the
// file fails to read or fills them all (given one byte more than it measured, it grew).
std::optional<std::size_t> ReadInto(int fd, char* data, std::size_t capacity) {
    std::size_t size = 0;
    while (size < capacity) {
        const ssize_t got = read(fd, data + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return size;
        size += static_cast<std::size_t>(got);
    }
    return std::nullopt;
}

// A large regular file's bytes in memory of our own; nothing when the file is small, not a
// regular file, fails to read or has grown.
std::unique_ptr<const FileBytes> ReadPopulated(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kPopulateFrom) return nullptr;
    const auto capacity = static_cast<std::size_t>(info.st_size) + 1;
    std::unique_ptr<PopulatedBytes> bytes = MapPopulated(capacity);
    if (!bytes) return nullptr;
    const std::optional<std::size_t> size = ReadInto(fd, bytes->Data(), capacity);
    if (!size) return nullptr;
    bytes->Use(*size);
    return bytes;
}

}  // namespace

// The file's bytes are copied into memory of our own, never mapped from the file: a mapped file
// that another program shrinks meanwhile (an editor saving in place) would kill the reader.
std::unique_ptr<const FileBytes> PosixSystem::ReadWholeFileBytes(const std::string& path, std::string& error) {
    {
        const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.Valid()) {
            error = std::strerror(errno);
            return nullptr;
        }
        if (std::unique_ptr<const FileBytes> bytes = ReadPopulated(fd.Get())) return bytes;
    }
    // A small file, or a failed or outgrown read: read again, into a string, to its end.
    std::optional<std::string> text = ReadWholeFile(path, error);
    return text ? std::make_unique<const StringBytes>(std::move(*text)) : nullptr;
}

// The new text goes to a temporary file beside the target, reaches the disk, and only then
// takes the target's name: a full disk or a lost share never leaves a truncated file.
bool PosixSystem::WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    return WritePiecesAtomically(path, {content}, error);
}

bool PosixSystem::WritePiecesAtomically(const std::string& requested, const std::vector<std::string_view>& content,
                                        std::string& error) {
    // A link stays a link: its target gets the new text.
    std::string path = requested;
    if (char* resolved = realpath(requested.c_str(), nullptr)) {
        path = resolved;
        free(resolved);
    }
    struct stat old {};
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (exists && (old.st_mode & 0222) == 0) {  // read-only stays so
        error = "the file is read-only";
        return false;
    }

    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = DirectoryOf(path) + "/." + name + ".XXXXXX";
    FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        error = std::strerror(errno);
        return false;
    }

    const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
    // Another user's file keeps its owner and group where we may give them; elsewhere it
    // becomes ours, as any rewrite by another program would.
    if (exists && fchown(fd.Get(), old.st_uid, old.st_gid) != 0) (void)!fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid);
    bool ok = WriteAll(fd.Get(), content) && fchmod(fd.Get(), mode) == 0 && fsync(fd.Get()) == 0;
    if (!ok) error = std::strerror(errno);
    if (!fd.Close() && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace pelimar
