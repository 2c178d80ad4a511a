#include "project_rewriter.h"

#include <algorithm>
#include <array>

#include "ascii.h"
#include "pascal_program.h"
#include "pascal_text.h"
#include "safe_check.h"

namespace pelimar {

namespace {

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

// Whether `line` holds `word` and nothing else but blanks and comments that close on it, and
// begins and ends outside every comment and string.
bool IsLoneWordLine(const ProgramReading& program, const std::vector<std::string_view>& lines, std::size_t line,
                    std::string_view word) {
    if (!program.StandsAlone(line)) return false;
    const std::vector<std::string_view> alone = {lines[line]};
    PascalTokenReader reader(alone);
    const std::optional<PascalToken> first = reader.Next();
    return first && IsWord(*first, word) && !reader.Next();
}

// Whether the main block's begin line holds that word alone, outside any conditional region:
// the check then follows it in every build.
bool IsMainBeginLine(const ProgramReading& program, const std::vector<std::string_view>& lines) {
    const std::size_t line = program.main.beginLine;
    return program.lineStarts.At(line).depth == 0 && program.lineStarts.At(line + 1).depth == 0 &&
           IsLoneWordLine(program, lines, line, "begin");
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
    hasNul = false;
    for (std::size_t at = 0; at < size; ++at) {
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

bool IsHeaderLine(std::string_view line) {
    static constexpr std::string_view kOpening = "(* Lines beginning with {*} were inserted by ";
    static constexpr std::string_view kClosing = " *)";
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    return line.size() >= kOpening.size() + kClosing.size() - 1 && line.starts_with(kOpening) && line.ends_with(kClosing);
}

namespace {

// The lines are views into one text, in order: `lines` as that text, and the line a place in
// it belongs to. One search over the whole text is quicker than one a line.
std::string_view TextOf(const std::vector<std::string_view>& lines) {
    const char* const first = lines.front().data();
    return {first, static_cast<std::size_t>(lines.back().data() + lines.back().size() - first)};
}

std::vector<std::string_view>::const_iterator LineHolding(const std::vector<std::string_view>& lines, const char* place) {
    return std::upper_bound(lines.begin(), lines.end(), place, [](const char* p, std::string_view l) { return p < l.data(); }) - 1;
}

// Where `mark` (two bytes or more) first stands in `text` from `from` on. Searched for from its
// second byte on: the marks open with `(` or `{`, which most lines of code hold, and go on with
// `*`, which few do.
std::size_t FindMark(std::string_view text, std::string_view mark, std::size_t from) {
    for (;;) {
        const std::size_t at = text.find(mark.substr(1), from + 1);
        if (at == std::string_view::npos || text[at - 1] == mark[0]) return at == std::string_view::npos ? at : at - 1;
        from = at;
    }
}

// The lines holding `mark`, first to last, until `stop` says true of one.
template <typename Stop>
bool AnyLineHolding(const std::vector<std::string_view>& lines, std::string_view mark, Stop stop) {
    if (lines.empty()) return false;
    const std::string_view text = TextOf(lines);
    for (std::size_t from = 0;;) {
        const std::size_t at = FindMark(text, mark, from);
        if (at == std::string_view::npos) return false;
        const auto line = LineHolding(lines, text.data() + at);
        // A match that runs over a line end is none; look on from the next line.
        if (text.data() + at + mark.size() <= line->data() + line->size() && stop(line)) return true;
        from = static_cast<std::size_t>(line->data() + line->size() - text.data()) + 1;
        if (from <= at) from = at + 1;
    }
}

// A line only a run writes: the variables' first line, or the check's.
bool IsRunsOwnLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    line.remove_prefix(first);
    const std::size_t last = line.find_last_not_of(" \t");
    return line.substr(0, last + 1) == "{*}VAR" || line.starts_with("{*}  IF FileAge('") ||
           line.starts_with("{*}  PelimarCheck.Look := Pointer(-1);");
}

}  // namespace

bool RemoveEarlierInsertion(std::vector<std::string_view>& lines) {
    std::vector<std::string_view>::const_iterator header;
    if (!AnyLineHolding(lines, kHeaderMark, [&](auto line) { return IsHeaderLine(*(header = line)); })) return false;
    lines.erase(header);
    std::erase_if(lines, IsInsertedLine);
    return true;
}

namespace {

// InsertedLinesWithoutHeader where no line is a header: known already after a removal found none,
// and a large source is not searched for it twice.
std::string RunsOwnLineReason(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view>::const_iterator ours;
    if (!AnyLineHolding(lines, kLineMarker, [&](auto line) { return IsRunsOwnLine(*(ours = line)); })) return {};
    return "line " + std::to_string(ours - lines.begin() + 1) +
           " was inserted by Pelimar, but its header line \"(* Lines beginning with {*} ... *)\" is missing: "
           "delete every line that begins with {*}, then run again";
}

}  // namespace

std::string InsertedLinesWithoutHeader(const std::vector<std::string_view>& lines) {
    if (AnyLineHolding(lines, kHeaderMark, [](auto line) { return IsHeaderLine(*line); })) return {};
    return RunsOwnLineReason(lines);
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
    bool insertedWithoutHeader = false;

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

bool IsWindows(std::string_view lower) { return lower == "windows" || lower == "winapi.windows"; }
bool IsSysUtils(std::string_view lower) { return lower == "sysutils" || lower == "system.sysutils"; }
bool IsVclForms(std::string_view lower) { return lower == "forms" || lower == "vcl.forms"; }

// Where the uses entry goes: right ahead of the line that names the first of Forms, Windows and
// SysUtils, when that unit begins its line, so that every unit named ahead of it (a memory
// manager, an exception tracker) still initialises first; right after the line "uses" when it
// is the clause's first unit. Anywhere else no line boundary keeps the units ahead of it in
// front: the reason, and nothing placed.
std::string PlaceUsesEntry(const ProgramReading& program, std::size_t& place) {
    const UsesClause& uses = program.uses;
    const auto first = std::find_if(uses.units.begin(), uses.units.end(), [](const UnitName& unit) {
        return IsVclForms(unit.name) || IsWindows(unit.name) || IsSysUtils(unit.name);
    });
    if (first->startsLine && program.lineStarts.At(first->line) == LineStart{}) {
        place = first->line;
        return {};
    }
    if (first == uses.units.begin() && program.lineStarts.At(uses.line + 1) == LineStart{}) {
        place = uses.line + 1;
        return {};
    }
    return std::string(WatchedName(first->name)) +
           " does not begin its line in the uses clause, so the units named ahead of it could not be kept ahead of the "
           "inserted units: begin a line with " + std::string(WatchedName(first->name));
}

// What a switch directive leaves in effect ahead of `line`: on, off, or off in some builds.
enum class InEffect { On, Off, OffInSomeBuilds };
InEffect SwitchAhead(const ProgramReading& program, DirectiveNote::Kind kind, std::size_t line) {
    InEffect state = InEffect::On;
    for (const DirectiveNote& note : program.directives) {
        if (note.line >= line) break;
        if (note.kind != kind) continue;
        if (note.depth == 0) {
            state = note.on ? InEffect::On : InEffect::Off;
        } else if (state == InEffect::On ? !note.on : note.on) {
            state = InEffect::OffInSomeBuilds;
        }
    }
    return state;
}

// Why a switch in effect where an insertion lands breaks it, or nothing.
std::string SwitchRefusal(const ProgramReading& program, DirectiveNote::Kind kind, std::size_t line, std::string_view off,
                          std::string_view where, std::string_view breaks) {
    switch (SwitchAhead(program, kind, line)) {
        case InEffect::On: return {};
        case InEffect::Off: return std::string(off) + " is in effect where " + std::string(where) + ": " + std::string(breaks);
        case InEffect::OffInSomeBuilds:
            return std::string(off) + " is set inside {$IFDEF} ... {$ENDIF} ahead of where " + std::string(where) +
                   ": in some builds " + std::string(breaks);
    }
    return {};
}

// The variables go two lines past the resource line where a global declaration section may
// begin there: ahead of the main begin, past the uses clause, outside every region, with no
// block, routine or type declaration open around it, and the first token from that line on
// one that opens a declaration or the main block.
bool VariablesPastResources(const ProgramReading& program, const std::vector<std::string_view>& lines) {
    const std::size_t resources = program.resources.line;
    const std::size_t place = resources + 2;
    const std::size_t begin = program.main.beginLine;
    if (!program.resources.atGlobalLevel || place > begin || !IsBlank(lines[resources + 1]) || !program.uses.closed ||
        resources <= program.uses.endLine)
        return false;
    for (std::size_t line = resources; line <= place; ++line)
        if (program.lineStarts.At(line).depth != 0) return false;
    PascalTokenReader reader(lines, place);
    const std::optional<PascalToken> first = reader.Next();
    if (!first) return false;
    if (first->line == begin) return IsWord(*first, "begin");
    static constexpr std::string_view kOpeners[] = {"var", "const", "type", "label", "resourcestring", "threadvar", "procedure",
                                                    "function", "constructor", "destructor", "exports"};
    return std::any_of(std::begin(kOpeners), std::end(kOpeners), [&](std::string_view word) { return IsWord(*first, word); });
}

// A unit as the source spells it on its line, or as read (in lower case) when not found there.
std::string SpeltInSource(const std::vector<std::string_view>& lines, const UnitName& unit) {
    const std::string lower = AsciiLowered(lines[unit.line]);
    const std::size_t at = lower.find(unit.name);
    return at == std::string::npos ? unit.name : std::string(lines[unit.line].substr(at, unit.name.size()));
}

// Whether `lower` is `name` or, when `name` ends with ".", `name` followed by more.
bool NamedBy(std::string_view lower, std::string_view name) {
    return name.ends_with('.') ? lower.size() > name.size() && lower.starts_with(name) : lower == name;
}

// The units of a test runner (DUnit, DUnitX, TestInsight): it runs unattended, and the check would ask.
constexpr std::string_view kTestRunnerUnits[] = {"testframework", "guitestrunner", "texttestrunner", "dunittestrunner",
                                                 "dunitx.",       "testinsight."};

std::string TestRunnerReason(const ProgramReading& program, const std::vector<std::string_view>& lines) {
    for (const UnitName& unit : program.uses.units)
        for (std::string_view runner : kTestRunnerUnits)
            if (NamedBy(unit.name, runner))
                return SpeltInSource(lines, unit) + " in the uses clause: a test runner, which must not stop to ask";
    return {};
}

// Units that must initialise before every other one: memory managers and exception trackers
// (EurekaLog's options put its own E… units first). A name ending with "." stands for its prefix
// without the dot: "edialog." for EDialog, EDialogWinAPI, ….
constexpr std::string_view kFirstUnits[] = {
    "fastmm4",   "fastmm5",          "sharemem",         "simplesharemem",   "madexcept",       "madlinkdisasm",
    "madlisthardware", "madlistprocesses", "madlistmodules", "exceptionlog", "exceptionlog7",   "ememleaks",
    "eresleaks", "edebugexports",    "edebugjcl",        "efixsafecallexception", "emapwin32", "eappvcl"};

bool MustInitialiseFirst(std::string_view lower) {
    return std::find(std::begin(kFirstUnits), std::end(kFirstUnits), lower) != std::end(kFirstUnits) ||
           lower.starts_with("edialog");
}

// A unit that must initialise first but stands on or after the line the uses entry goes ahead
// of: the inserted units would initialise before it.
std::string FirstUnitAfterEntry(const ProgramReading& program, const std::vector<std::string_view>& lines, std::size_t entryBefore) {
    const std::vector<UnitName>& units = program.uses.units;
    const auto watched = std::find_if(units.begin(), units.end(), [](const UnitName& unit) {
        return IsVclForms(unit.name) || IsWindows(unit.name) || IsSysUtils(unit.name);
    });
    for (const UnitName& unit : units) {
        if (unit.line < entryBefore || !MustInitialiseFirst(unit.name)) continue;
        const std::string name = SpeltInSource(lines, unit);
        const std::string first(WatchedName(watched->name));
        return name + " must initialise first, but it is named after " + first +
               ", ahead of which the inserted units go: name " + name + " ahead of " + first;
    }
    return {};
}

// A line beginning with {*} in a source no run has wired: the user's own, which a later run or a
// removal would delete as inserted.
std::string OwnMarkedLineReason(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view>::const_iterator marked;
    if (!AnyLineHolding(lines, kLineMarker, [&](auto line) { return IsInsertedLine(*(marked = line)); })) return {};
    return "line " + std::to_string(marked - lines.begin() + 1) +
           " begins with {*}, which marks the lines Pelimar inserts: a later run or a removal would delete it; "
           "begin it otherwise";
}

// Code past the variables' place that uses a name they declare, undeclared: a unit's variable
// today, ours once wired.
// Whether the check of this kind declares or uses the name: the safe check uses every name of
// kInsertedNames, the default check the first kDefaultCheckNames.
bool UsedByCheck(std::string_view name, CheckKind kind) {
    return kind == CheckKind::Safe ||
           std::find(kInsertedNames.begin(), kInsertedNames.begin() + kDefaultCheckNames, name) !=
               kInsertedNames.begin() + kDefaultCheckNames;
}

std::string UseRefusal(const ProgramReading& program, std::size_t variables, CheckKind kind) {
    for (const DeclaredName& use : program.used)
        if (use.line >= variables && UsedByCheck(use.name, kind))
            return "line " + std::to_string(use.line + 1) + " uses " + std::string(use.name) + ", which the program does not declare: " +
                   "a unit's " + std::string(use.name) + " today, the inserted lines' own once wired: rename it";
    return {};
}

std::string CheckProgram(const ProgramReading& program, const std::vector<std::string_view>& lines, Places& places,
                         bool needsUsesEntry, CheckKind checkKind) {
    switch (program.kind) {
        case SourceKind::Library: return "a library, not a program";
        case SourceKind::Package: return "a package, not a program";
        case SourceKind::Unit: return "a unit, not a program";
        case SourceKind::Program: break;
    }
    const UsesClause& uses = program.uses;
    if (!uses.found) return "no line \"uses\"";
    // A service application, dual-mode ones too: a prompt would block the service's start.
    for (const UnitName& unit : uses.units)
        if (unit.name == "svcmgr" || unit.name == "vcl.svcmgr")
            return std::string(WatchedName(unit.name)) + " in the uses clause: a service application, which must not stop to ask";
    if (std::string why = TestRunnerReason(program, lines); !why.empty()) return why;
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
    if (uses.include) return "an {$I} include inside the uses clause: the included text may name Windows or SysUtils";
    // The line "uses" is a place for the entry only when one is inserted.
    if (needsUsesEntry && !IsLoneWordLine(program, lines, uses.line, "uses")) return "no line \"uses\"";

    switch (program.main.found) {
        case MainBlock::Found::NoFinalEnd: return "no final \"end.\"";
        case MainBlock::Found::FinalEndInRegion: return "the final \"end.\" stands" + std::string(kInRegion);
        case MainBlock::Found::NoBegin: return "no \"begin\" pairs with the final \"end.\"";
        case MainBlock::Found::Begin: break;
    }
    const std::size_t begin = program.main.beginLine;
    if (program.main.beginDepth != 0) return "the main \"begin\" stands" + std::string(kInRegion);
    if (!IsMainBeginLine(program, lines)) return "no main \"begin\" alone on its line";

    for (const DirectiveNote& note : program.directives) {
        if (note.line > program.main.endLine) break;
        // Inside a region only some builds are console programs; a VCL program's others are not.
        if (note.kind == DirectiveNote::Kind::ConsoleApp && note.depth == 0)
            return "{$APPTYPE CONSOLE}: a console program, which the check's message boxes would hold up";
        if (note.kind == DirectiveNote::Kind::Extension && !SameIgnoringAsciiCase(note.argument, "exe"))
            return "{$E " + std::string(note.argument) + "}: the program is written as \"." + std::string(note.argument) +
                   "\", and the check looks for \".exe\"";
    }
    const auto usedByCheck = [&](const DeclaredName& name) { return UsedByCheck(name.name, checkKind); };
    if (const auto named = std::find_if(program.declared.begin(), program.declared.end(), usedByCheck);
        named != program.declared.end()) {
        const DeclaredName& name = *named;
        return "line " + std::to_string(name.line + 1) + " declares " + std::string(name.name) +
               ", a name the inserted lines declare or use: rename it";
    }

    if (needsUsesEntry)
        if (std::string why = PlaceUsesEntry(program, places.usesEntry); !why.empty()) return why;
    if (needsUsesEntry)
        if (std::string why = FirstUnitAfterEntry(program, lines, places.usesEntry); !why.empty()) return why;
    places.variables = VariablesPastResources(program, lines) ? program.resources.line + 2 : begin;
    places.check = begin + 1;
    if (std::string why = UseRefusal(program, places.variables, checkKind); !why.empty()) return why;
    if (std::string why = SwitchRefusal(program, DirectiveNote::Kind::ExtendedSyntax, places.check, "{$X-}",
                                        "the check goes", "its calls need extended syntax");
        !why.empty())
        return why;
    if (std::string why = SwitchRefusal(program, DirectiveNote::Kind::DeprecatedWarning, places.check,
                                        "{$WARN SYMBOL_DEPRECATED ERROR}", "the check goes",
                                        "its FileAge(string), deprecated in later Delphi versions, would not compile");
        !why.empty())
        return why;
    // The safe check names its strings WideString, whatever {$H} says.
    if (checkKind == CheckKind::Safe) return {};
    return SwitchRefusal(program, DirectiveNote::Kind::LongStrings, places.variables, "{$H-}", "the variables go",
                         "Fn would be a short string");
}

// The project's other files a run reads, relative to its folder: its units named with `in` and
// the files it includes.
struct ProjectFolder {
    SystemServices& system;
    const std::string& dir;
};

// Another file of the project as lines, its bytes kept in `text`; nothing when it cannot be read.
// It is taken as the project's source is: a leading UTF-8 mark goes; UTF-16 is read a character
// a byte, a character past ASCII as '?', as the names looked for are ASCII.
std::optional<std::vector<std::string_view>> OtherFileLines(ProjectFolder& folder, std::string_view name, std::string& text) {
    std::string error;
    const std::unique_ptr<const FileBytes> bytes =
        folder.system.ReadWholeFileBytes(folder.system.ProjectFilePath(folder.dir, std::string(name)), error);
    if (!bytes) return std::nullopt;
    std::string_view view = bytes->View();
    const bool littleEndian = view.starts_with("\xFF\xFE");
    if (littleEndian || view.starts_with("\xFE\xFF")) {
        text.clear();
        for (std::size_t at = 2; at + 1 < view.size(); at += 2) {
            const unsigned char low = static_cast<unsigned char>(view[littleEndian ? at : at + 1]);
            const unsigned char high = static_cast<unsigned char>(view[littleEndian ? at + 1 : at]);
            text += high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
        }
    } else {
        if (view.starts_with(kUtf8Bom)) view.remove_prefix(kUtf8Bom.size());
        text.assign(view);
    }
    return SplitLines(text);
}

std::string Trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(line.substr(first, line.find_last_not_of(" \t") - first + 1));
}

// A unit's name as its line in the uses clause spells it (`lower` is a dotted name in lower case).
std::string SpeltAs(std::string_view line, const std::string& lower) {
    for (std::size_t at = 0; at + lower.size() <= line.size(); ++at)
        if (SameIgnoringAsciiCase(line.substr(at, lower.size()), lower)) return std::string(line.substr(at, lower.size()));
    return lower;
}

// Why what the project's other files declare would change the meaning of the inserted lines:
// a name they use or declare declared in a file included at the program's level, or a name
// they use declared in the interface of a unit of the project named after the inserted units
// (whose names it would then hide). Files that cannot be read declare nothing known.
std::string OtherFilesRefusal(const ProgramReading& program, const std::vector<std::string_view>& source, ProjectFolder& folder,
                              CheckKind kind) {
    std::string text;
    for (const GlobalInclude& include : program.includes) {
        const std::optional<std::vector<std::string_view>> lines = OtherFileLines(folder, include.file, text);
        if (!lines) continue;
        const std::vector<DeclaredName> declared = ReadIncludedDeclarations(*lines, include.section);
        const auto named = std::find_if(declared.begin(), declared.end(),
                                        [&](const DeclaredName& name) { return UsedByCheck(name.name, kind); });
        if (named == declared.end()) continue;
        return "line " + std::to_string(named->line + 1) + " of " + std::string(include.file) + ", included on line " +
               std::to_string(include.line + 1) + ", declares " + std::string(named->name) +
               ", a name the inserted lines declare or use: rename it";
    }
    const std::vector<UnitName>& units = program.uses.units;
    const auto entry = std::find_if(units.begin(), units.end(), [](const UnitName& unit) {
        return IsVclForms(unit.name) || IsWindows(unit.name) || IsSysUtils(unit.name);
    });
    for (auto unit = entry; unit != units.end(); ++unit) {
        if (unit->file.empty()) continue;
        const std::optional<std::vector<std::string_view>> lines = OtherFileLines(folder, unit->file, text);
        if (!lines) continue;
        for (const DeclaredName& name : ReadUnitInterface(*lines)) {
            if (DeclaredByInsertion(name.name) || !UsedByCheck(name.name, kind)) continue;
            return "unit " + SpeltAs(source[unit->line], unit->name) + " in '" + std::string(unit->file) +
                   "' is named after the inserted units and declares " + std::string(name.name) +
                   ", which the inserted lines use, so they would call it: \"" + Trimmed((*lines)[name.line]) + "\" on line " +
                   std::to_string(name.line + 1) + " of " + std::string(unit->file) + "; rename it";
        }
    }
    return {};
}

// The insertions happen one after another in the rules, each at a position found after the
// previous one, which shifts the lines behind it. Every position is fixed by an original line,
// so the text is laid out in one pass: the header first, then each line with what lands ahead
// of it.
bool PlanRewrite(std::string_view source, const JobFields& fields, const std::string& timeStamp, CheckKind kind, Rewrite& out,
                 ProjectFolder* folder = nullptr) {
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

    if (!RemoveEarlierInsertion(entries)) {
        if (std::string why = RunsOwnLineReason(entries); !why.empty()) {
            out.insertedWithoutHeader = true;
            return out.Refuse(std::move(why));
        }
        if (std::string why = OwnMarkedLineReason(entries); !why.empty()) return out.Refuse(std::move(why));
    }

    const ProgramReading program = ReadProgram(entries);
    for (const UnitName& unit : program.uses.units) out.scopedUnits |= unit.name == "vcl.forms";
    out.usesEntry = UsesEntry(program.uses, out.scopedUnits);
    Places places;
    if (std::string why = CheckProgram(program, entries, places, !out.usesEntry.empty(), kind); !why.empty())
        return out.Refuse(std::move(why));
    if (folder != nullptr)
        if (std::string why = OtherFilesRefusal(program, entries, *folder, kind); !why.empty()) return out.Refuse(std::move(why));

    (out.header = std::string(kHeaderStart) + timeStamp + " *)") += kLineEnd;
    if (kind == CheckKind::Safe) {
        SafeCheckText safe = SafeCheck(fields);
        out.variables = std::move(safe.declarations);
        out.check = std::move(safe.check);
    } else {
        out.variables = std::string("{*}VAR").append(kLineEnd)
                            .append("{*}  Fn : String;").append(kLineEnd)
                            .append("{*} TSI : TStartupInfo;").append(kLineEnd)
                            .append("{*} TPI : TProcessInformation;").append(kLineEnd);
        for (const std::string& entry : StartupCheck(fields)) (out.check += entry) += kLineEnd;
    }
    if (!out.usesEntry.empty()) out.usesEntry += kLineEnd;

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

RewriteResult RewriteProject(std::string_view source, const JobFields& fields, const std::string& timeStamp, CheckKind kind) {
    Rewrite rewrite;
    if (!PlanRewrite(source, fields, timeStamp, kind, rewrite)) return {std::nullopt, std::move(rewrite.reason)};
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

PreparedProject PrepareProject(const JobFields& fields, SystemServices& system, bool asciiNamesOnlyInAnsiSource,
                               CheckKind kind) {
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
    ProjectFolder folder{system, fields.ProjectDir};
    if (!PlanRewrite(source, values, system.TimeStamp(), kind, *project.rewrite_, &folder)) {
        project.insertedWithoutHeader = project.rewrite_->insertedWithoutHeader;
        return refused(std::move(project.rewrite_->reason));
    }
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
