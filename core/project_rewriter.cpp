#include "project_rewriter.h"

#include <algorithm>
#include <array>
#include <bit>

#include "simd.h"
#if defined(PELIMAR_USE_SSE2)
#include <emmintrin.h>
#endif

#include "ascii.h"
#include "pascal_program.h"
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

// "{*} " and each of the two units the uses clause does not name yet; nothing when it names both.
std::string UsesEntry(NamedUnits named) {
    if (named.windows && named.sysUtils) return {};
    std::string entry = "{*} ";
    if (!named.windows) entry += "Windows,";
    if (!named.sysUtils) entry += "SysUtils,";
    return entry;
}

}  // namespace

namespace {

// SplitLines, and whether the text holds a NUL byte: found in the same pass, as a large source
// is read once rather than twice.
std::vector<std::string_view> SplitLinesFindingNul(std::string_view text, bool& hasNul) {
    std::vector<std::string_view> lines;
    // Room for lines of 16 bytes on average: a source of longer lines never grows the list
    // (and pages of it that are never written are never touched).
    lines.reserve(text.size() / 16 + 1);
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;  // where the next line starts
    // A CR or LF at `at` ends the line unless it is the LF of a CR LF that already did.
    const auto lineEnd = [&](std::size_t at) {
        if (at < start) return;
        lines.emplace_back(data + start, at - start);
        start = at + (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n' ? 2 : 1);
    };
    std::size_t at = 0;
#if defined(PELIMAR_USE_SSE2)
    // Sixteen bytes at a time: one pass finds every CR and LF.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i nuls = _mm_setzero_si128();
    for (; size - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
        auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
        for (; ends != 0; ends &= ends - 1) lineEnd(at + static_cast<unsigned>(std::countr_zero(ends)));
    }
    hasNul = _mm_movemask_epi8(nuls) != 0;
#else
    hasNul = false;
#endif
    for (; at < size; ++at) {
        if (data[at] == '\r' || data[at] == '\n') lineEnd(at);
        if (data[at] == '\0') hasNul = true;
    }
    if (start < size) lines.emplace_back(data + start, size - start);
    return lines;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    bool hasNul = false;
    return SplitLinesFindingNul(text, hasNul);
}


bool IsInsertedLine(std::string_view line) {
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    return line.substr(first).starts_with(kLineMarker);
}

bool RemoveEarlierInsertion(std::vector<std::string_view>& lines) {
    if (lines.empty()) return false;
    // One search over the whole text rather than one a line: the lines are views into one text,
    // in order, so the line that holds the first match is found by where it starts.
    const char* const first = lines.front().data();
    const std::string_view text(first, static_cast<std::size_t>(lines.back().data() + lines.back().size() - first));
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(kHeaderMark, from);
        if (at == std::string_view::npos) return false;
        const char* const found = first + at;
        const auto line = std::upper_bound(lines.begin(), lines.end(), found,
                                           [](const char* p, std::string_view l) { return p < l.data(); }) - 1;
        // A match that runs over a line end is no header; look on from the next line.
        if (found + kHeaderMark.size() > line->data() + line->size()) {
            from = at + 1;
            continue;
        }
        lines.erase(line);
        std::erase_if(lines, IsInsertedLine);
        return true;
    }
}

std::optional<std::vector<std::string_view>> WithoutInsertion(std::string_view source) {
    const bool hasBom = source.starts_with(kUtf8Bom);
    if (hasBom) source.remove_prefix(kUtf8Bom.size());
    std::vector<std::string_view> lines = SplitLines(source);
    if (!RemoveEarlierInsertion(lines)) return std::nullopt;
    std::vector<std::string_view> pieces;
    pieces.reserve(lines.size() * 2 + 1);
    if (hasBom) pieces.push_back(kUtf8Bom);
    for (std::string_view line : lines) {
        pieces.push_back(line);
        pieces.push_back(kLineEnd);
    }
    return pieces;
}

// The rewritten text as pieces to be written one after another: views into the source and into
// the inserted texts held here. Filled in place and never copied, as the views point into it.
struct Rewrite {
    std::string header;
    std::string usesEntry;
    std::string variables;
    std::string check;
    std::vector<std::string_view> pieces;
    std::string reason;  // a refused source: why

