#pragma once
// Publishing's file operations on Windows.

#include <windows.h>

#include "publish_files.h"

namespace pelimar {

class Win32PublishFiles final : public PublishFiles {
public:
    // The network directory itself: Windows reaches \\server\share names as they are.
    std::optional<std::string> ReachableFolder(const std::string& netDir) override { return netDir; }
    std::optional<std::vector<std::string>> Names(const std::string& folder, std::string& error) override;
    FileFacts Facts(const std::string& path) override;
    // Opened with FILE_SHARE_READ only: refused with a sharing violation while any process
    // (a compiler) holds it with write access.
    FileContent ReadWhole(const std::string& path) override;
    // FILE_FLAG_NO_BUFFERING: read from the disk or the server, not from this machine's cache.
    FileContent ReadBack(const std::string& path) override;
    FileResult WriteCopy(const std::string& path, std::string_view bytes, FileTime time) override;
    // A sharing violation, a lock violation and access denied (a file about to be deleted)
    // count as in use.
    FileResult Rename(const std::string& from, const std::string& to) override;
    // CreateHardLink. A file system without hard links (FAT, a server that refuses them) says
    // it does not support the call; that counts as unsupported, and a sharing violation as in use.
    FileResult Link(const std::string& from, const std::string& to) override;
    // A read-only file loses the attribute first: a program kept read-only on the share would
    // otherwise stay for ever.
    FileResult Remove(const std::string& path) override;
    FileTime Now() override;
    // As Delphi's FileAge converts: FileTimeToLocalFileTime, then FileTimeToDosDateTime.
    FileAge AgeOf(FileTime time) override;
    void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
};

}  // namespace pelimar
