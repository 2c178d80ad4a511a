/*
 * Turns what a RecordingSystem captured in a dry run into the text the user reads. DryRunReport
 * goes through the recorded writes and compiler starts, and Described renders a write as a diff
 * or, when its content is not text, as one line. ReadOnlyRefusal is handed to the recorder
 * beforehand, to answer for the real file.
 */
#include "cli_dry_run.h"

#include <filesystem>

#include "unified_diff.h"
#include "update_manifest.h"

namespace pelimar {

namespace {

// Every line ends CR LF, the last one too.
bool AllCrLf(std::string_view text) {
    // Stepping by two skips a whole CR LF pair, so in "a\r\n\nb" the search resumes at index 3,
    // finds the lone LF and fails.
    for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos; at = text.find_first_of("\r\n", at + 2))
        if (text.compare(at, 2, "\r\n") != 0) return false;
    // Text without any line break, such as "end.", passes the loop and is turned down here.
    return text.empty() || text.ends_with("\r\n");
}

// A NUL byte or nothing at all: no lines to show.
bool ShownAsText(std::string_view content) { return !content.empty() && content.find('\0') == std::string_view::npos; }

std::string Relative(const std::string& path, const std::string& folder) {
    // A plain prefix cut: `folder` must end with its separator, or the name would begin with one.
    return path.starts_with(folder) ? path.substr(folder.size()) : path;
}

std::string Described(const RecordingSystem::Write& write, const std::string& folder) {
    const std::string name = Relative(write.path, folder);
    // An existing empty file still counts as text here, so filling it gives a diff; new content
    // that is empty does not.
    if (!ShownAsText(write.content) || (write.before && !ShownAsText(*write.before) && !write.before->empty())) {
        const bool manifest = FindManifestLevel(write.content).kind == ManifestFinding::Kind::AsInvoker;
        return name + ": would be " + (write.before ? "replaced" : "created") + ", " + std::to_string(write.content.size()) +
               " bytes, not shown" + (manifest ? ": a manifest that asks for asInvoker" : "") + "\n";
    }
    std::string report;
    if (write.before && !AllCrLf(*write.before) && AllCrLf(write.content)) report += name + ": every line would end CR LF\n";
    const std::string_view before = write.before ? std::string_view(*write.before) : std::string_view();
    const std::string diff = UnifiedDiff(write.before ? "a/" + name : "/dev/null", before, "b/" + name, write.content);
    return report + (diff.empty() ? name + ": its lines would stay as they are\n" : diff);
}

}  // namespace

std::string DryRunReport(const RecordingSystem& recorder, const std::string& projectPath, const std::string& folder,
                         const std::vector<std::string>& kept) {
    std::string report;
    if (const RecordingSystem::Write* project = recorder.WriteTo(projectPath)) report += Described(*project, folder);
    for (const RecordingSystem::Write& write : recorder.Writes())
        if (write.path != projectPath) report += Described(write, folder);
    // With an error code, exists() returns false instead of throwing, so a path that cannot be
    // examined gets no line.
    std::error_code error;
    for (const std::string& path : kept)
        if (recorder.WriteTo(path) == nullptr && std::filesystem::exists(path, error))
            report += Relative(path, folder) + ": would stay as it is\n";
    for (const RecordingSystem::Start& start : recorder.Starts())
        report += start.compiler + ": would be started on " + start.source + " " + start.switches + "\n";
    return report;
}

std::optional<std::string> ReadOnlyRefusal(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A new file, a directory or a failed query gives no refusal here.
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // One write bit of any class is enough to pass: mode 0444 is refused, 0464 is not.
    if ((status.permissions() & anyWrite) == fs::perms::none) return "the file is read-only";
    return std::nullopt;
}

}  // namespace pelimar