    Rewrite() = default;
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;

    bool Refuse(std::string why) {
        reason = std::move(why);
        return false;
    }
    // Text of the source that follows the last piece directly extends it.
    void AddFromSource(std::string_view text) {
        if (!pieces.empty() && !sourceRun.empty() && sourceRun.data() + sourceRun.size() == text.data()) {
            sourceRun = std::string_view(sourceRun.data(), sourceRun.size() + text.size());
            pieces.back() = sourceRun;
            return;
        }
        pieces.push_back(sourceRun = text);
    }
    void Add(std::string_view text) {
        pieces.push_back(text);
        sourceRun = {};
    }

private:
    std::string_view sourceRun;  // the last piece, when it is a view into the source
};

namespace {

// The insertions happen one after another, each at a position found after the previous one,
// which shifts the lines behind it. None of the inserted texts equals an anchor, so every
// position is fixed by an original line, and the text is laid out in one pass: the header
// first, then each line followed by what lands behind it. A later insertion behind the same
// line lands ahead of an earlier one.
bool PlanRewrite(std::string_view source, const JobFields& fields, const std::string& timeStamp, Rewrite& out) {
    const bool hasBom = source.starts_with(kUtf8Bom);
    if (hasBom) source.remove_prefix(kUtf8Bom.size());
    // A NUL byte means this is not 8-bit text (UTF-16, say): rewriting it would lose the rest.
    bool hasNul = false;
    Entries entries = SplitLinesFindingNul(source, hasNul);
    if (hasNul) return out.Refuse("the file holds a NUL byte (not 8-bit text)");
    if (!FitsOnOneLine(fields.NetDir) || !FitsOnOneLine(fields.ExeName) || !FitsOnOneLine(fields.UpdateName))
        return out.Refuse("a name holds a line break or a NUL byte");
    if (!FitsOnOneLine(timeStamp)) return out.Refuse("the time stamp holds a line break or a NUL byte");

    if (entries.empty()) return out.Refuse("the file is empty");

    RemoveEarlierInsertion(entries);

    // Without its anchors the insertion would land at the top and break the source.
    const std::ptrdiff_t uses = FirstAnchor(entries, "uses");
    if (uses == kNotFound) return out.Refuse("no line \"uses\"");
    const std::ptrdiff_t resources = FirstAnchor(entries, "{$R *.RES}");
    if (resources == kNotFound) return out.Refuse("no line \"{$R *.RES}\"");
    // The variable block goes one line past the resource directive, which must not be the last.
    const std::ptrdiff_t afterResources = resources + 1;
    if (afterResources >= static_cast<std::ptrdiff_t>(entries.size())) return out.Refuse("\"{$R *.RES}\" is the last line");
    const MainBegin main = FindMainBegin(entries);
    if (main.found == MainBegin::Found::NoFinalEnd) return out.Refuse("no final \"end.\"");
    if (main.found == MainBegin::Found::NoBegin) return out.Refuse("no \"begin\" pairs with the final \"end.\"");
    if (!SameTextIgnoringCase(entries[main.line], "begin")) return out.Refuse("no main \"begin\" alone on its line");
    const auto begin = static_cast<std::ptrdiff_t>(main.line);

    (out.header = "(* Lines beginning with {*} were inserted by Pelimar " + timeStamp + " *)") += kLineEnd;
    out.variables = std::string("{*}VAR").append(kLineEnd)
                        .append("{*}  Fn : String;").append(kLineEnd)
                        .append("{*} TSI : TStartupInfo;").append(kLineEnd)
                        .append("{*} TPI : TProcessInformation;").append(kLineEnd);
    out.usesEntry = UsesEntry(UnitsNamedInUses(entries, static_cast<std::size_t>(uses)));
    if (!out.usesEntry.empty()) out.usesEntry += kLineEnd;
    for (const std::string& entry : StartupCheck(fields)) (out.check += entry) += kLineEnd;

    if (hasBom) out.Add(kUtf8Bom);
    out.Add(out.header);
    // A line the source ends with CR LF is one view with its line end; runs of them merge.
    const char* const sourceEnd = source.data() + source.size();
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(entries.size()); ++i) {
        const std::string_view entry = entries[static_cast<std::size_t>(i)];
        const char* const after = entry.data() + entry.size();
        if (sourceEnd - after >= 2 && after[0] == '\r' && after[1] == '\n') {
            out.AddFromSource(std::string_view(entry.data(), entry.size() + 2));
        } else {
            out.AddFromSource(entry);
            out.Add(kLineEnd);
        }
        if (i == begin) out.Add(out.check);
        if (i == afterResources) out.Add(out.variables);
        if (i == uses && !out.usesEntry.empty()) out.Add(out.usesEntry);
    }
    return true;
}

}  // namespace

