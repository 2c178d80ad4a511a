// libFuzzer target for the project rewriter: any bytes are the project source; the last four
// bytes of the input also pick the job fields and the time stamp, so a mutation varies both.
// They are read against "d.\r\n", so a source that ends the usual way gets the usual fields.
//
// For every input it checks what must hold whatever the source looks like: a rewrite succeeds
// exactly when the source can be handled, a failed step leaves the file byte-identical, and a
// successful one holds one header and one set of inserted lines in their places with every
// other line kept in order. Rewriting the result again changes nothing but the time stamp.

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
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
            open = true;
        }
    }
    if (open) lines.push_back(current);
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

std::size_t LastMatch(const Lines& lines, std::string_view anchor) {
    for (std::size_t i = lines.size(); i-- > 0;)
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

bool Matches(const Lines& lines, std::size_t at, const Lines& block) {
    return at <= lines.size() && lines.size() - at >= block.size() && std::equal(block.begin(), block.end(), lines.begin() + static_cast<std::ptrdiff_t>(at));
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
    bool headerFirst = false;
};

Source Read(std::string_view text) {
    Source s;
    s.bom = text.starts_with(kBom);
    if (s.bom) text.remove_prefix(kBom.size());
    s.lines = SplitAnyEnds(text);
    s.headerFirst = !s.lines.empty() && s.lines.front().find("(* Lines beginning") != std::string::npos;
    s.kept = s.lines;
    if (s.headerFirst) {
        s.kept.erase(s.kept.begin());
        s.kept = Where(s.kept, false);
    }
    return s;
}

// Whether the rewriter can handle the source: no NUL, fields that fit on a line, all three
// anchors, and room for the variable block after the resource directive.
bool Handleable(std::string_view text, const Source& s, const JobFields& f, const std::string& stamp) {
    if (text.find('\0') != std::string_view::npos) return false;
    if (!OneLine(f.NetDir) || !OneLine(f.ExeName) || !OneLine(f.UpdateName) || !OneLine(stamp)) return false;
    const std::size_t resource = FirstMatch(s.kept, "{$R *.RES}");
    return FirstMatch(s.kept, "uses") != kNone && resource != kNone && LastMatch(s.kept, "begin") != kNone &&
           resource + 1 < s.kept.size();
}

// The output's shape, checked against the source it came from.
void CheckRewritten(const Source& s, const std::string& out, const JobFields& f, const std::string& stamp) {
    std::string_view body = out;
    CHECK(body.starts_with(kBom) == s.bom);
    if (s.bom) body.remove_prefix(kBom.size());
    CHECK(body.ends_with("\r\n"));
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r') CHECK(i + 1 < body.size() && body[i + 1] == '\n');
        if (body[i] == '\n') CHECK(i > 0 && body[i - 1] == '\r');
    }
    const Lines lines = SplitAnyEnds(body);
    CHECK(!lines.empty() && lines.front() == Header(stamp));
    const Lines rest(lines.begin() + 1, lines.end());

    // Every line that was not inserted survives, in order; the inserted ones are there once.
    CHECK(Where(rest, false) == Where(s.kept, false));
    const Lines check = Check(f);
    Lines inserted = Where(s.kept, true);
    inserted.push_back("{*} Windows,SysUtils,");
    inserted.insert(inserted.end(), kVariables.begin(), kVariables.end());
    inserted.insert(inserted.end(), check.begin(), check.end());
    Lines found = Where(rest, true);
    std::sort(inserted.begin(), inserted.end());
    std::sort(found.begin(), found.end());
    CHECK(found == inserted);

    // The check follows the main block's "begin" directly.
    const std::size_t c = LastMatch(lines, "begin");
    CHECK(c != kNone && Matches(lines, c + 1, check));
    // The variable block sits one line after the resource directive, unless the check pushed it down.
    const std::size_t b = FirstMatch(lines, "{$R *.RES}");
    CHECK(b != kNone);
    const std::size_t var = c == b + 1 ? b + 2 + check.size() : b + 2;
    CHECK(Matches(lines, var, kVariables));
    // The uses entry follows "uses", unless the variable block came in between.
    const std::size_t a = FirstMatch(lines, "uses");
    CHECK(a != kNone);
    CHECK(Matches(lines, a == b + 1 ? a + 1 + kVariables.size() : a + 1, {"{*} Windows,SysUtils,"}));
}

// One rewrite, in memory and through ModifyProject on a fake disk, with every check applied.
std::optional<std::string> Rewrite(const std::string& text, const JobFields& f, const std::string& stamp) {
    const Source s = Read(text);
    const std::optional<std::string> out = pelimar::RewriteProject(text, f, stamp);
    CHECK(out.has_value() == Handleable(text, s, f, stamp));

    FakeSystem disk;
    const std::string path = f.ProjectDir + f.ProjectFile;
    disk.files[path] = text;
    disk.timeStamp = stamp;
    const bool modified = pelimar::ModifyProject(f, true, disk).ok;
    CHECK(modified == out.has_value());
    CHECK(disk.files.size() == 1);
    if (!out) {
        CHECK(disk.files[path] == text);
        CHECK(disk.launches.empty());
        return std::nullopt;
    }
    CHECK(disk.files[path] == *out);
    CHECK(disk.launches == (std::vector<Launch>{{f.ProjectDir + f.ExeName, "/Q"}}));
    CheckRewritten(s, *out, f, stamp);
    return out;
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

    const std::optional<std::string> first = Rewrite(text, f, stamp);
    if (!first) return 0;
    const Source s = Read(text);
    const bool clean = !s.headerFirst && Where(s.lines, true).empty();

    const std::optional<std::string> second = Rewrite(*first, f, kLaterStamp);
    // Only stray marker lines that the first run kept and the second strips can change the source.
    if (clean) CHECK(second && *second == WithStamp(*first, stamp, kLaterStamp));
    if (!second) return 0;
    const std::optional<std::string> third = Rewrite(*second, f, kLatestStamp);
    CHECK(third && *third == WithStamp(*second, kLaterStamp, kLatestStamp));
    return 0;
}
