/*
 * Carries out publishing's file operations through the ANSI Windows calls and turns their failures
 * into a FileStatus with the system's error text. Apart from Names, which answers through `error`,
 * the operations that can fail report through Fault. ReadWhole and ReadBack differ in buffer and
 * open flags and share ReadOpened. ReadBack's fallback to a plain read relies on WriteCopy having
 * flushed the file. Times travel as one 64-bit FileTime, split into FILETIME halves where Windows
 * needs them.
 */
#include "win32_publish_files.h"

#include <algorithm>

#include "win32_handle.h"
#include "win32_system.h"

namespace pelimar {

namespace {

// A search handle is closed with FindClose, not CloseHandle, and a failed search gives
// INVALID_HANDLE_VALUE rather than null, so it needs traits of its own.
struct FindHandleTraits {
    using Value = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE handle) { return FindClose(handle) != FALSE; }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

// Memory on a page boundary, as unbuffered reads need.
struct PagesTraits {
    using Value = void*;
    static void* Invalid() { return nullptr; }
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation.
    static bool Close(void* pages) { return VirtualFree(pages, 0, MEM_RELEASE) != FALSE; }
};
using Pages = UniqueHandle<PagesTraits>;

constexpr DWORD kChunk = 1 << 20;  // a multiple of every sector size

// Settles what access denied means, the one code that Fault judges by it. `Any`, used for facts,
// renaming and deleting, counts it as in use; `Writing`, used for opening, writing and linking,
// counts it as a plain failure. Sharing and lock violations are in use either way.
enum class Holding { Writing, Any };

// What the last error says: `holding` tells which refusals mean another process holds the file.
template <typename Result = FileResult>
Result Fault(DWORD code, Holding holding = Holding::Any) {
    Result result;
    result.error = SystemErrorText(code);
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            result.status = FileStatus::Missing;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            result.status = FileStatus::InUse;
            break;
        case ERROR_ACCESS_DENIED:
            result.status = holding == Holding::Any ? FileStatus::InUse : FileStatus::Failed;
            break;
        default:
            result.status = FileStatus::Failed;
    }
    return result;
}

FileTime TimeOf(const FILETIME& time) {
    // The high half must be widened before the shift: high 1 and low 5 give 4294967301, where a
    // 32-bit shift by 32 would be undefined.
    return static_cast<FileTime>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(FileTime time) {
    const auto ticks = static_cast<std::uint64_t>(time);
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Reads `file` to its end into `content`, `kChunk` bytes at a time into `buffer`.
bool ReadRest(HANDLE file, char* buffer, std::string& content) {
    for (;;) {
        DWORD got = 0;
        // `buffer` must hold `kChunk` bytes. A successful read of 0 bytes is the end of the file;
        // a shorter read than asked for is not, so the loop goes on.
        if (!::ReadFile(file, buffer, kChunk, &got, nullptr)) return false;
        if (got == 0) return true;
        content.append(buffer, got);
    }
}

// The whole of a file opened with `flags`, its last-write time from the same handle.
FileContent ReadOpened(PublishFiles& files, const std::string& path, DWORD flags, char* buffer) {
    // Other readers are let in, but no process can open the file for writing while this handle is
    // open, so the time and the bytes belong to the same state.
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file.Valid()) return Fault<FileContent>(GetLastError(), Holding::Writing);
    FILETIME written{};
    FileContent content;
    // The error code is taken while the return value is built, before the destructor closes the
    // handle and could change it.
    if (!GetFileTime(file.Get(), nullptr, nullptr, &written) || !ReadRest(file.Get(), buffer, content.bytes))
        return Fault<FileContent>(GetLastError(), Holding::Writing);
    content.stamp = {TimeOf(written), files.AgeOf(TimeOf(written))};
    return content;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // The minimum is taken as size_t, before narrowing to DWORD, so a huge size is not cut
        // off. 2.5 MiB goes out as 1, 1 and 0.5 MiB, fewer bytes at a time if Windows accepts
        // less.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), want, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> Win32PublishFiles::Names(const std::string& folder, std::string& error) {
    WIN32_FIND_DATAA found{};
    // `folder` must end with a separator, as the pattern is appended directly; without one,
    // `C:\net*` would list the siblings of `net`. The names of subfolders are listed as well.
    const FindHandle find(FindFirstFileA((folder + "*").c_str(), &found));
    if (!find.Valid()) {
        error = SystemErrorText(GetLastError());
        return std::nullopt;
    }
    std::vector<std::string> names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.Get(), &found));
    return names;
}

