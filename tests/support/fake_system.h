/*
 * Answers system calls from public fields, so a test sets up a machine by filling maps and sets
 * and afterwards looks at what was written or launched. Reads, writes and existence checks share
 * one map of files, so a write shows in later calls. Paths are matched as exact strings, without
 * folding case or tidying separators. Compiler runs start nothing: they are recorded, then
 * answered from the failures the test has set.
 */
#pragma once
// An in-memory machine for core tests: files in a map, a fixed clock, recorded launches.

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "system_services.h"

namespace pelimar::testing {

struct Launch {
    std::string source;
    std::string switches;
    std::string compiler = std::string(kDefaultCompiler);
    std::string folder = {};  // run to its end in this folder; empty: started and left
    // Compares all four fields, so a compiler started and left does not equal the same one run to
    // its end in a folder.
    bool operator==(const Launch&) const = default;
    // Read as text in a failing expectation.
    friend void PrintTo(const Launch& launch, std::ostream* out) {
        *out << launch.compiler << " on " << launch.source << ' ' << launch.switches;
        if (!launch.folder.empty()) *out << ", run in " << launch.folder;
    }
};

class FakeSystem : public SystemServices {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> readOnly;
    std::set<std::string> folders;  // existing folders, named without a trailing separator
    std::string timeStamp = "15.12.2026 10:30:00";
    std::vector<Launch> launches;
    PathStyle style{"\\:", '\\'};
    NetworkFamily family = NetworkFamily::DriveLetters;
    std::map<std::string, std::string> universalNames;  // absolute path -> UNC
    // Unset until a test fills it, which callers can tell from an empty list of connections.
    std::optional<std::vector<ConnectedResource>> resources;
    std::string currentDirectory = "C:\\Current\\";
    std::string compilerError;  // a launch fails with this when it is not empty
    std::map<std::string, std::string> compilerFailures;  // source -> how a compiler run to its end on it ended

    std::string TimeStamp() override { return timeStamp; }
    bool LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                        std::string& error) override {
        // Recorded before the outcome is decided, so a launch that fails is in the list too. The
        // folder stays empty, which marks it as started and left.
        launches.push_back({source, switches, compiler});
        error = compilerError;
        return compilerError.empty();
    }
    CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                            const std::string& folder) override {
        launches.push_back({source, switches, compiler, folder});
        // A compiler that cannot start takes precedence over a failure set for the source, so
        // compilerFailures counts only while compilerError is empty.
        if (!compilerError.empty()) return {CompilerRun::End::NotStarted, compilerError};
        const auto failure = compilerFailures.find(source);
        if (failure != compilerFailures.end()) return {CompilerRun::End::Failed, failure->second};
        return {CompilerRun::End::Succeeded, {}};
    }
    PathStyle Paths() const override { return style; }
    std::string FullPath(const std::string& path) override {
        const bool absolute = path.starts_with("\\\\") || path.starts_with("/") || (path.size() > 1 && path[1] == ':');
        return absolute ? path : currentDirectory + path;
    }
    NetworkFamily Network() const override { return family; }
    std::optional<std::string> UniversalName(const std::string& path) override {
        // The whole path is looked up, not a prefix, so a file below a mapped folder needs an
        // entry of its own.
        const auto it = universalNames.find(path);
        if (it == universalNames.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override { return resources; }
    bool PathExists(const std::string& path) override { return files.count(path) != 0 || folders.count(path) != 0; }
    bool IsFolder(const std::string& path) override { return folders.count(path) != 0; }
    // Two different names are never the same file here, and a name that does not exist is not even
    // the same as itself.
    bool SameFile(const std::string& a, const std::string& b) override { return a == b && PathExists(a); }
    std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) override {
        const auto it = files.find(path);
        if (it == files.end()) {
            error = "The system cannot find the file specified";
            return std::nullopt;
        }
        return it->second;
    }
    bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) override {
        // Checked before the map is touched, so a refused write leaves the old content in place.
        // The path may be listed as read-only without being in files.
        if (readOnly.count(path) != 0) {
            error = "the file is read-only";
            return false;
        }
        // Creates the file or replaces all of its content; its folder need not be in folders.
        files[path] = std::string(content);
        return true;
    }
    std::string AnsiToUtf8(const std::string& text) override {
        // Stands in for code page 1252 with one letter: e-acute.
        std::string utf8;
        // Other bytes pass through unchanged, so a four-byte word ending in E9 comes back as five
        // bytes ending in C3 A9.
        for (char c : text) utf8 += c == '\xE9' ? std::string("\xC3\xA9") : std::string(1, c);
        return utf8;
    }
};

}  // namespace pelimar::testing
