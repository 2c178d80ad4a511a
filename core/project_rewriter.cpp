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

// Whether the line holds `anchor` and nothing else but blanks and tabs, in any letter case.
bool IsBareAnchor(std::string_view line, std::string_view anchor) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return anchor.empty();
    const std::size_t last = line.find_last_not_of(" \t");
    return SameIgnoringAsciiCase(line.substr(first, last - first + 1), anchor);
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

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

// "{*} " and each of the two units the uses clause does not name yet, in scoped form when the
// clause names Vcl.Forms; nothing when it names both. Either form counts as named.
std::string UsesEntry(const UsesClause& clause, bool scoped) {
    bool windows = false;
    bool sysUtils = false;
    for (const UnitName& unit : clause.units) {
        windows |= unit.name == "windows" || unit.name == "winapi.windows";
        sysUtils |= unit.name == "sysutils" || unit.name == "system.sysutils";
    }
    if (windows && sysUtils) return {};
    std::string entry = "{*} ";
    if (!windows) entry += scoped ? "Winapi.Windows," : "Windows,";
    if (!sysUtils) entry += scoped ? "System.SysUtils," : "SysUtils,";
    return entry;
}

// The units that decide which `Application` a program sees, as their names are written.
struct FrameworkUnit {
    std::string_view lower;
    std::string_view name;
    const char* kind;  // nullptr: the VCL's
};
constexpr FrameworkUnit kFrameworkUnits[] = {
    {"forms", "Forms", nullptr},
    {"vcl.forms", "Vcl.Forms", nullptr},
    {"svcmgr", "SvcMgr", "a service application"},
    {"vcl.svcmgr", "Vcl.SvcMgr", "a service application"},
    {"fmx.forms", "FMX.Forms", "a FireMonkey application"},
    {"qforms", "QForms", "a CLX application"},
};

const FrameworkUnit* FrameworkUnitNamed(std::string_view lower) {
    for (const FrameworkUnit& unit : kFrameworkUnits)
        if (unit.lower == lower) return &unit;
    return nullptr;
}

// The name a unit of interest is spelt with in a reason, or empty for any other unit.
std::string_view WatchedName(std::string_view lower) {
    if (const FrameworkUnit* framework = FrameworkUnitNamed(lower)) return framework->name;
    if (lower == "windows") return "Windows";
    if (lower == "winapi.windows") return "Winapi.Windows";
    if (lower == "sysutils") return "SysUtils";
    if (lower == "system.sysutils") return "System.SysUtils";
    return {};
}

constexpr std::string_view kInRegion = " inside {$IFDEF} ... {$ENDIF}: only some builds would be wired";

