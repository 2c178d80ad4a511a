#pragma once
// A machine that reads but never writes or starts anything: it passes every question through
// to the real one and keeps what a run would write and start, so that the run can be shown
// before it happens, or compared with what is on disk.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system_services.h"

namespace pelimar {

class RecordingSystem final : public SystemServices {
public:
    struct Write {
        std::string path;
        std::string content;
        std::optional<std::string> before;  // the file as it was, when it existed and could be read
    };
    struct Start {
        std::string compiler;
        std::string source;
        std::string switches;
    };
    // Says why a write to `path` would be refused (a read-only file, say), or nothing.
    using WriteRefusal = std::function<std::optional<std::string>(const std::string& path)>;

    explicit RecordingSystem(SystemServices& real, WriteRefusal refusal = {}) : real_(real), refusal_(std::move(refusal)) {}

    // In the order the run asked for them; a second write to a path replaces the first.
    const std::vector<Write>& Writes() const { return writes_; }
    const std::vector<Start>& Starts() const { return starts_; }
    // The write recorded for `path`, or nothing.
    const Write* WriteTo(const std::string& path) const;

    std::string TimeStamp() override { return real_.TimeStamp(); }
    bool LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                        std::string& error) override;
    // Kept as a start, as a launch is; it succeeds.
    CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                            const std::string& folder) override;
    PathStyle Paths() const override { return real_.Paths(); }
    std::string FullPath(const std::string& path) override { return real_.FullPath(path); }
    NetworkFamily Network() const override { return real_.Network(); }
    std::optional<std::string> UniversalName(const std::string& absolutePath) override { return real_.UniversalName(absolutePath); }
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override { return real_.ConnectedDiskResources(); }
    // A path written in this run exists and reads as written.
    bool PathExists(const std::string& path) override { return WriteTo(path) != nullptr || real_.PathExists(path); }
    bool IsFolder(const std::string& path) override { return WriteTo(path) == nullptr && real_.IsFolder(path); }
    bool SameFile(const std::string& a, const std::string& b) override { return real_.SameFile(a, b); }
    std::string ProjectFilePath(const std::string& folder, const std::string& relative) override {
        return real_.ProjectFilePath(folder, relative);
    }
    std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) override;
    std::unique_ptr<const FileBytes> ReadWholeFileBytes(const std::string& path, std::string& error) override;
    // Refused as the real write would be for a missing folder or when the refusal says so;
    // otherwise kept, and the file is left alone.
    bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) override;
    bool WritePiecesAtomically(const std::string& path, const std::vector<std::string_view>& pieces, std::string& error) override;
    std::string AnsiToUtf8(const std::string& text) override { return real_.AnsiToUtf8(text); }

private:
    SystemServices& real_;
    WriteRefusal refusal_;
    std::vector<Write> writes_;
    std::vector<Start> starts_;
};

}  // namespace pelimar
