#include <algorithm>
#include <string>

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

// The directory part with its separator ("C:\Work\", "C:"), or "." for a bare name.
std::string DirectoryOf(const std::string& path) {
    const std::size_t split = path.find_last_of("\\/:");
    return split == std::string::npos ? std::string(".") : path.substr(0, split + 1);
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

    char temp[MAX_PATH];
    if (GetTempFileNameA(DirectoryOf(path).c_str(), "pel", 0, temp) == 0) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    FileHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    bool ok = file.Valid() && WriteAll(file.Get(), content) && FlushFileBuffers(file.Get());
    if (!ok) error = SystemErrorText(GetLastError());
    if (!file.Close() && ok) {
        error = SystemErrorText(GetLastError());
        ok = false;
    }
    if (ok && !MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = SystemErrorText(GetLastError());
        ok = false;
    }
    if (!ok) DeleteFileA(temp);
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
