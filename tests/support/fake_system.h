#pragma once
// An in-memory machine for core tests: files in a map, a fixed clock, recorded launches.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_sequence.h"
#include "system_services.h"

namespace pelimar::testing {

struct Launch {
    std::string source;
    std::string switches;
    bool operator==(const Launch&) const = default;
};

class FakeSystem : public SystemServices {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> readOnly;
    std::string timeStamp = "15.12.2026 10:30:00";
    std::vector<Launch> launches;
    PathStyle style{"\\:", '\\'};
    NetworkFamily family = NetworkFamily::Nt;
    std::map<std::string, std::string> universalNames;  // absolute path -> UNC
    std::optional<std::vector<ConnectedResource>> resources;
    std::string currentDirectory = "C:\\Current\\";

    std::string TimeStamp() override { return timeStamp; }
    void LaunchCompiler(const std::string& source, const std::string& switches) override {
        launches.push_back({source, switches});
    }
    PathStyle Paths() const override { return style; }
    std::string FullPath(const std::string& path) override {
        const bool absolute = path.starts_with("\\\\") || path.starts_with("/") || (path.size() > 1 && path[1] == ':');
        return absolute ? path : currentDirectory + path;
    }
    NetworkFamily Network() const override { return family; }
    std::optional<std::string> UniversalName(const std::string& path) override {
        const auto it = universalNames.find(path);
        if (it == universalNames.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override { return resources; }
    std::optional<std::string> ReadFile(const std::string& path) override {
        const auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool ReplaceFile(const std::string& path, std::string_view content) override {
        if (readOnly.count(path) != 0) return false;
        files[path] = std::string(content);
        return true;
    }
};

struct RecordedMessage {
    std::string text;
    std::string caption;
    bool operator==(const RecordedMessage&) const = default;
};

class RecordingFeedback : public RunFeedback {
public:
    std::vector<RecordedMessage> messages;
    int beeps = 0;
    std::vector<Box> focus;

    void ShowMessage(const std::string& text, const std::string& caption) override { messages.push_back({text, caption}); }
    void Beep() override { ++beeps; }
    void FocusBox(Box box) override { focus.push_back(box); }
};

}  // namespace pelimar::testing