RewriteResult RewriteProject(std::string_view source, const JobFields& fields, const std::string& timeStamp) {
    Rewrite rewrite;
    if (!PlanRewrite(source, fields, timeStamp, rewrite)) return {std::nullopt, std::move(rewrite.reason)};
    return {Joined(rewrite.pieces), {}};
}

PreparedProject::PreparedProject() = default;
PreparedProject::PreparedProject(PreparedProject&&) noexcept = default;
PreparedProject& PreparedProject::operator=(PreparedProject&&) noexcept = default;
PreparedProject::~PreparedProject() = default;

const std::vector<std::string_view>& PreparedProject::Pieces() const { return rewrite_->pieces; }
std::string_view PreparedProject::Source() const { return bytes_->View(); }

PreparedProject PrepareProject(const JobFields& fields, SystemServices& system) {
    PreparedProject project;
    std::string error;
    project.bytes_ = system.ReadWholeFileBytes(fields.ProjectDir + fields.ProjectFile, error);
    if (!project.bytes_) {
        project.reason = fields.ProjectFile + ": " + error;
        return project;
    }
    const std::string_view source = project.bytes_->View();
    // A UTF-8 source gets the values in UTF-8, so that a non-ASCII path names the same file.
    JobFields values = fields;
    if (source.starts_with(kUtf8Bom)) {
        values.NetDir = system.AnsiToUtf8(fields.NetDir);
        values.ExeName = system.AnsiToUtf8(fields.ExeName);
        values.UpdateName = system.AnsiToUtf8(fields.UpdateName);
    }
    // Written as pieces: a long source is never copied into a rewritten whole first.
    project.rewrite_ = std::make_unique<Rewrite>();
    if (!PlanRewrite(source, values, system.TimeStamp(), *project.rewrite_)) {
        project.state = PreparedProject::State::Refused;
        project.reason = std::move(project.rewrite_->reason);
        return project;
    }
    project.state = PreparedProject::State::Ready;
    return project;
}

StepResult WriteProject(const PreparedProject& project, const JobFields& fields, bool compile, SystemServices& system,
                        std::string_view compiler) {
    if (project.state != PreparedProject::State::Ready) return StepResult::Failed(project.reason);
    std::string error;
    if (!system.WritePiecesAtomically(fields.ProjectDir + fields.ProjectFile, project.Pieces(), error))
        return StepResult::Failed(fields.ProjectFile + ": " + error);
    StepResult result{true, {}, {}};
    if (compile) system.LaunchCompiler(std::string(compiler), fields.ProjectDir + fields.ExeName, "/Q", result.compilerError);
    return result;
}

StepResult ModifyProject(const JobFields& fields, bool compile, SystemServices& system, std::string_view compiler) {
    return WriteProject(PrepareProject(fields, system), fields, compile, system, compiler);
}

}  // namespace pelimar
