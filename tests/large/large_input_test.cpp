// Large and odd project sources: each gives the right result or a clean failure, quickly. These
// are not timed; a rewriter that went quadratic would take minutes here instead of a second.

#include <algorithm>

#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "native_system.h"
#include "project_rewriter.h"
#include "sales_fields.h"
#include "temp_folder.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::ReadGolden;
using testing::SalesFields;
using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

// Byte-exact comparison whose failure message shows a little of each side, not 10 MB lines.
::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    // The four-iterator form stops at the end of the shorter text, so when one side is just the
    // start of the other, `at` is the shorter length, not a position past either end.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t at = static_cast<std::size_t>(mismatch.first - expected.begin());
    // Up to 40 bytes of context stand ahead of the difference: one at byte 1000 shows bytes 960 to
    // 1059 of each side. As `from` is at most `at`, which is within both texts, neither `substr`
    // can throw.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size() << ", first difference at byte "
                                         << at << "\nexpected: [" << expected.substr(from, 100) << "]\nactual:   ["
                                         << actual.substr(from, 100) << "]";
}

// The header line is the only one the time stamp shows in.
std::string_view WithoutFirstLine(std::string_view text) { return text.substr(text.find('\n') + 1); }

const std::string kStamp = "15.12.2026 10:30:00";

std::string Repeat(std::string_view text, std::size_t times) {
    std::string out;
    // The full size is reserved up front, so the 10 to 50 MB texts built here grow without being
    // copied again and again.
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// `text` with `extra` put in front of the line `beforeLine`, which must occur once.
std::string InsertedBefore(std::string text, std::string_view beforeLine, const std::string& extra) {
    const std::size_t at = text.find(beforeLine);
    // An ASSERT needs a function returning void, so these are EXPECTs. The second check keeps an
    // ambiguous anchor from putting the text at the first of several places unnoticed.
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(beforeLine, at + 1), std::string::npos);
    return text.insert(at, extra);
}

std::string WithLineEnds(std::string_view crlfText, std::string_view end) {
    std::string out;
    // The last line gets `end` too, whatever the text ended with; a caller that wants no final
    // line end cuts it off again.
    for (std::string_view line : SplitLines(crlfText)) (out += line) += end;
    return out;
}

const std::string& Source() {
    // Read at the first call and kept, so the cases can slice the text freely without reading the
    // file each time.
    static const std::string text = ReadGolden("usual/Sales.dpr");
    return text;
}
const std::string& Expected() {
    static const std::string text = ReadGolden("usual/Sales.expected.dpr");
    return text;
}

// The usual project, its main block grown by `statements` (CR LF line ends), and what the
// rewriter must make of it.
struct Grown {
    std::string source;
    std::string expected;
};
Grown GrownMainBlock(const std::string& statements) {
    // The same text goes ahead of the same line on both sides, so the only differences left
    // between `source` and `expected` are those of the golden pair.
    return {InsertedBefore(Source(), "  Application.Run;", statements),
            InsertedBefore(Expected(), "  Application.Run;", statements)};
}

// The file is unchanged when the step fails, and holds the rewritten text when it succeeds.
void ExpectModifyProjectAgrees(const std::string& source, const std::optional<std::string>& rewritten) {
    FakeSystem disk;
    const JobFields fields = SalesFields();
    // The folder and the file name are joined as they are, so `ProjectDir` has to bring its own
    // separator at the end; the key must match the path that ModifyProject builds.
    const std::string path = fields.ProjectDir + fields.ProjectFile;
    disk.files[path] = source;
    EXPECT_EQ(ModifyProject(fields, false, disk).ok, rewritten.has_value());
    // Callers make `rewritten` with kStamp, so this also needs the fake system's clock to give
    // that very stamp. The comparison sits inside EXPECT_TRUE so that a failure doesn't print both
    // texts in full.
    EXPECT_TRUE(disk.files[path] == rewritten.value_or(source));
}

