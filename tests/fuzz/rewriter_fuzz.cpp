// libFuzzer target for the project rewriter: any bytes are the project source; the last four
// bytes of the input also pick the job fields and the time stamp, so a mutation varies both.
// They are read against "d.\r\n", so a source that ends the usual way gets the usual fields.
//
// For every input it checks what must hold whatever the source looks like: a rewrite succeeds
// exactly when the source can be handled, and a refusal gives the reason of the first rule the
// source breaks; a failed step leaves the file byte-identical; a successful one equals the
// insertions made one by one into the list of lines, the check after the main block's begin
// found by this file's own reading of the Pascal, the uses entry naming only the units the
// clause lacks, so that the rewritten clause names no unit twice. Rewriting the result again
// changes nothing but the time stamp. Read in two stretches, split anywhere, the source reads as
// in one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_system.h"
#include "pascal_program.h"
#include "project_rewriter.h"

namespace {

using pelimar::JobFields;
using pelimar::testing::FakeSystem;
using pelimar::testing::Launch;
using Lines = std::vector<std::string>;

[[noreturn]] void Broken(const char* what, int line) {
    std::fprintf(stderr, "rewriter_fuzz.cpp:%d: invariant broken: %s\n", line, what);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : Broken(#condition, __LINE__))

constexpr std::string_view kBom = "\xEF\xBB\xBF";
const std::string kProjectDir = "C:\\Work\\Sales\\";
const std::string kProjectFile = "Sales.dpr";

// Field values that have found faults in generators like this one: quotes, markers, anchor
// texts, empty and long values; and odd ones the core must refuse (line breaks, NULs).
template <std::size_t N, std::size_t M>
struct Choices {
    std::array<std::string, N> usual;
    std::array<std::string, M> odd;
};
const Choices<8, 4> kNetDirs = {
    {"\\\\server\\share\\sales\\", "\\\\srv\\O'Brien\\apps\\", "Z:\\", "", "\\\\s\\{*}\\",
     "\\\\s\\(* Lines beginning\\", std::string(300, 'n') + "\\", "\\\\s\\begin\\"},
    {"\\\\s\\a\r\nb\\", std::string("\\\\s\\x\0y\\", 9), "\r", "\n"}};
const Choices<8, 3> kExeNames = {{"Sales.exe", "It's.exe", "", "a b.exe", "begin", "uses", "''", "{$R *.RES}"},
                                 {"x\ry.exe", std::string("\0", 1), "a\n"}};
const Choices<8, 3> kUpdateNames = {{"Update", "Up'd", "", "{*}", "{$R *.RES}", "x'", "Upd 2", "(* Lines beginning"},
                                    {"U\n", "\r\n", std::string("\0", 1)}};
const Choices<8, 4> kStamps = {{"15.12.2026 10:30:00", "12/15/26", "", "1.1.2026 *)", "{*}",
                                "15.12.2026 10:30:00 (* Lines beginning", "16.12.2026 11:00:00", "begin"},
                               {"a\r\nb", std::string("\0", 1), "\r", "\n"}};

const std::string kLaterStamp = "16.12.2026 11:00:00";
const std::string kLatestStamp = "17.12.2026";

// A value picked by one selector byte: mostly a usual one, one time in eight an odd one, and
// with the high bit set a slice of the input itself, so the fuzzer can put any bytes in a field.
template <std::size_t N, std::size_t M>
std::string Pick(const Choices<N, M>& choices, unsigned char selector, std::string_view input) {
    if ((selector & 0x80) != 0 && !input.empty()) {
        const std::size_t start = (selector * 7919u) % input.size();
        return std::string(input.substr(start, selector % 16u));
    }
    if ((selector & 0x38) == 0x38) return choices.odd[selector % M];
    return choices.usual[selector % N];
}

// Reading rules, written out here rather than borrowed from the code under test.
Lines SplitAnyEnds(std::string_view text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool Marked(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first, 3) == "{*}";
}

bool OneLine(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string Quoted(std::string_view value) {
    std::string out;
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string Header(const std::string& stamp) { return "(* Lines beginning with {*} were inserted by Pelimar " + stamp + " *)"; }

// The usual project's golden rewrite: the variable lines and the check, with its values, are
// taken from it rather than typed here once more.
struct GoldenInsertion {
    Lines variables;
    Lines check;  // the usual values, to be replaced
};
const GoldenInsertion& Golden() {
    static const GoldenInsertion golden = [] {
        std::ifstream in(std::string(PELIMAR_GOLDEN_DIR) + "/usual/Sales.expected.dpr", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        GoldenInsertion g;
        bool afterBegin = false;
        for (const std::string& line : SplitAnyEnds(all.str())) {
            if (line == "begin") afterBegin = true;
            if (!line.starts_with("{*}") || line.starts_with("{*} Windows")) continue;
            (afterBegin ? g.check : g.variables).push_back(line);
        }
        CHECK(g.variables.size() == 4 && g.check.size() == 20);
        return g;
    }();
    return golden;
}

// A golden line with the usual values replaced by `f`'s, each quoted as in a literal.
std::string Filled(const std::string& line, const JobFields& f) {
    const std::pair<std::string, std::string> values[] = {
        {"\\\\server\\share\\sales\\", Quoted(f.NetDir)}, {"Sales.exe", Quoted(f.ExeName)}, {"Update", Quoted(f.UpdateName)}};
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t first = std::string::npos;
        const std::pair<std::string, std::string>* which = nullptr;
        for (const auto& value : values) {
            const std::size_t found = line.find(value.first, at);
            if (found < first) first = found, which = &value;
        }
        if (which == nullptr) return out + line.substr(at);
        out += line.substr(at, first - at) + which->second;
        at = first + which->first.size();
    }
}

Lines Check(const JobFields& f) {
    Lines lines;
    for (const std::string& line : Golden().check) lines.push_back(Filled(line, f));
    return lines;
}

Lines Where(const Lines& lines, bool marked) {
    Lines kept;
    for (const std::string& line : lines)
        if (Marked(line) == marked) kept.push_back(line);
    return kept;
}

struct Source {
    bool bom = false;
    Lines lines;          // as read
    Lines kept;           // what survives the strip of an earlier insertion
    bool hasHeader = false;  // some line holds the header
};

Source Read(std::string_view text) {
    Source s;
    s.bom = text.starts_with(kBom);
    if (s.bom) text.remove_prefix(kBom.size());
    s.lines = SplitAnyEnds(text);
    s.kept = s.lines;
    for (std::size_t i = 0; i < s.kept.size(); ++i) {
        if (s.kept[i].find("(* Lines beginning") == std::string::npos) continue;
        s.hasHeader = true;
        s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(i));
        s.kept = Where(s.kept, false);
        break;
    }
    return s;
}

// Pascal as the rewriter must read it, written out over the whole text at once (the core reads
// line by line): `{ }`, `(* *)` and `//` comments, string literals that end with their line or,
// opened by an odd run of three or more apostrophes ending a line, at the first later line that
// begins with that run after blanks; words in any letter case, `&word` never a reserved word;
// conditional regions counted where their directive opens.
struct Token {
    char kind;         // 'w' word (in lower case), 's' symbol, 'o' anything else
    std::string text;  // words and symbols
    std::size_t line;
    unsigned depth;
};

struct Reading {
    std::vector<Token> tokens;
    std::vector<bool> open;        // per line and one past the last: begins inside a comment or string
    std::vector<unsigned> depth;   // ... and the conditional regions open there
};

bool WordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}
bool Digit(char c) { return c >= '0' && c <= '9'; }

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Reading Tokens(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) (text += line) += '\n';
    Reading r;
    r.open.assign(lines.size() + 1, false);
    r.depth.assign(lines.size() + 1, 0);
    std::size_t line = 0;
    unsigned depth = 0;
    std::size_t i = 0;
    // Passes to `to`; a line that starts before `to` inside what is passed begins inside it,
    // and so does every line when it never ends.
    const auto skipTo = [&](std::size_t to, bool inside) {
        const bool unended = inside && to == text.size();
        for (; i < to; ++i) {
            if (text[i] != '\n') continue;
            ++line;
            r.open[line] = inside && (i + 1 < to || unended);
            r.depth[line] = depth;
        }
    };
    const auto directive = [&](std::size_t from) {
        std::string name;
        while (from < text.size() && std::isalpha(static_cast<unsigned char>(text[from]))) name += text[from++];
        name = Lowered(name);
        if (name == "ifdef" || name == "ifndef" || name == "if" || name == "ifopt") ++depth;
        if ((name == "endif" || name == "ifend") && depth > 0) --depth;
    };
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (static_cast<unsigned char>(c) <= ' ') {
            skipTo(i + 1, false);
        } else if (c == '{') {
            if (next == '$') directive(i + 2);
            const std::size_t close = text.find('}', i + 1);
            skipTo(close == std::string::npos ? text.size() : close + 1, true);
        } else if (c == '(' && next == '*') {
            if (i + 2 < text.size() && text[i + 2] == '$') directive(i + 3);
            const std::size_t close = text.find("*)", i + 2);
            skipTo(close == std::string::npos ? text.size() : close + 2, true);
        } else if (c == '/' && next == '/') {
            i = text.find('\n', i);
        } else if (c == '\'') {
            std::size_t run = 0;
            while (text[i + run] == '\'') ++run;
            r.tokens.push_back({'o', "", line, depth});
            if (run >= 3 && run % 2 == 1 && text[i + run] == '\n') {
                // Each later line: its blanks, then exactly the run closes the string.
                std::size_t to = text.size();
                for (std::size_t start = i + run + 1; start < text.size(); start = text.find('\n', start) + 1) {
                    std::size_t at = start;
                    while (text[at] == ' ' || text[at] == '\t') ++at;
                    std::size_t closing = 0;
                    while (text[at + closing] == '\'') ++closing;
                    if (closing == run) {
                        to = at + run;
                        break;
                    }
                }
                skipTo(to, true);
                continue;
            }
            std::size_t j = i + 1;
            while (text[j] != '\n') {
                if (text[j] == '\'' && text[j + 1] == '\'') {
                    j += 2;
                } else if (text[j++] == '\'') {
                    break;
                }
            }
            i = j;
        } else if ((WordChar(c) && !Digit(c)) || (c == '&' && WordChar(next) && !Digit(next))) {
            std::size_t j = i + 1;
            while (WordChar(text[j])) ++j;
            r.tokens.push_back({'w', Lowered(text.substr(i, j - i)), line, depth});
            i = j;
        } else if (Digit(c) || ((c == '$' || c == '%' || c == '#' || c == '&') && WordChar(next))) {
            std::size_t j = i + 1;
            while (WordChar(text[j])) ++j;
            r.tokens.push_back({'o', "", line, depth});
            i = j;
        } else {
            r.tokens.push_back({'s', std::string(1, c), line, depth});
            ++i;
        }
    }
    return r;
}

bool IsWordToken(const Token& t, const char* word) { return t.kind == 'w' && t.text == word; }
bool IsBlockWord(const Token& t) {
    return IsWordToken(t, "begin") || IsWordToken(t, "end") || IsWordToken(t, "case") || IsWordToken(t, "try") ||
           IsWordToken(t, "asm") || IsWordToken(t, "uses");
}

// The main block: the begin that pairs with the first `end` followed by `.` outside any region.
struct Main {
    const char* refusal = nullptr;
    std::size_t line = 0;
    unsigned depth = 0;
};
Main MainBegin(const Reading& r) {
    const std::vector<Token>& t = r.tokens;
    std::size_t end = 0;
    bool inRegion = false;
    for (; end + 1 < t.size(); ++end) {
        if (!(IsWordToken(t[end], "end") && t[end + 1].kind == 's' && t[end + 1].text == ".")) continue;
        if (t[end].depth == 0) break;
        inRegion = true;
    }
    if (end + 1 >= t.size()) return {inRegion ? "the final \"end.\" stands" : "no final \"end.\"", 0};
    int depth = 0;
    for (std::size_t i = end + 1; i-- > 0;) {
        if (IsWordToken(t[i], "end")) ++depth;
        if (IsWordToken(t[i], "begin") || IsWordToken(t[i], "case") || IsWordToken(t[i], "try") || IsWordToken(t[i], "asm")) {
            if (--depth == 0) {
                if (IsWordToken(t[i], "begin")) return {nullptr, t[i].line, t[i].depth};
                break;
            }
        }
    }
    return {"no \"begin\" pairs with the final \"end.\"", 0};
}

// The clause the first word `uses` opens, up to its `;` or the first word of a block.
struct Unit {
    std::string name;
    std::size_t line;
    unsigned depth;
    bool firstOnLine;
};
struct Clause {
    bool found = false;
    std::size_t line = 0;
    unsigned depth = 0;
    std::size_t end = kNone;  // the line of its `;`
    std::vector<Unit> units;
};
Clause UsesClause(const Reading& r) {
    const std::vector<Token>& t = r.tokens;
    Clause clause;
    // Only up to the program's end: the first `end` followed by `.` outside any region.
    std::size_t last = 0;
    while (last + 1 < t.size() && !(IsWordToken(t[last], "end") && t[last].depth == 0 && t[last + 1].text == ".")) ++last;
    if (last + 1 >= t.size()) last = t.size();
    std::size_t i = 0;
    while (i < last && !IsWordToken(t[i], "uses")) ++i;
    if (i >= last) return clause;
    clause.found = true;
    clause.line = t[i].line;
    clause.depth = t[i].depth;
    for (++i; i < t.size();) {
        if (IsBlockWord(t[i])) break;
        std::string name;
        std::size_t j = i;
        for (; j < t.size() && t[j].kind == ((j - i) % 2 == 0 ? 'w' : 's') && ((j - i) % 2 == 0 || t[j].text == ".") && !IsBlockWord(t[j]);
             ++j)
            name += t[j].text;
        // A dotted name broken off after its dot ("SysUtils." at the end) names no unit.
        if (!name.empty() && name.back() != '.') clause.units.push_back({name, t[i].line, t[i].depth, t[i].line != t[i - 1].line});
        while (i < t.size() && !(t[i].kind == 's' && (t[i].text == "," || t[i].text == ";")) && !IsBlockWord(t[i])) ++i;
        if (i == t.size() || IsBlockWord(t[i])) break;
        if (t[i].text == ";") {
            clause.end = t[i].line;
            break;
        }
        ++i;
    }
    return clause;
}

bool Bare(std::string_view line, std::string_view anchor) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    return SameIgnoringCase(line.substr(first, line.find_last_not_of(" \t") - first + 1), anchor);
}