FileFacts Win32PublishFiles::Facts(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return Fault<FileFacts>(GetLastError());
    FileFacts facts;
    facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts.stamp = {TimeOf(data.ftLastWriteTime), AgeOf(TimeOf(data.ftLastWriteTime))};
    return facts;
}

FileContent Win32PublishFiles::ReadWhole(const std::string& path) {
    std::string buffer(kChunk, '\0');
    return ReadOpened(*this, path, FILE_FLAG_SEQUENTIAL_SCAN, buffer.data());
}

FileContent Win32PublishFiles::ReadBack(const std::string& path) {
    const Pages buffer(VirtualAlloc(nullptr, kChunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!buffer.Valid()) return Fault<FileContent>(GetLastError());
    // Missing and InUse are returned as they are; a second open is tried only after Failed.
    FileContent content = ReadOpened(*this, path, FILE_FLAG_NO_BUFFERING, static_cast<char*>(buffer.Get()));
    // A file system that takes no unbuffered reads: the copy was flushed, so a plain read
    // still reads what reached the disk or the server, if perhaps from this machine's cache.
    if (content.status == FileStatus::Failed)
        content = ReadOpened(*this, path, 0, static_cast<char*>(buffer.Get()));
    return content;
}

FileResult Win32PublishFiles::WriteCopy(const std::string& path, std::string_view bytes, FileTime time) {
    // CREATE_NEW fails when the name exists, so no file is overwritten here. Sharing mode 0 keeps
    // other processes from opening the copy until it is closed.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return Fault(GetLastError(), Holding::Writing);
    const FILETIME written = FileTimeOf(time);
    // The time stamp after the last write, which would set it again, and before the close.
    if (!WriteAll(file.Get(), bytes) || !FlushFileBuffers(file.Get()) || !SetFileTime(file.Get(), nullptr, nullptr, &written) ||
        !FlushFileBuffers(file.Get()))
        return Fault(GetLastError(), Holding::Writing);
    // Closed by hand because a failure to close must reach the caller, which the destructor could
    // not report.
    if (!file.Close()) return Fault(GetLastError(), Holding::Writing);
    return {};
}

FileResult Win32PublishFiles::Rename(const std::string& from, const std::string& to) {
    // An existing target is replaced. Without MOVEFILE_COPY_ALLOWED a move to another volume fails
    // instead of turning into a copy.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return Fault(GetLastError());
    return {};
}

FileResult Win32PublishFiles::Link(const std::string& from, const std::string& to) {
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) return {};
    const DWORD code = GetLastError();
    FileResult result = Fault(code, Holding::Writing);
    if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED)
        result.status = FileStatus::Unsupported;
    return result;
}

FileResult Win32PublishFiles::Remove(const std::string& path) {
    // A failure to read or change the attributes is not reported here: DeleteFileA is tried
    // regardless, and its error is the answer.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    if (!DeleteFileA(path.c_str())) return Fault(GetLastError());
    return {};
}

FileTime Win32PublishFiles::Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return TimeOf(now);
}

FileAge Win32PublishFiles::AgeOf(FileTime time) {
    const FILETIME utc = FileTimeOf(time);
    FILETIME local{};
    WORD date = 0, clock = 0;
    // The DOS date goes in the high word and the time in the low one: local midnight on 1 January
    // 1980 is 0x00210000. DOS times count in steps of two seconds, so close file times can share
    // an age, and years before 1980 give kNoAge.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &clock)) return kNoAge;
    return static_cast<FileAge>((static_cast<std::uint32_t>(date) << 16) | clock);
}

}  // namespace pelimar