// Whether the main block's begin line holds that word and nothing else but blanks and comments
// that close on it, outside any conditional region: the check then follows it in every build.
bool IsMainBeginLine(const ProgramReading& program, const std::vector<std::string_view>& lines) {
    const std::size_t line = program.main.beginLine;
    if (!program.StandsAlone(line) || program.lineStarts.At(line).depth != 0 || program.lineStarts.At(line + 1).depth != 0)
        return false;
    const std::vector<std::string_view> alone = {lines[line]};
    PascalTokenReader reader(alone);
    const std::optional<PascalToken> first = reader.Next();
    return first && IsWord(*first, "begin") && !reader.Next();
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
    bool scopedUnits = false;  // the uses clause names Vcl.Forms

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

// Which program the source is, and whether every insertion can land where each build reads it:
// an empty reason, or why not. Fills the places each insertion lands before.
struct Places {
    std::size_t usesEntry = 0;
    std::size_t variables = 0;
    std::size_t check = 0;
};

std::string CheckProgram(const ProgramReading& program, const std::vector<std::string_view>& lines, Places& places) {
    switch (program.kind) {
        case SourceKind::Library: return "a library, not a program";
        case SourceKind::Package: return "a package, not a program";
        case SourceKind::Unit: return "a unit, not a program";
        case SourceKind::Program: break;
    }
    const UsesClause& uses = program.uses;
    if (!uses.found) return "no line \"uses\"";
    // The last of these units named decides which Application the program sees.
    const UnitName* framework = nullptr;
    for (const UnitName& unit : uses.units)
        if (FrameworkUnitNamed(unit.name)) framework = &unit;
    if (framework == nullptr) return "no Forms in the uses clause: a console or test-runner program, not a VCL application";
    if (const FrameworkUnit* kind = FrameworkUnitNamed(framework->name); kind->kind != nullptr)
        return std::string(kind->name) + " in the uses clause: " + kind->kind + ", not a VCL one";

    if (uses.depth != 0) return "the uses clause stands" + std::string(kInRegion);
    for (const UnitName& unit : uses.units)
        if (unit.depth != 0 && !WatchedName(unit.name).empty())
            return std::string(WatchedName(unit.name)) + " is named" + std::string(kInRegion);
    if (!IsBareAnchor(lines[uses.line], "uses") || !program.StandsAlone(uses.line)) return "no line \"uses\"";

    std::size_t resources = 0;
    while (resources < lines.size() && !(IsBareAnchor(lines[resources], "{$R *.RES}") && program.StandsAlone(resources)))
        ++resources;
    if (resources == lines.size()) return "no line \"{$R *.RES}\"";

    switch (program.main.found) {
        case MainBlock::Found::NoFinalEnd: return "no final \"end.\"";
        case MainBlock::Found::FinalEndInRegion: return "the final \"end.\" stands" + std::string(kInRegion);
        case MainBlock::Found::NoBegin: return "no \"begin\" pairs with the final \"end.\"";
        case MainBlock::Found::Begin: break;
    }
    const std::size_t begin = program.main.beginLine;
    if (program.main.beginDepth != 0) return "the main \"begin\" stands" + std::string(kInRegion);
    if (!IsMainBeginLine(program, lines)) return "no main \"begin\" alone on its line";

    // The entry goes right ahead of the forms unit when that opens its line, so that the units
    // named ahead of it (a memory manager, say) still initialise first.
    const LineStart formsLine = program.lineStarts.At(framework->line);
    places.usesEntry = framework->firstOnLine && !formsLine.open && formsLine.depth == 0 ? framework->line : uses.line + 1;
    // Two lines past the resource directive only where that is a declaration part every build
    // reads ahead of the main block; anywhere else, right ahead of the main begin.
    const bool pastResources = resources + 1 < lines.size() && IsBlank(lines[resources + 1]) && uses.closed &&
                               resources > uses.endLine && program.lineStarts.At(resources).depth == 0 && resources + 1 < begin;
    places.variables = pastResources ? resources + 2 : begin;
    places.check = begin + 1;
    return {};
}

// The insertions happen one after another in the rules, each at a position found after the
// previous one, which shifts the lines behind it. Every position is fixed by an original line,
// so the text is laid out in one pass: the header first, then each line with what lands ahead
// of it.
bool PlanRewrite(std::string_view source, const JobFields& fields, const std::string& timeStamp, Rewrite& out) {
    const bool hasBom = source.starts_with(kUtf8Bom);
    if (hasBom) source.remove_prefix(kUtf8Bom.size());
    // A NUL byte means this is not 8-bit text (UTF-16, say): rewriting it would lose the rest.
    bool hasNul = false;
    std::vector<std::string_view> entries = SplitLinesFindingNul(source, hasNul);
    if (hasNul) return out.Refuse("the file holds a NUL byte (not 8-bit text)");
    if (!FitsOnOneLine(fields.NetDir) || !FitsOnOneLine(fields.ExeName) || !FitsOnOneLine(fields.UpdateName))
        return out.Refuse("a name holds a line break or a NUL byte");
    if (!FitsOnOneLine(timeStamp)) return out.Refuse("the time stamp holds a line break or a NUL byte");

    if (entries.empty()) return out.Refuse("the file is empty");

    RemoveEarlierInsertion(entries);

    const ProgramReading program = ReadProgram(entries);
    Places places;
    if (std::string why = CheckProgram(program, entries, places); !why.empty()) return out.Refuse(std::move(why));
    for (const UnitName& unit : program.uses.units) out.scopedUnits |= unit.name == "vcl.forms";

    (out.header = std::string(kHeaderStart) + timeStamp + " *)") += kLineEnd;
    out.variables = std::string("{*}VAR").append(kLineEnd)
                        .append("{*}  Fn : String;").append(kLineEnd)
                        .append("{*} TSI : TStartupInfo;").append(kLineEnd)
                        .append("{*} TPI : TProcessInformation;").append(kLineEnd);
    out.usesEntry = UsesEntry(program.uses, out.scopedUnits);
    if (!out.usesEntry.empty()) out.usesEntry += kLineEnd;
    for (const std::string& entry : StartupCheck(fields)) (out.check += entry) += kLineEnd;

    if (hasBom) out.Add(kUtf8Bom);
    out.Add(out.header);
    // A line the source ends with CR LF is one view with its line end; runs of them merge, here
    // up to the next place an insertion lands, as most of a large source is one such run.
    const char* const sourceEnd = source.data() + source.size();
    const auto endsCrLf = [sourceEnd](std::string_view entry) {
        const char* const after = entry.data() + entry.size();
        return sourceEnd - after >= 2 && after[0] == '\r' && after[1] == '\n';
    };
    for (std::size_t i = 0; i <= entries.size();) {
        if (i == places.usesEntry && !out.usesEntry.empty()) out.Add(out.usesEntry);
        if (i == places.variables) out.Add(out.variables);
        if (i == places.check) out.Add(out.check);
        if (i == entries.size()) break;
        std::size_t stop = entries.size();
        for (const std::size_t place : {places.usesEntry, places.variables, places.check})
            if (place > i) stop = std::min(stop, place);
        const char* const from = entries[i].data();
        const char* to = from;
        while (i < stop && entries[i].data() == to && endsCrLf(entries[i])) to += entries[i++].size() + 2;
        if (to != from) {
            out.AddFromSource(std::string_view(from, static_cast<std::size_t>(to - from)));
            continue;
        }
        out.AddFromSource(entries[i++]);
        out.Add(kLineEnd);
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

namespace {

// A name the update program is found by: nothing before ".dpr", or no ".dpr" at all, leaves
// the executable's name ".exe".
bool NamesAProgram(std::string_view projectFile) {
    const std::size_t at = AsciiLowered(projectFile).find(".dpr");
    return at != std::string::npos && at > 0;
}

}  // namespace

PreparedProject PrepareProject(const JobFields& fields, SystemServices& system, bool asciiNamesOnlyInAnsiSource) {
    PreparedProject project;
    const auto refused = [&](std::string why) {
        project.state = PreparedProject::State::Refused;
        project.reason = std::move(why);
        return std::move(project);
    };
    if (!NamesAProgram(fields.ProjectFile))
        return refused("the project file's name holds no \".dpr\" after a name: the program would be \".exe\"");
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
    } else if (asciiNamesOnlyInAnsiSource && !(IsAscii(fields.NetDir) && IsAscii(fields.ExeName) && IsAscii(fields.UpdateName))) {
        return refused("a name holds non-ASCII characters and the source has no UTF-8 byte-order mark: "
                       "Linux cannot know the Windows code page the compiler reads it in");
    }
    // Written as pieces: a long source is never copied into a rewritten whole first.
    project.rewrite_ = std::make_unique<Rewrite>();
    if (!PlanRewrite(source, values, system.TimeStamp(), *project.rewrite_))
        return refused(std::move(project.rewrite_->reason));
    project.scopedUnits = project.rewrite_->scopedUnits;
    project.state = PreparedProject::State::Ready;
    return project;
}

StepResult WriteProject(const PreparedProject& project, const JobFields& fields, bool compile, SystemServices& system,
                        std::string_view compiler, CompilerWait wait) {
    if (project.state != PreparedProject::State::Ready) return StepResult::Failed(project.reason);
    std::string error;
    if (!system.WritePiecesAtomically(fields.ProjectDir + fields.ProjectFile, project.Pieces(), error))
        return StepResult::Failed(fields.ProjectFile + ": " + error);
    StepResult result{true, {}, {}, {}};
    // The compiler reads the name it is given as the source: the program's name would not compile.
    if (compile) CompileSource(system, compiler, wait, fields.ProjectDir, fields.ProjectDir + fields.ProjectFile, "/Q", result);
    return result;
}

StepResult ModifyProject(const JobFields& fields, bool compile, SystemServices& system, std::string_view compiler,
                         CompilerWait wait) {
    return WriteProject(PrepareProject(fields, system), fields, compile, system, compiler, wait);
}

}  // namespace pelimar
