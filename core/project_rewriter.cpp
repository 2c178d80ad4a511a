#include "project_rewriter.h"

#include <algorithm>
#include <array>

#include "ascii.h"
#include "pascal_text.h"

namespace pelimar {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

using Entries = std::vector<std::string_view>;
constexpr std::ptrdiff_t kNotFound = -1;

std::ptrdiff_t FirstAnchor(const Entries& entries, std::string_view anchor) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](std::string_view e) { return SameTextIgnoringCase(e, anchor); });
    return it == entries.end() ? kNotFound : it - entries.begin();
}

// The main block opens at the last "begin": an earlier one belongs to a routine declared ahead of it.
std::ptrdiff_t LastAnchor(const Entries& entries, std::string_view anchor) {
    const auto it = std::find_if(entries.rbegin(), entries.rend(),
                                 [&](std::string_view e) { return SameTextIgnoringCase(e, anchor); });
    return it == entries.rend() ? kNotFound : (entries.rend() - it) - 1;
}

// The check inserted at the start of the main block, one string per entry.
std::array<std::string, 18> StartupCheck(const JobFields& fields) {
    const std::string net = InLiteral(fields.NetDir);
    const std::string exe = InLiteral(fields.ExeName);
    const std::string upd = InLiteral(fields.UpdateName);
    const std::string crlf(kLineEnd);
    return {
        "{*}  IF FileAge('" + net + exe + "') > FileAge(ParamStr(0)) THEN" + crlf +
            "{*}    IF Application.MessageBox('Would you like the new version of " + exe + "?'," + crlf +
            "{*}                              'Upgrade Time!',1) = 1 THEN",
        "{*}        Begin",
        "{*}          IF FileAge('" + net + upd + ".exe') >",
        "{*}              FileAge(ExtractFilePath(ParamStr(0))+'" + upd + ".exe') THEN",
        "{*}            CopyFile('" + net + upd + ".exe',PChar(ExtractFilePath(ParamStr(0))+'" + upd + ".exe'),False);",
        "{*}          Fn := ExtractFilePath(ParamStr(0))+'" + upd + ".exe';",
        "{*}          FillChar(TSI,SizeOf(TSI),0);",
        "{*}          TSI.CB := SizeOf(TSI);",
        "{*}          IF CreateProcess(PChar(Fn),nil,nil,nil,False,",
        "{*}                            DETACHED_PROCESS,nil,nil,TSI,TPI) THEN",
        "{*}             Exit",
        "{*}          ELSE",
        "{*}            Begin",
        "{*}              messagebeep(0);",
        "{*}              Application.MessageBox('Unable to copy the file.  Please do it manually.','Copy Error!',1);",
        "{*}              Exit;",
        "{*}            End;",
        "{*}        End;",
    };
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* const end = text.data() + text.size();
    const char* start = text.data();
    while (start < end) {
        const char* stop = start;
        while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
        lines.emplace_back(start, static_cast<std::size_t>(stop - start));
        if (stop == end) break;
        start = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
    }
    return lines;
}

bool IsInsertedLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first).starts_with(kLineMarker);
}

// The insertions happen one after another, each at a position found after the previous one,
// which shifts the lines behind it. None of the inserted texts equals an anchor, so every
// position is fixed by an original line, and the text is written in one pass: the header first,
// then each line followed by what lands behind it. A later insertion behind the same line
// lands ahead of an earlier one.
std::optional<std::string> RewriteProject(std::string_view source, const JobFields& fields, const std::string& timeStamp) {
    // A NUL byte means this is not 8-bit text (UTF-16, say): rewriting it would lose the rest.
    if (source.find('\0') != std::string_view::npos) return std::nullopt;
    if (!FitsOnOneLine(fields.NetDir) || !FitsOnOneLine(fields.ExeName) || !FitsOnOneLine(fields.UpdateName) ||
        !FitsOnOneLine(timeStamp))
        return std::nullopt;

    const bool hasBom = source.starts_with(kUtf8Bom);
    if (hasBom) source.remove_prefix(kUtf8Bom.size());

    Entries entries = SplitLines(source);
    if (entries.empty()) return std::nullopt;

    if (entries.front().find(kHeaderMark) != std::string_view::npos) {
        entries.erase(entries.begin());
        std::erase_if(entries, IsInsertedLine);
    }

    // Without all three anchors the insertion would land at the top and break the source.
    const std::ptrdiff_t uses = FirstAnchor(entries, "uses");
    const std::ptrdiff_t resources = FirstAnchor(entries, "{$R *.RES}");
    const std::ptrdiff_t begin = LastAnchor(entries, "begin");
    if (uses == kNotFound || resources == kNotFound || begin == kNotFound) return std::nullopt;
    // The variable block goes one line past the resource directive, which must not be the last.
    const std::ptrdiff_t afterResources = resources + 1;
    if (afterResources >= static_cast<std::ptrdiff_t>(entries.size())) return std::nullopt;

    const std::string header = "(* Lines beginning with {*} were inserted by Pelimar " + timeStamp + " *)";
    const std::string variables = std::string("{*}VAR").append(kLineEnd)
                                      .append("{*}  Fn : String;").append(kLineEnd)
                                      .append("{*} TSI : TStartupInfo;").append(kLineEnd)
                                      .append("{*} TPI : TProcessInformation;");
    const std::string usesEntry = "{*} Windows,SysUtils,";
    std::string check;
    for (const std::string& entry : StartupCheck(fields)) (check += entry) += kLineEnd;

    std::size_t size = (hasBom ? kUtf8Bom.size() : 0) + header.size() + usesEntry.size() + variables.size() + check.size() +
                       3 * kLineEnd.size();
    for (std::string_view entry : entries) size += entry.size() + kLineEnd.size();
    std::string text;
    text.reserve(size);
    if (hasBom) text += kUtf8Bom;
    (text += header) += kLineEnd;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(entries.size()); ++i) {
        (text += entries[static_cast<std::size_t>(i)]) += kLineEnd;
        if (i == begin) text += check;
        if (i == afterResources) (text += variables) += kLineEnd;
        if (i == uses) (text += usesEntry) += kLineEnd;
    }
    return text;
}

StepResult ModifyProject(const JobFields& fields, bool compile, SystemServices& system) {
    const std::string path = fields.ProjectDir + fields.ProjectFile;
    std::string error;
    const std::optional<std::string> source = system.ReadWholeFile(path, error);
    if (!source) return StepResult::Failed(fields.ProjectFile + ": " + error);
    const std::optional<std::string> text = RewriteProject(*source, fields, system.TimeStamp());
    if (!text) return StepResult::Failed("the source cannot be rewritten safely");
    if (!system.WriteFileAtomically(path, *text, error)) return StepResult::Failed(fields.ProjectFile + ": " + error);
    StepResult result{true, {}, {}};
    if (compile) system.LaunchCompiler(fields.ProjectDir + fields.ExeName, "/Q", result.compilerError);
    return result;
}

}  // namespace pelimar
