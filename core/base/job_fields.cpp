/*
 * Splits a project path into the job's fields, and holds the character rules for update names
 * along with small path and quoting helpers. The key filter is the one source of those rules: the
 * name check is built on it, so a change there alters both.
 */
#include "job_fields.h"

#include <algorithm>

#include "ascii.h"

namespace pelimar {

namespace {

// The search runs on a lowered copy of equal length, so the position also fits the original:
// "App.DPR" is cut at 3 and gives "App.exe". Without ".dpr" the stem is empty and the result is
// ".exe".
std::string ExeNameFor(std::string_view projectFile) {
    std::string lower(projectFile);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    const std::size_t at = lower.find(".dpr");
    const std::string_view stem = at == std::string::npos ? std::string_view{} : projectFile.substr(0, at);
    return std::string(stem) + ".exe";
}

}  // namespace

void DeriveProject(JobFields& fields, std::string_view path, const PathStyle& style) {
    const std::size_t cut = path.find_last_of(style.splitChars);
    // With no separator the whole path is the file name; otherwise the directory keeps its
    // trailing separator.
    const std::size_t fileStart = cut == std::string_view::npos ? 0 : cut + 1;
    fields.ProjectDir = std::string(path.substr(0, fileStart));
    fields.ProjectFile = std::string(path.substr(fileStart));
    fields.ExeName = ExeNameFor(fields.ProjectFile);
}

bool IsAcceptedUpdateKey(unsigned char key) {
    if (key == kBackspace) return true;
    if (key < 32 || key > 126) return false;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) return true;
    constexpr std::string_view kAcceptedPunctuation = " !#$&',-;=@^_`~";
    return kAcceptedPunctuation.find(static_cast<char>(key)) != std::string_view::npos;
}

bool IsUpdateNameChar(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code != kBackspace && IsAcceptedUpdateKey(code);
}

std::size_t FirstRefusedUpdateChar(std::string_view name) {
    const auto refused = std::find_if_not(name.begin(), name.end(), IsUpdateNameChar);
    return refused == name.end() ? std::string_view::npos : static_cast<std::size_t>(refused - name.begin());
}

// An empty path becomes the separator alone.
void EnsureTrailing(std::string& path, char separator) {
    if (path.empty() || path.back() != separator) path += separator;
}

std::string WithoutSurroundingQuotes(std::string_view text) {
    // The size test keeps a lone quote from counting as both ends; one pair at most is removed.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::string QuotedIfBlank(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : '"' + text + '"';
}

bool IsWindowsPath(std::string_view path) {
    if (path.size() > 2 && path.starts_with("\\\\")) return true;
    const char drive = path.empty() ? '\0' : AsciiLower(path[0]);
    return path.size() >= 3 && drive >= 'a' && drive <= 'z' && path[1] == ':' && path[2] == '\\';
}

}  // namespace pelimar
