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
// changes nothing but the time stamp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_system.h"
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

std::size_t FirstMatch(const Lines& lines, std::string_view anchor, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (SameIgnoringCase(lines[i], anchor)) return i;
    return kNone;
}

std::string Header(const std::string& stamp) { return "(* Lines beginning with {*} were inserted by Pelimar " + stamp + " *)"; }

const Lines kVariables = {"{*}VAR", "{*}  Fn : String;", "{*} TSI : TStartupInfo;", "{*} TPI : TProcessInformation;"};

Lines Check(const JobFields& f) {
    const std::string net = Quoted(f.NetDir), exe = Quoted(f.ExeName), upd = Quoted(f.UpdateName);
    return {
        "{*}  IF FileAge('" + net + exe + "') > FileAge(ParamStr(0)) THEN",
        "{*}    IF Application.MessageBox('Would you like the new version of " + exe + "?',",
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
// line by line): `{ }`, `(* *)` and `//` comments, string literals that end with their line,
// words in any letter case, `&word` never a reserved word.
struct Token {
    char kind;         // 'w' word (in lower case), 's' symbol, 'o' anything else
    std::string text;  // words and symbols
    std::size_t line;
};

bool WordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}
bool Digit(char c) { return c >= '0' && c <= '9'; }

std::vector<Token> Tokens(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) (text += line) += '\n';
    std::vector<Token> tokens;
    std::size_t line = 0;
    std::size_t i = 0;
    const auto skipTo = [&](std::size_t to) {
        for (; i < to; ++i)
            if (text[i] == '\n') ++line;
    };
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n' || static_cast<unsigned char>(c) <= ' ') {
            skipTo(i + 1);
        } else if (c == '{') {
            const std::size_t close = text.find('}', i + 1);
            skipTo(close == std::string::npos ? text.size() : close + 1);
        } else if (c == '(' && next == '*') {
            const std::size_t close = text.find("*)", i + 2);
            skipTo(close == std::string::npos ? text.size() : close + 2);
        } else if (c == '/' && next == '/') {
            i = text.find('\n', i);
        } else if (c == '\'') {
            std::size_t j = i + 1;
            while (text[j] != '\n') {
                if (text[j] == '\'' && text[j + 1] == '\'') {
                    j += 2;
                } else if (text[j++] == '\'') {
                    break;
                }
            }
            tokens.push_back({'o', "", line});
            i = j;
        } else if ((WordChar(c) && !Digit(c)) || (c == '&' && WordChar(next) && !Digit(next))) {
            std::size_t j = i + 1;
            while (WordChar(text[j])) ++j;
            std::string word = text.substr(i, j - i);
            for (char& w : word)
                if (w >= 'A' && w <= 'Z') w = static_cast<char>(w + ('a' - 'A'));
            tokens.push_back({'w', word, line});
            i = j;
        } else if (Digit(c) || ((c == '$' || c == '%' || c == '#' || c == '&') && WordChar(next))) {
            std::size_t j = i + 1;
            while (WordChar(text[j])) ++j;
            tokens.push_back({'o', "", line});
            i = j;
        } else {
            tokens.push_back({'s', std::string(1, c), line});
            ++i;
        }
    }
    return tokens;
}

bool IsWordToken(const Token& t, const char* word) { return t.kind == 'w' && t.text == word; }

// The main block's begin: the one that pairs with the first `end` followed by `.`.
struct Main {
    const char* refusal = nullptr;
    std::size_t line = 0;
};
Main MainBegin(const std::vector<Token>& t) {
    std::size_t end = 0;
    while (end + 1 < t.size() && !(IsWordToken(t[end], "end") && t[end + 1].kind == 's' && t[end + 1].text == ".")) ++end;
    if (end + 1 >= t.size()) return {"no final \"end.\"", 0};
    int depth = 0;
    for (std::size_t i = end + 1; i-- > 0;) {
        if (IsWordToken(t[i], "end")) ++depth;
        if (IsWordToken(t[i], "begin") || IsWordToken(t[i], "case") || IsWordToken(t[i], "try") || IsWordToken(t[i], "asm")) {
            if (--depth == 0) {
                if (IsWordToken(t[i], "begin")) return {nullptr, t[i].line};
                break;
            }
        }
    }
    return {"no \"begin\" pairs with the final \"end.\"", 0};
}

