#include <algorithm>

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

std::optional<std::string> Win32System::ReadFile(const std::string& path) {
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::nullopt;
    std::string content;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) content.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        if (got == 0) return content;
        content.append(buffer, got);
    }
}

// The new text goes to a temporary file beside the target, reaches the disk, and only then
// takes the target's name: a full disk or a lost share never leaves a truncated file.
bool Win32System::ReplaceFile(const std::string& path, std::string_view content) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;
    if (attributes != INVALID_FILE_ATTRIBUTES && !OpenByNobodyElse(path)) return false;

    char temp[MAX_PATH];
    if (GetTempFileNameA(DirectoryOf(path).c_str(), "pel", 0, temp) == 0) return false;
    FileHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const bool written = file.Valid() && WriteAll(file.Get(), content) && FlushFileBuffers(file.Get());
    if (!file.Close() || !written ||
        !MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp);
        return false;
    }
    return true;
}

}  // namespace pelimar
