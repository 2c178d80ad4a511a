/*
 * Answers reads from the writes kept so far and falls back to the real system for other paths, so
 * later steps of a run see the results of earlier ones. Both write methods end in
 * WritePiecesAtomically, which first decides whether the write is refused and then keeps the
 * joined content in memory. Compiler calls are only noted, and they report success.
 */
#include "recording_system.h"

#include "pascal_text.h"

namespace pelimar {

// The pointer leads into writes_, so a later recorded write can leave it dangling; use it at once.
const RecordingSystem::Write* RecordingSystem::WriteTo(const std::string& path) const {
    for (const Write& write : writes_)
        if (write.path == path) return &write;
    return nullptr;
}

bool RecordingSystem::LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                     std::string&) {
    starts_.push_back({compiler, source, switches});
    return true;
}

CompilerRun RecordingSystem::RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                         const std::string&) {
    starts_.push_back({compiler, source, switches});
    return {CompilerRun::End::Succeeded, {}};
}

std::optional<std::string> RecordingSystem::ReadWholeFile(const std::string& path, std::string& error) {
    if (const Write* write = WriteTo(path)) return write->content;
    return real_.ReadWholeFile(path, error);
}

std::unique_ptr<const FileBytes> RecordingSystem::ReadWholeFileBytes(const std::string& path, std::string& error) {
    if (const Write* write = WriteTo(path)) return std::make_unique<const StringBytes>(write->content);
    return real_.ReadWholeFileBytes(path, error);
}

bool RecordingSystem::WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    return WritePiecesAtomically(path, {content}, error);
}

bool RecordingSystem::WritePiecesAtomically(const std::string& path, const std::vector<std::string_view>& pieces,
                                            std::string& error) {
    // The file goes into its folder: where there is none, a read of the same name fails for the
    // same reason the write would, in the system's own words.
    const std::size_t cut = path.find_last_of(Paths().splitChars);
    // "/a.dpr" keeps "/" as its folder, "src/a.dpr" gives "src", and a bare name gives an empty
    // folder, which skips the check.
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
    if (!folder.empty() && !real_.IsFolder(folder) && !real_.IsFolder(folder + Paths().separator)) {
        std::string why;
        if (!real_.ReadWholeFile(path, why)) {
            error = why;
            return false;
        }
    }
    if (refusal_) {
        if (std::optional<std::string> why = refusal_(path)) {
            error = std::move(*why);
            return false;
        }
    }
    Write write{path, Joined(pieces), std::nullopt};
    // A repeated write keeps its place in the order and its first `before`, so `before` stays the
    // content from ahead of the run.
    for (Write& earlier : writes_) {
        if (earlier.path != path) continue;
        earlier.content = std::move(write.content);
        return true;
    }
    std::string ignored;
    // An unreadable file leaves `before` empty, just as a new one does; the write is still kept.
    if (real_.PathExists(path)) write.before = real_.ReadWholeFile(path, ignored);
    writes_.push_back(std::move(write));
    return true;
}

}  // namespace pelimar