// How often the uses clause starting on line `uses` names Windows and SysUtils.
struct Named {
    bool clause = false;  // the line holds the word uses, outside comments
    int windows = 0;
    int sysUtils = 0;
};
Named NamedInUses(const std::vector<Token>& t, std::size_t uses) {
    std::size_t i = 0;
    while (i < t.size() && t[i].line < uses) ++i;
    Named named;
    if (i == t.size() || t[i].line != uses || !IsWordToken(t[i], "uses")) return named;
    named.clause = true;
    for (++i; i <= t.size(); ++i) {
        std::string name;
        for (std::size_t j = i; j < t.size() && t[j].kind == ((j - i) % 2 == 0 ? 'w' : 's') && ((j - i) % 2 == 0 || t[j].text == ".");
             ++j)
            name += t[j].text;
        // A dotted name broken off after its dot ("SysUtils." at the end) names no unit.
        named.windows += name == "windows" || name == "winapi.windows";
        named.sysUtils += name == "sysutils" || name == "system.sysutils";
        while (i < t.size() && !(t[i].kind == 's' && (t[i].text == "," || t[i].text == ";"))) ++i;
        if (i == t.size() || t[i].text == ";") break;
    }
    return named;
}

// What the rewrite must give: the refusal of the first rule the source breaks, or the text.
struct Expected {
    std::string reason;
    std::optional<std::string> text;
    Named named{};  // the source's uses clause, where a text is given
};
Expected Expect(std::string_view text, const Source& s, const JobFields& f, const std::string& stamp) {
    if (text.find('\0') != std::string_view::npos) return {"the file holds a NUL byte (not 8-bit text)", {}};
    if (!OneLine(f.NetDir) || !OneLine(f.ExeName) || !OneLine(f.UpdateName)) return {"a name holds a line break or a NUL byte", {}};
    if (!OneLine(stamp)) return {"the time stamp holds a line break or a NUL byte", {}};
    if (s.lines.empty()) return {"the file is empty", {}};
    const std::size_t uses = FirstMatch(s.kept, "uses");
    if (uses == kNone) return {"no line \"uses\"", {}};
    const std::size_t resources = FirstMatch(s.kept, "{$R *.RES}");
    if (resources == kNone) return {"no line \"{$R *.RES}\"", {}};
    if (resources + 1 == s.kept.size()) return {"\"{$R *.RES}\" is the last line", {}};
    const std::vector<Token> tokens = Tokens(s.kept);
    const Main main = MainBegin(tokens);
    if (main.refusal != nullptr) return {main.refusal, {}};
    if (!SameIgnoringCase(s.kept[main.line], "begin")) return {"no main \"begin\" alone on its line", {}};

    // The list of lines, each kept one tagged with its index, edited one insertion after another.
    std::vector<std::pair<std::string, std::size_t>> list;
    for (std::size_t i = 0; i < s.kept.size(); ++i) list.emplace_back(s.kept[i], i);
    const auto insert = [&](std::size_t at, const Lines& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at + i), {lines[i], kNone});
    };
    const auto position = [&](std::size_t keptIndex) {
        std::size_t at = 0;
        while (list[at].second != keptIndex) ++at;
        return at;
    };
    insert(0, {Header(stamp)});
    const Named named = NamedInUses(tokens, uses);
    std::string entry = "{*} ";
    if (named.windows == 0) entry += "Windows,";
    if (named.sysUtils == 0) entry += "SysUtils,";
    if (entry.size() > 4) insert(position(uses) + 1, {entry});
    insert(position(resources) + 2, kVariables);
    insert(position(main.line) + 1, Check(f));

    std::string out = s.bom ? std::string(kBom) : std::string();
    for (const auto& line : list) (out += line.first) += "\r\n";
    return {"", out, named};
}

// The output's reading of its own uses clause: a unit the source named at most once is named
// once. Not checked where the line "uses" starts no clause in the source (it lies in a comment,
// which an inserted "{*}" may close), nor for a time stamp that closes the header's comment.
void CheckUsesClause(const Source& s, const Named& before, const std::string& out, const std::string& stamp) {
    if (!before.clause || before.windows > 1 || before.sysUtils > 1 || stamp.find("*)") != std::string::npos) return;
    std::string_view body = out;
    if (s.bom) body.remove_prefix(kBom.size());
    const Lines lines = SplitAnyEnds(body);
    const Named after = NamedInUses(Tokens(lines), FirstMatch(lines, "uses"));
    CHECK(after.windows <= 1 && after.sysUtils <= 1);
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
        CHECK(disk.launches == (std::vector<Launch>{{f.ProjectDir + f.ExeName, "/Q"}}));
    }
    if (result.text) CheckUsesClause(s, expected.named, *result.text, stamp);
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
