#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "sales_fields.h"
#include "project_rewriter.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::Launch;
using testing::ReadGolden;
using testing::SameBytes;

const std::string kPath = "C:\\Work\\Sales\\Sales.dpr";

using testing::SalesFields;

std::string Joined(std::initializer_list<std::string_view> lines, std::string_view end = "\r\n") {
    std::string text;
    for (std::string_view line : lines) (text += line) += end;
    return text;
}

std::string Rewritten(const std::string& source, const std::string& stamp = "15.12.2026 10:30:00") {
    const auto text = RewriteProject(source, SalesFields(), stamp);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n')); }

TEST(ProjectRewriter, UsualLayoutMatchesGoldenFile) {
    FakeSystem system;
    system.files[kPath] = ReadGolden("usual/Sales.dpr");
    ASSERT_TRUE(ModifyProject(SalesFields(), true, system));
    EXPECT_TRUE(SameBytes(ReadGolden("usual/Sales.expected.dpr"), system.files[kPath]));
    EXPECT_EQ(system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Sales.exe", "/Q"}}));
}

TEST(ProjectRewriter, RewritingAgainKeepsOneInsertionWithTheNewTimeStamp) {
    const std::string once = Rewritten(ReadGolden("usual/Sales.dpr"), "1.1.2026 8:00:00");
    const std::string twice = Rewritten(once, "2.1.2026 9:00:00");
    const std::string thrice = Rewritten(twice, "3.1.2026");
    EXPECT_TRUE(SameBytes(ReadGolden("usual/Sales.expected.dpr"), Rewritten(once)));
    EXPECT_TRUE(twice.starts_with("(* Lines beginning with {*} were inserted by Pelimar 2.1.2026 9:00:00 *)\r\n"));
    EXPECT_EQ(Count(thrice, "(* Lines beginning"), 1u);
    EXPECT_EQ(Count(thrice, "{*}VAR"), 1u);
    EXPECT_EQ(WithoutFirstLine(once), WithoutFirstLine(thrice));
}

TEST(ProjectRewriter, UnhandledSourcesFailAndLeaveTheFileByteIdentical) {
    const struct {
        const char* why;
        std::string source;
    } cases[] = {
        {"empty file", ""},
        {"no uses line", Joined({"program P;", "uses Forms;", "{$R *.RES}", "", "begin", "end."})},
        {"no resource line", Joined({"program P;", "uses", "  Forms;", "", "begin", "end."})},
        {"no begin line", Joined({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "  begin", "end."})},
        {"resource directive last", Joined({"program P;", "uses", "  Forms;", "begin", "end.", "{$R *.RES}"})},
        {"NUL byte", Joined({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}) + std::string(1, '\0') + "tail"},
        {"UTF-16 text", std::string("\xFF\xFEp\0r\0", 6)},
        {"only line ends", "\r\n\n\r"},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        system.files[kPath] = c.source;
        EXPECT_FALSE(ModifyProject(SalesFields(), true, system)) << c.why;
        EXPECT_EQ(system.files[kPath], c.source) << c.why;
        EXPECT_TRUE(system.launches.empty()) << c.why;
    }
}

TEST(ProjectRewriter, MissingOrUnwritableFileFails) {
    FakeSystem system;
    EXPECT_FALSE(ModifyProject(SalesFields(), false, system));
    system.files[kPath] = ReadGolden("usual/Sales.dpr");
    system.readOnly.insert(kPath);
    EXPECT_FALSE(ModifyProject(SalesFields(), true, system));
    EXPECT_EQ(system.files[kPath], ReadGolden("usual/Sales.dpr"));
    EXPECT_TRUE(system.launches.empty());
}

TEST(ProjectRewriter, EveryKindOfLineEndIsReadAndWrittenBackAsCrLf) {
    const std::string crlf = ReadGolden("usual/Sales.dpr");
    auto replaced = [&](std::string_view end) {
        std::string text;
        for (std::string_view line : SplitLines(crlf)) (text += line) += end;
        return text;
    };
    const struct {
        const char* why;
        std::string source;
    } cases[] = {
        {"CR LF", crlf},
        {"lone LF", replaced("\n")},
        {"lone CR", replaced("\r")},
        {"no final line end", crlf.substr(0, crlf.size() - 2)},
        {"mixed", replaced("\n").replace(0, 15, "program Sales;\r\r")},
    };
    const std::string expected = ReadGolden("usual/Sales.expected.dpr");
    for (const auto& c : cases) EXPECT_TRUE(SameBytes(expected, Rewritten(c.source))) << c.why;
}

TEST(ProjectRewriter, SplitLinesFollowsTheReadingRules) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string_view>{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\r\r\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_EQ(SplitLines("\n"), (std::vector<std::string_view>{""}));
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(ProjectRewriter, ByteOrderMarkStaysFirst) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string once = Rewritten(bom + ReadGolden("usual/Sales.dpr"));
    EXPECT_TRUE(SameBytes(bom + ReadGolden("usual/Sales.expected.dpr"), once));
    EXPECT_TRUE(SameBytes(once, Rewritten(once)));
}

TEST(ProjectRewriter, AnchorsIgnoreLetterCaseButNotBlanks) {
    const std::string source = Joined({"program P;", "USES", "  Forms;", "", "{$r *.res}", "", "  begin", "Begin", "  Run;", "END."});
    const std::vector<std::string_view> lines = SplitLines(Rewritten(source));
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[2], "USES");
    EXPECT_EQ(lines[3], "{*} Windows,SysUtils,");
    EXPECT_EQ(lines[6], "{$r *.res}");
    EXPECT_EQ(lines[8], "{*}VAR");
    EXPECT_EQ(lines[12], "  begin");
    EXPECT_EQ(lines[13], "Begin");
    EXPECT_TRUE(lines[14].starts_with("{*}  IF FileAge("));
    EXPECT_EQ(lines[34], "  Run;");
}

TEST(ProjectRewriter, CheckGoesIntoTheMainBlockNotAnEarlierRoutine) {
    const std::string source = Joined({"program P;", "", "uses", "  Forms;", "", "{$R *.RES}", "", "procedure Log;",
                                       "begin", "  Writeln('x');", "end;", "", "begin", "  Log;", "end."});
    const std::vector<std::string_view> lines = SplitLines(Rewritten(source));
    ASSERT_EQ(lines.size(), 41u);
    const auto at = [&](std::string_view text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
    ASSERT_LT(at("procedure Log;") + 2, at("{*}        End;"));
    EXPECT_EQ(lines[static_cast<std::size_t>(at("procedure Log;") + 2)], "  Writeln('x');");
    EXPECT_EQ(at("  Log;") - at("{*}        End;"), 1);
    EXPECT_GT(at("{*}        End;"), at("procedure Log;"));
}

TEST(ProjectRewriter, StripsOnlyLinesThatBeginWithTheMarker) {
    const std::string once = Rewritten(Joined({"program P;", "", "uses", "  Forms; // see {*}", "", "{$R *.RES}", "", "begin", "end."}));
    std::string edited = once;
    edited.insert(edited.find("begin\r\n"), " \t{*} stale line\r\n");
    const std::string twice = Rewritten(edited);
    EXPECT_EQ(WithoutFirstLine(once), WithoutFirstLine(twice));
    EXPECT_NE(twice.find("  Forms; // see {*}\r\n"), std::string::npos);
}

TEST(ProjectRewriter, WithoutHeaderOnTheFirstLineNothingIsStripped) {
    const std::string once = Rewritten(ReadGolden("usual/Sales.dpr"));
    const std::string moved = "// moved\r\n" + once;
    const std::string again = Rewritten(moved);
    EXPECT_EQ(Count(again, "(* Lines beginning"), 2u);
    EXPECT_EQ(Count(again, "{*}VAR"), 2u);
    EXPECT_NE(again.find("// moved\r\n" + once.substr(0, once.find("uses"))), std::string::npos);
}

TEST(ProjectRewriter, ApostrophesInLiteralsAreDoubled) {
    JobFields fields = SalesFields();
    fields.NetDir = "\\\\srv\\O'Brien\\apps\\";
    fields.UpdateName = "Up'd";
    const auto text = RewriteProject(ReadGolden("usual/Sales.dpr"), fields, "t");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("{*}  IF FileAge('\\\\srv\\O''Brien\\apps\\Sales.exe') > FileAge(ParamStr(0)) THEN\r\n"), std::string::npos);
    EXPECT_NE(text->find("{*}            CopyFile('\\\\srv\\O''Brien\\apps\\Up''d.exe',PChar(ExtractFilePath(ParamStr(0))+'Up''d.exe'),False);\r\n"),
              std::string::npos);
    EXPECT_EQ(Count(*text, "O'Brien"), 0u);
}

}  // namespace
}  // namespace pelimar