const char* const kInRegion = " inside {$IFDEF} ... {$ENDIF}: only some builds would be wired";

std::string Spelt(const std::string& name) {
    const std::pair<const char*, const char*> names[] = {
        {"forms", "Forms"},       {"vcl.forms", "Vcl.Forms"},         {"svcmgr", "SvcMgr"},
        {"vcl.svcmgr", "Vcl.SvcMgr"}, {"fmx.forms", "FMX.Forms"},     {"qforms", "QForms"},
        {"windows", "Windows"},   {"winapi.windows", "Winapi.Windows"}, {"sysutils", "SysUtils"},
        {"system.sysutils", "System.SysUtils"}};
    for (const auto& [lower, spelt] : names)
        if (name == lower) return spelt;
    return "";
}
bool IsFramework(const std::string& name) {
    return name == "forms" || name == "vcl.forms" || name == "svcmgr" || name == "vcl.svcmgr" || name == "fmx.forms" ||
           name == "qforms";
}

// What the rewrite must give: the refusal of the first rule the source breaks, or the text.
struct Expected {
    std::string reason;
    std::optional<std::string> text;
};
Expected Expect(std::string_view text, const Source& s, const JobFields& f, const std::string& stamp) {
    if (text.find('\0') != std::string_view::npos) return {"the file holds a NUL byte (not 8-bit text)", {}};
    if (!OneLine(f.NetDir) || !OneLine(f.ExeName) || !OneLine(f.UpdateName)) return {"a name holds a line break or a NUL byte", {}};
    if (!OneLine(stamp)) return {"the time stamp holds a line break or a NUL byte", {}};
    if (s.lines.empty()) return {"the file is empty", {}};

    const Reading r = Tokens(s.kept);
    if (!r.tokens.empty()) {
        if (IsWordToken(r.tokens[0], "library")) return {"a library, not a program", {}};
        if (IsWordToken(r.tokens[0], "package")) return {"a package, not a program", {}};
        if (IsWordToken(r.tokens[0], "unit")) return {"a unit, not a program", {}};
    }
    const Clause clause = UsesClause(r);
    if (!clause.found) return {"no line \"uses\"", {}};
    const Unit* framework = nullptr;
    for (const Unit& unit : clause.units)
        if (IsFramework(unit.name)) framework = &unit;
    if (framework == nullptr) return {"no Forms in the uses clause: a console or test-runner program, not a VCL application", {}};
    if (framework->name == "fmx.forms") return {"FMX.Forms in the uses clause: a FireMonkey application, not a VCL one", {}};
    if (framework->name == "qforms") return {"QForms in the uses clause: a CLX application, not a VCL one", {}};
    if (framework->name.ends_with("svcmgr"))
        return {Spelt(framework->name) + " in the uses clause: a service application, not a VCL one", {}};
    if (clause.depth > 0) return {std::string("the uses clause stands") + kInRegion, {}};
    for (const Unit& unit : clause.units)
        if (unit.depth > 0 && !Spelt(unit.name).empty()) return {Spelt(unit.name) + " is named" + kInRegion, {}};
    const auto alone = [&](std::size_t line) { return !r.open[line] && !r.open[line + 1]; };
    if (!Bare(s.kept[clause.line], "uses") || !alone(clause.line)) return {"no line \"uses\"", {}};
    std::size_t resources = 0;
    while (resources < s.kept.size() && !(Bare(s.kept[resources], "{$R *.RES}") && alone(resources))) ++resources;
    if (resources == s.kept.size()) return {"no line \"{$R *.RES}\"", {}};
    const Main main = MainBegin(r);
    if (main.refusal != nullptr)
        return {std::string(main.refusal) + (std::string_view(main.refusal).ends_with("stands") ? kInRegion : ""), {}};
    if (main.depth > 0) return {std::string("the main \"begin\" stands") + kInRegion, {}};
    const std::size_t onItsLine = static_cast<std::size_t>(
        std::count_if(r.tokens.begin(), r.tokens.end(), [&](const Token& t) { return t.line == main.line; }));
    if (!alone(main.line) || r.depth[main.line] != 0 || r.depth[main.line + 1] != 0 || onItsLine != 1)
        return {"no main \"begin\" alone on its line", {}};

    // Where each insertion lands: ahead of a kept line (or past the last).
    const bool formsOpensLine = framework->firstOnLine && !r.open[framework->line] && r.depth[framework->line] == 0;
    const std::size_t entryBefore = formsOpensLine ? framework->line : clause.line + 1;
    const bool pastResources = resources + 1 < s.kept.size() && s.kept[resources + 1].find_first_not_of(" \t") == std::string::npos &&
                               clause.end != kNone && resources > clause.end && r.depth[resources] == 0 &&
                               resources + 1 < main.line;
    const std::size_t variablesBefore = pastResources ? resources + 2 : main.line;
    bool scoped = false;
    int windows = 0;
    int sysUtils = 0;
    for (const Unit& unit : clause.units) {
        scoped |= unit.name == "vcl.forms";
        windows += unit.name == "windows" || unit.name == "winapi.windows";
        sysUtils += unit.name == "sysutils" || unit.name == "system.sysutils";
    }

    // The list of lines, each kept one tagged with its index, edited one insertion after another.
    std::vector<std::pair<std::string, std::size_t>> list;
    for (std::size_t i = 0; i < s.kept.size(); ++i) list.emplace_back(s.kept[i], i);
    const auto insert = [&](std::size_t at, const Lines& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at + i), {lines[i], kNone});
    };
    const auto position = [&](std::size_t keptIndex) {
        std::size_t at = 0;
        while (at < list.size() && list[at].second != keptIndex) ++at;
        return at;
    };
    insert(0, {Header(stamp)});
    std::string entry = "{*} ";
    if (windows == 0) entry += scoped ? "Winapi.Windows," : "Windows,";
    if (sysUtils == 0) entry += scoped ? "System.SysUtils," : "SysUtils,";
    if (entry.size() > 4) insert(position(entryBefore), {entry});
    insert(position(variablesBefore), Golden().variables);
    insert(position(main.line) + 1, Check(f));

    std::string out = s.bom ? std::string(kBom) : std::string();
    for (const auto& line : list) (out += line.first) += "\r\n";
    return {"", out};
}