TEST(LargeInput, PiecesReachTheDiskInOrder) {
    // The cases below hold views into `many` and `big`, so both must outlive them and `many` must
    // not grow once the views are taken.
    std::vector<std::string> many;
    // Leaving out the comma at each multiple of 7 varies the piece lengths: the text begins
    // "01,2,3,4,5,6,78,". A piece lost, doubled or out of place changes the joined bytes.
    for (int i = 0; i < 5000; ++i) many.push_back(std::to_string(i) + (i % 7 == 0 ? "" : ","));
    const std::string big(3'000'000, 'b');
    const struct {
        const char* why;
        std::vector<std::string_view> pieces;
    } cases[] = {
        {"none", {}},
        {"one empty", {""}},
        {"empty ones between", {"", "a", "", "", "bc", ""}},
        {"more than one write takes", std::vector<std::string_view>(many.begin(), many.end())},
        {"large ones among small ones", {"x", big, "y", big, ""}},
    };
    const TempFolder folder;
    // One file serves all cases, so each write after the first replaces what the case before it
    // left. A shorter text after a longer one must leave nothing of the old behind.
    const std::string file = folder / "Sales.dpr";
    NativeSystem system;
    for (const auto& c : cases) {
        std::string expected;
        for (std::string_view piece : c.pieces) expected += piece;
        std::string error;
        ASSERT_TRUE(system.WritePiecesAtomically(file, c.pieces, error)) << c.why << ": " << error;
        // A failed read turns into a text that matches no case, so it shows up as a difference,
        // even for the cases that expect an empty file.
        EXPECT_TRUE(SameBytes(expected, system.ReadWholeFile(file, error).value_or("(unreadable)"))) << c.why;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"}) << "a temporary file was left behind";
}

TEST(LargeInput, FiftyMegabyteProjectThroughTheFileSystem) {
    // Lone LF line ends in the bulk, so reading and normalising are exercised at size as well.
    const std::string statement = "  Total := Total + Ledger.Next(Total);";
    // The statement is 38 bytes and its LF one more: 39 times 1,300,000 is 50,700,000 bytes, just
    // above the size asserted below.
    const std::size_t count = 1'300'000;
    const std::string source = InsertedBefore(Source(), "  Application.Run;", Repeat(statement + "\n", count));
    ASSERT_GT(source.size(), 50'000'000u);

    const TempFolder folder;
    Spill(folder / "Sales.dpr", source);

    NativeSystem system;
    // The separator is added here because the project's path is made by plain joining of folder
    // and file name.
    const bool modified = ModifyProject(SalesFields(folder.Path() + system.Paths().separator), false, system).ok;
    const std::string written = Slurp(folder / "Sales.dpr");
    const std::vector<std::string> entries = folder.Names();

    ASSERT_TRUE(modified);
    // The source has LF in the bulk while this has CR LF: the rewriter writes one style
    // throughout, so every inserted line comes back a byte longer.
    const std::string expected = InsertedBefore(Expected(), "  Application.Run;", Repeat(statement + "\r\n", count));
    // No fixed stamp can be handed in on this path, so the header line is left out on both sides.
    EXPECT_TRUE(SameBytes(WithoutFirstLine(expected), WithoutFirstLine(written)));
    EXPECT_EQ(entries, std::vector<std::string>{"Sales.dpr"}) << "a temporary file was left behind";
}

TEST(LargeInput, TenMegabyteLines) {
    const std::string huge(10'000'000, 'x');
    const std::string statement = "  Caption := '" + huge + "';\r\n";
    const Grown inBlock = GrownMainBlock(statement);
    const std::string commentInUses = "  {" + huge + "}\r\n";
    // A long line alone holds no program, so the first two cases give nothing. In the uses clause
    // the comment stays ahead of the inserted entry, which goes directly in front of the line with
    // Forms. The last case expects the long line right below the new header, and the final CR LF
    // that its source lacks is there again in the result.
    const struct {
        const char* why;
        std::string source;
        std::optional<std::string> expected;
    } cases[] = {
        {"the whole file one line", huge, std::nullopt},
        {"the whole file one line, ended", huge + "\r\n", std::nullopt},
        {"one statement of 10 MB", inBlock.source, inBlock.expected},
        {"a 10 MB comment in the uses clause", InsertedBefore(Source(), "  Forms,", commentInUses),
         InsertedBefore(Expected(), "{*} Windows,SysUtils,", commentInUses)},
        {"a 10 MB line ahead of the first anchor, no line end at the end",
         huge + "\r\n" + Source().substr(0, Source().size() - 2), std::string(Expected()).insert(Expected().find('\n') + 1, huge + "\r\n")},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> out = RewriteProject(c.source, SalesFields(), kStamp).text;
        // Asserted, not expected: past this line a result implies an expected text, so
        // `*c.expected` is there to be read.
        ASSERT_EQ(out.has_value(), c.expected.has_value()) << c.why;
        if (out) {
            EXPECT_TRUE(SameBytes(*c.expected, *out)) << c.why;
        }
        // Runs for the failing cases as well, where it shows that the 10 MB file stays untouched
        // on disk.
        ExpectModifyProjectAgrees(c.source, out);
    }
}

TEST(LargeInput, OnlyLineEndsFailCleanly) {
    // "LF CR" repeated doesn't pair up as it is written: the first LF stands alone, each CR then
    // joins the LF after it, and the last CR is left over, so 500,000 repeats make 500,001 line
    // ends.
    const struct {
        const char* why;
        std::string source;
    } cases[] = {
        {"CR LF", Repeat("\r\n", 1'000'000)},
        {"LF", Repeat("\n", 1'000'000)},
        {"CR", Repeat("\r", 1'000'000)},
        {"LF CR", Repeat("\n\r", 500'000)},
        {"one LF", "\n"},
        {"one CR", "\r"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(RewriteProject(c.source, SalesFields(), kStamp).text.has_value()) << c.why;
        ExpectModifyProjectAgrees(c.source, std::nullopt);
    }
}

TEST(LargeInput, EveryLineEndStyleAtSizeIsWrittenBackAsCrLf) {
    const Grown grown = GrownMainBlock(Repeat("  Ledger.Post;\r\n", 300'000));
    // All four sources come from one CR LF text and share one expected result. The second lacks
    // its last CR and must still come back with a final CR LF.
    const struct {
        const char* why;
        std::string source;
    } cases[] = {
        {"CR only", WithLineEnds(grown.source, "\r")},
        {"CR only, no final line end", WithLineEnds(grown.source, "\r").substr(0, WithLineEnds(grown.source, "\r").size() - 1)},
        {"LF only", WithLineEnds(grown.source, "\n")},
        {"CR LF", grown.source},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> out = RewriteProject(c.source, SalesFields(), kStamp).text;
        ASSERT_TRUE(out.has_value()) << c.why;
        EXPECT_TRUE(SameBytes(grown.expected, *out)) << c.why;
    }
}

TEST(LargeInput, CrBeforeCrLfIsAnEmptyLine) {
    const std::string source = Repeat("\r\r\n", 1'000'000);
    // The first CR ends one empty line and the CR LF after it another, so a million repeats make
    // two million lines. Taking all three characters as one line end would give half.
    EXPECT_EQ(SplitLines(source).size(), 2'000'000u);
    EXPECT_FALSE(RewriteProject(source, SalesFields(), kStamp).text.has_value());
}

TEST(LargeInput, AMillionBlocks) {
    const std::string head = "program Sales;\r\n\r\nuses\r\n  Forms;\r\n\r\n{$R *.RES}\r\n\r\n";
    // The inserted check is cut from the golden result: all from its first line up to
    // Application.Initialize, the statement that follows it there.
    const std::string check = Expected().substr(Expected().find("{*}  IF FileAge"),
                                                Expected().find("  Application.Initialize;") - Expected().find("{*}  IF FileAge"));
    // This is `head` after rewriting: the stamped header on top, the units entry ahead of Forms,
    // and the variables last, so that whatever follows `head` in a source follows them here.
    const std::string expectedHead = "(* Lines beginning with {*} were inserted by Pelimar " + kStamp +
                                     " *)\r\nprogram Sales;\r\n\r\nuses\r\n{*} Windows,SysUtils,\r\n  Forms;\r\n\r\n{$R *.RES}\r\n\r\n"
                                     "{*}VAR\r\n{*}  Fn : String;\r\n{*} TSI : TStartupInfo;\r\n{*} TPI : TProcessInformation;\r\n";
    const std::string begins = Repeat("begin\r\n", 1'000'000);
    const std::string ends = Repeat("end;\r\n", 1'000'000);
    const std::string routines = Repeat("procedure P;\r\nbegin\r\nif X then\r\nbegin\r\nend;\r\nend;\r\n", 200'000);
    // The `end` of the `case` closes no `begin`, so a count of begins and ends alone would lose
    // its balance in every repeat. Four lines times 250,000 make the million.
    const std::string statements = Repeat("if X then\r\nbegin\r\n  case Y of 1: Z; end;\r\nend;\r\n", 250'000);
    // Each of the three comment forms holds an `end.`, and the second spans two lines. Read as
    // code, the first one would already finish the program.
    const std::string comments = Repeat("{ end. }\r\n(* begin\r\nend. *)\r\n// end.\r\n", 300'000);
    // A single `end.` closes only the innermost block, so in the third case the millionth `begin`
    // is the main one: 999,999 stay ahead of the variables and one follows them. An open brace
    // comment swallows the rest of its file, the final `end.` included, so that case has no main
    // block.
    const struct {
        const char* why;
        std::string source;
        std::optional<std::string> expected;
    } cases[] = {
        {"nothing but begin", begins, std::nullopt},
        {"a million begins and no end", head + begins, std::nullopt},
        // The first token past the directive is no main begin: the variables go right ahead of it.
        {"a million begins, the last closed by the final end", head + begins + "end.\r\n",
         expectedHead.substr(0, expectedHead.find("{*}VAR")) + Repeat("begin\r\n", 999'999) +
             expectedHead.substr(expectedHead.find("{*}VAR")) + "begin\r\n" + check + "end.\r\n"},
        {"a million nested blocks inside the main block", head + "begin\r\n" + begins + ends + "end.\r\n",
         expectedHead + "begin\r\n" + check + begins + ends + "end.\r\n"},
        {"200,000 routines ahead of the main block", head + routines + "begin\r\nend.\r\n",
         expectedHead + routines + "begin\r\n" + check + "end.\r\n"},
        {"a million lines of blocks at column 0 in the main block", head + "begin\r\n" + statements + "end.\r\n",
         expectedHead + "begin\r\n" + check + statements + "end.\r\n"},
        {"a million lines of comments holding end. and begin", head + "begin\r\n" + comments + "end.\r\n",
         expectedHead + "begin\r\n" + check + comments + "end.\r\n"},
        {"a comment left open over a million lines", head + "begin\r\n{\r\n" + begins + "end.\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> out = RewriteProject(c.source, SalesFields(), kStamp).text;
        ASSERT_EQ(out.has_value(), c.expected.has_value()) << c.why;
        if (out) {
            EXPECT_TRUE(SameBytes(*c.expected, *out)) << c.why;
        }
    }
}

TEST(LargeInput, AUsesClauseOfAMillionLines) {
    // Windows stands in a brace comment and SysUtils behind `//`, so neither counts as named by
    // the clause, although each occurs half a million times.
    const std::string units = Repeat("  Unit1 in 'Unit1.pas' { Windows },\r\n  // SysUtils,\r\n", 500'000);
    // Names with a unit scope in front, such as Winapi.Windows, count as the units themselves, so
    // the second case gets no entry. The third clause ends in a comma with no semicolon before
    // `begin`.
    const struct {
        const char* why;
        std::string clause;
        const char* entry;
    } cases[] = {
        {"naming neither", units + "  Last;\r\n", "{*} Windows,SysUtils,\r\n"},
        {"naming both at its end", units + "  Winapi.Windows, System.SysUtils;\r\n", ""},
        {"never ended: it ends at the main begin", units, "{*} Windows,SysUtils,\r\n"},
    };
    for (const auto& c : cases) {
        // Forms begins the clause's first line: the entry follows the line "uses".
        const std::string source = "program Sales;\r\nuses\r\n  Forms, Main,\r\n" + c.clause + "{$R *.RES}\r\n\r\nbegin\r\nend.\r\n";
        const std::optional<std::string> out = RewriteProject(source, SalesFields(), kStamp).text;
        ASSERT_TRUE(out.has_value()) << c.why;
        // The text searched for runs from `uses` through the first unit line, so an empty `entry`
        // proves that nothing was put in between.
        EXPECT_NE(out->find("\r\nuses\r\n" + std::string(c.entry) + "  Forms, Main,\r\n  Unit1 in"), std::string::npos) << c.why;
    }
}

TEST(LargeInput, AMillionEarlierInsertedLinesAreStripped) {
    // Marked lines count as inserted whether the marker starts the line or follows blanks and a
    // tab, and with either line end.
    const std::string stale = Repeat("{*} stale\r\n", 500'000) + Repeat("  \t{*}stale too\n", 500'000);
    // The source is an already rewritten project, so the old header, units entry, variables and
    // check must go as well before new ones are added; otherwise the result would hold them twice.
    const std::string source = InsertedBefore(Expected(), "  Application.Run;", stale);
    const std::optional<std::string> out = RewriteProject(source, SalesFields(), kStamp).text;
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(SameBytes(Expected(), *out));
}

}  // namespace
}  // namespace pelimar