namespace pelimar {
namespace {

// The rewrite as a list of lines edited one insertion after another, each position looked up
// after the previous insertion: the plain reading of the rules, to check the one-pass writer.
std::optional<std::string> ListModel(std::string_view source, const std::string& stamp) {
    auto lines = SplitLines(source);
    std::vector<std::string> list(lines.begin(), lines.end());
    if (list.empty()) return std::nullopt;
    if (list[0].find("(* Lines beginning") != std::string::npos) {
        list.erase(list.begin());
        std::erase_if(list, [](const std::string& l) { return IsInsertedLine(l); });
    }
    auto same = [](const std::string& a, const char* b) {
        std::string lower = a;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return lower == b;
    };
    auto first = [&](const char* anchor) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (same(list[i], anchor)) return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    auto last = [&](const char* anchor) -> std::ptrdiff_t {
        for (std::size_t i = list.size(); i-- > 0;)
            if (same(list[i], anchor)) return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    auto insert = [&](std::ptrdiff_t at, std::string entry) {
        if (at < 0 || at > static_cast<std::ptrdiff_t>(list.size())) return false;
        list.insert(list.begin() + at, std::move(entry));
        return true;
    };
    const std::string expected = *RewriteProject(ReadGolden("usual/Sales.dpr"), SalesFields(), stamp);
    const std::vector<std::string_view> golden = SplitLines(expected);
    insert(0, std::string(golden[0]));
    const auto a = first("uses");
    if (a < 0 || !insert(a + 1, std::string(golden[4]))) return std::nullopt;
    const auto b = first("{$r *.res}");
    if (b < 0 || !insert(b + 2, "{*}VAR") ||
        !insert(b + 3, std::string(golden[11]) + "\r\n" + std::string(golden[12]) + "\r\n" + std::string(golden[13])))
        return std::nullopt;
    const auto c = last("begin");
    if (c < 0) return std::nullopt;
    for (std::size_t i = 0; i < 18; ++i) {
        std::string entry(golden[15 + i + (i == 0 ? 0 : 2)]);
        if (i == 0) entry += "\r\n" + std::string(golden[16]) + "\r\n" + std::string(golden[17]);
        insert(c + 1 + static_cast<std::ptrdiff_t>(i), entry);
    }
    std::string text;
    for (const std::string& l : list) text += l + "\r\n";
    return text;
}

TEST(ProjectRewriter, OnePassWriterAgreesWithLineByLineInsertion) {
    const char* alphabet[] = {"uses", "{$R *.RES}", "begin", "BEGIN", "x", "", "{*} y", "  {*}z",
                              "(* Lines beginning x *)", "end."};
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 10u; };
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string source;
        const std::uint32_t length = 1 + next() % 8;
        for (std::uint32_t i = 0; i < length; ++i) (source += alphabet[next()]) += "\n";
        const auto model = ListModel(source, "15.12.2026 10:30:00");
        const auto actual = RewriteProject(source, SalesFields(), "15.12.2026 10:30:00");
        ASSERT_EQ(model.has_value(), actual.has_value()) << source;
        if (model) {
            ASSERT_EQ(*model, *actual) << source;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500) << "too few sources were rewritable to compare";
}

}  // namespace
}  // namespace pelimar