// The output's reading of its own uses clause: a unit the source named at most once is named
// once. Not checked for a time stamp that closes the header's comment.
void CheckUsesClause(const Source& s, const std::string& out, const std::string& stamp) {
    const Clause before = UsesClause(Tokens(s.kept));
    const auto count = [](const Clause& clause, const char* plain, const char* scoped) {
        return std::count_if(clause.units.begin(), clause.units.end(),
                             [&](const Unit& u) { return u.name == plain || u.name == scoped; });
    };
    if (count(before, "windows", "winapi.windows") > 1 || count(before, "sysutils", "system.sysutils") > 1 ||
        stamp.find("*)") != std::string::npos)
        return;
    std::string_view body = out;
    if (s.bom) body.remove_prefix(kBom.size());
    const Clause after = UsesClause(Tokens(SplitAnyEnds(body)));
    CHECK(count(after, "windows", "winapi.windows") == 1 && count(after, "sysutils", "system.sysutils") == 1);
}

// One rewrite, in memory and through ModifyProject on a fake disk, with every check applied.
std::optional<std::string> Rewrite(const std::string& text, const Source& s, const JobFields& f, const std::string& stamp) {
    const pelimar::RewriteResult result = pelimar::RewriteProject(text, f, stamp);
    const Expected expected = Expect(text, s, f, stamp);
    CHECK(result.text == expected.text);
    CHECK(result.reason == expected.reason);

    // ModifyProject writes the values in UTF-8 into a source that begins with a byte-order mark.
    // The rewrite it must match is run again only when that changes a value: the same arguments
    // give the same result.
    FakeSystem disk;
    JobFields written = f;
    if (s.bom) {
        written.NetDir = disk.AnsiToUtf8(f.NetDir);
        written.ExeName = disk.AnsiToUtf8(f.ExeName);
        written.UpdateName = disk.AnsiToUtf8(f.UpdateName);
    }
    const bool same = written.NetDir == f.NetDir && written.ExeName == f.ExeName && written.UpdateName == f.UpdateName;
    const pelimar::RewriteResult onDisk = same ? result : pelimar::RewriteProject(text, written, stamp);
    const std::string path = f.ProjectDir + f.ProjectFile;
    disk.files[path] = text;
    disk.timeStamp = stamp;
    const pelimar::StepResult step = pelimar::ModifyProject(f, true, disk);
    CHECK(step.ok == onDisk.text.has_value());
    CHECK(disk.files.size() == 1);
    if (!step.ok) {
        CHECK(step.reason == onDisk.reason);
        CHECK(disk.files[path] == text);
        CHECK(disk.launches.empty());
    } else {
        CHECK(disk.files[path] == *onDisk.text);
        CHECK(disk.launches == (std::vector<Launch>{{f.ProjectDir + f.ProjectFile, "/Q"}}));
    }
    if (result.text) CheckUsesClause(s, *result.text, stamp);
    return result.text;
}

