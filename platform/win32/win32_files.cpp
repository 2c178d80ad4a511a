#include <algorithm>
#include <string>
#include <vector>

#include "win32_handle.h"
#include "win32_system.h"

namespace pelimar {

namespace {

bool WriteAll(HANDLE file, std::string_view content) {
    constexpr std::size_t kChunk = 1 << 20;
    while (!content.empty()) {
        const DWORD want = static_cast<DWORD>(std::min(content.size(), kChunk));
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), want, &written, nullptr) || written == 0) return false;
        content.remove_prefix(written);
    }
    return true;
}

// A name of ours beside `path`, no longer than the target's own name where that can be, so it
// fits wherever the target fits (near MAX_PATH too): "Sales.dpr" -> "Sales.~2a".
std::string NameBeside(const std::string& path, unsigned attempt) {
    const std::size_t split = path.find_last_of("\\/:");
    const std::size_t nameStart = split == std::string::npos ? 0 : split + 1;
    // By hand: a printf of the C library's would link its whole formatter into the window.
    constexpr char kHexDigits[] = "0123456789abcdef";
    const char mark[] = {'~', kHexDigits[(attempt >> 4) & 15u], kHexDigits[attempt & 15u], '\0'};
    const std::size_t keep = path.size() - nameStart > 3 ? path.size() - 3 : path.size();
    return path.substr(0, keep) + mark;
}

constexpr unsigned kNamesBeside = 256;

// A new, empty file of ours beside `path`, open for writing; its name goes to `temp`.
FileHandle CreateFileBeside(const std::string& path, std::string& temp) {
    for (unsigned attempt = 0; attempt < kNamesBeside; ++attempt) {
        temp = NameBeside(path, attempt);
        FileHandle file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid() || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) return file;
    }
    return FileHandle();
}

// A free name beside `path` other than `taken`, for the replaced file while it is swapped out.
std::optional<std::string> FreeNameBeside(const std::string& path, const std::string& taken) {
    for (unsigned attempt = 0; attempt < kNamesBeside; ++attempt) {
        std::string name = NameBeside(path, attempt);
        if (name != taken && GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            return name;
    }
    return std::nullopt;
}

// What ReplaceFileA carries over from the replaced file on Windows, given to the written file
// beforehand too: Wine's ReplaceFileA only renames. Each piece is a courtesy; where one cannot be
// read or set, the file keeps what a new file gets.
void TakeOverWhatTheUserSet(const std::string& path, const std::string& temp) {
    const FileHandle old(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!old.Valid() || !GetFileInformationByHandle(old.Get(), &info)) return;
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};  // times left at zero stay as they are
    basic.CreationTime.LowPart = info.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(info.ftCreationTime.dwHighDateTime);
    basic.FileAttributes = (info.dwFileAttributes & kKept) != 0 ? (info.dwFileAttributes & kKept) : FILE_ATTRIBUTE_NORMAL;
    const FileHandle fresh(CreateFileA(temp.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (fresh.Valid()) SetFileInformationByHandle(fresh.Get(), FileBasicInfo, &basic, sizeof basic);
    DWORD size = 0;
    GetKernelObjectSecurity(old.Get(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    if (size > 0 && GetKernelObjectSecurity(old.Get(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size))
        SetFileSecurityA(temp.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
}

// The written `temp` takes the place of the existing `path`, which lends it its attributes,
// security descriptor and creation time. Given a backup name, ReplaceFileA leaves the old file
// there or in place whatever fails; without one, a failed rename can leave no file at all.
bool ReplaceWith(const std::string& path, const std::string& temp, std::string& error) {
    const std::optional<std::string> backup = FreeNameBeside(path, temp);
    if (!backup) {
        error = SystemErrorText(ERROR_FILE_EXISTS);
        return false;
    }
    if (ReplaceFileA(path.c_str(), temp.c_str(), backup->c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        DeleteFileA(backup->c_str());
        return true;
    }
    error = SystemErrorText(GetLastError());
    // The backup name was free: whatever holds it now is the replaced file, moved aside or
    // copied. It goes back, or away once the file is in place again; never both.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        MoveFileExA(backup->c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
    } else {
        DeleteFileA(backup->c_str());
    }
    return false;
}

// A target that another program holds open in any way is refused, as an exclusive open for
// writing would refuse it. The rename alone refuses only holders that deny deletion; the others
// would go on reading a file that is gone.
bool OpenByNobodyElse(const std::string& path) {
    const FileHandle probe(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.Valid() || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::string SystemErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
    return message;
}

bool Win32System::PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Win32System::IsFolder(const std::string& path) { return FolderExists(path); }

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32System::SameFile(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, FullPath(a).c_str(), -1, FullPath(b).c_str(), -1) ==
           CSTR_EQUAL;
}

std::optional<std::string> Win32System::ReadWholeFile(const std::string& path, std::string& error) {
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        error = SystemErrorText(GetLastError());
        return std::nullopt;
    }
    std::string content;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) content.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            error = SystemErrorText(GetLastError());
            return std::nullopt;
        }
        if (got == 0) return content;
        content.append(buffer, got);
    }
}

// The new text goes to a temporary file beside the target, reaches the disk, and only then
// takes the target's name: a full disk or a lost share never leaves a truncated file.
bool Win32System::WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "it is a folder";
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = "the file is read-only";
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && !OpenByNobodyElse(path)) {
        error = SystemErrorText(GetLastError());
        return false;
    }

    std::string temp;
    FileHandle file = CreateFileBeside(path, temp);
    if (!file.Valid()) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    bool ok = WriteAll(file.Get(), content) && FlushFileBuffers(file.Get());
    if (!ok) error = SystemErrorText(GetLastError());
    if (!file.Close() && ok) {
        error = SystemErrorText(GetLastError());
        ok = false;
    }
    if (ok && attributes != INVALID_FILE_ATTRIBUTES) {
        TakeOverWhatTheUserSet(path, temp);
        ok = ReplaceWith(path, temp, error);
    } else if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = SystemErrorText(GetLastError());
        ok = false;
    }
    if (!ok) DeleteFileA(temp.c_str());
    return ok;
}

std::string Win32System::AnsiToUtf8(const std::string& text) {
    if (text.empty()) return text;
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wideLength <= 0) return text;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return text;
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace pelimar