std::string WithStamp(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.starts_with(kBom) ? kBom.size() : 0;
    CHECK(text.compare(at, Header(from).size(), Header(from)) == 0);
    return std::string(text).replace(at, Header(from).size(), Header(to));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static constexpr std::string_view kUsualEnd = "d.\r\n";
    auto selector = [&](std::size_t back) {
        const auto usual = static_cast<unsigned char>(kUsualEnd[kUsualEnd.size() - 1 - back]);
        return static_cast<unsigned char>(size > back ? data[size - 1 - back] ^ usual : back);
    };

    JobFields f;
    f.ProjectDir = kProjectDir;
    f.ProjectFile = kProjectFile;
    f.NetDir = Pick(kNetDirs, selector(0), text);
    f.ExeName = Pick(kExeNames, selector(1), text);
    f.UpdateName = Pick(kUpdateNames, selector(2), text);
    const std::string stamp = Pick(kStamps, selector(3), text);

    // A large source is read in two stretches at once: split anywhere, the reading is the same.
    {
        const std::vector<std::string_view> lines = pelimar::SplitLines(text);
        const pelimar::ProgramReading whole = pelimar::ReadProgramSplitAt(lines, 0);
        const std::size_t n = lines.size();
        const std::size_t picked = n > 0 && size > 4 ? data[size - 5] % n : 0;  // the fifth byte from the end
        for (const std::size_t split : {n / 2, n / 3, n - n / 4, picked})
            CHECK(pelimar::ReadProgramSplitAt(lines, split) == whole);
    }

    const Source s = Read(text);
    const std::optional<std::string> first = Rewrite(text, s, f, stamp);
    if (!first) return 0;
    const bool clean = !s.hasHeader && std::none_of(s.lines.begin(), s.lines.end(), [](const std::string& line) { return Marked(line); });

    const std::optional<std::string> second = Rewrite(*first, Read(*first), f, kLaterStamp);
    // Only stray marker lines that the first run kept and the second strips can change the source.
    if (clean) CHECK(second && *second == WithStamp(*first, stamp, kLaterStamp));
    if (!second) return 0;
    const std::optional<std::string> third = Rewrite(*second, Read(*second), f, kLatestStamp);
    CHECK(third && *third == WithStamp(*second, kLaterStamp, kLatestStamp));
    return 0;
}
