/*
 * Runs the project rewriter on sources built in memory or read from golden files and compares the
 * resulting text, refusal reasons and compiler launches with what is expected. Some tests call
 * RewriteProject directly and see only text. The others put a file into a FakeSystem, call
 * ModifyProject and then look at the system's files and launches, so the file has to be stored
 * before the call. The last part holds a slow second implementation, ListModel, and checks on
 * thousands of generated sources that both give the same text or both refuse.
 */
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

// Has to equal ProjectDir + ProjectFile of SalesFields(), since ModifyProject looks the file up in
// `system.files` under that path. With another key the tests would meet a missing file.
const std::string kPath = "C:\\Work\\Sales\\Sales.dpr";

using testing::SalesFields;

// Puts `end` after every line, the last one included, so {"a", ""} becomes "a", CR LF and one more
// CR LF. An empty list gives an empty text.
std::string Joined(std::initializer_list<std::string_view> lines, std::string_view end = "\r\n") {
    std::string text;
    for (std::string_view line : lines) (text += line) += end;
    return text;
}

// The default stamp is the one in Sales.expected.dpr, so a result made with it can be compared
// with that file as a whole. A refusal is reported with EXPECT, because ASSERT cannot be used in a
// function that returns a value; the caller then goes on with an empty text.
std::string Rewritten(const std::string& source, const std::string& stamp = "15.12.2026 10:30:00") {
    const RewriteResult result = RewriteProject(source, SalesFields(), stamp);
    EXPECT_TRUE(result.text.has_value()) << result.reason;
    return result.text.value_or("");
}

// Moves on by one character after a hit, so overlapping occurrences count too: "aa" is found twice
// in "aaa".
std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Keeps the text from the first line feed on. In a rewritten source the first line is the header
// with the time stamp, so two rewrites with different stamps compare equal here when the rest
// agrees. The text needs a line feed: without one `find` gives npos and `substr` throws.
std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n')); }

// The expected file's header carries a time stamp, so the match also depends on FakeSystem's
// default time being the one written there.
TEST(ProjectRewriter, UsualLayoutMatchesGoldenFile) {
    FakeSystem system;
    system.files[kPath] = ReadGolden("usual/Sales.dpr");
    ASSERT_TRUE(ModifyProject(SalesFields(), true, system));
    EXPECT_TRUE(SameBytes(ReadGolden("usual/Sales.expected.dpr"), system.files[kPath]));
    // Comparing the whole list, not just its first entry, also rules out a second launch.
    EXPECT_EQ(system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Sales.dpr", "/Q"}}));
}

TEST(ProjectRewriter, RewritingAgainKeepsOneInsertionWithTheNewTimeStamp) {
    const std::string once = Rewritten(ReadGolden("usual/Sales.dpr"), "1.1.2026 8:00:00");
    const std::string twice = Rewritten(once, "2.1.2026 9:00:00");
    // The stamp is plain text to the rewriter, so one without a time of day is taken as well.
    const std::string thrice = Rewritten(twice, "3.1.2026");
    // `once` carries the stamp of 1.1.2026, yet rewriting it with the default stamp gives the
    // golden bytes: the old header and insertions are taken out before the new ones go in.
    EXPECT_TRUE(SameBytes(ReadGolden("usual/Sales.expected.dpr"), Rewritten(once)));
    EXPECT_TRUE(twice.starts_with("(* Lines beginning with {*} were inserted by Pelimar 2.1.2026 9:00:00 *)\r\n"));
    EXPECT_EQ(Count(thrice, "(* Lines beginning"), 1u);
    EXPECT_EQ(Count(thrice, "{*}VAR"), 1u);
    // The stamp stands in the header alone. With the first line dropped, one pass and three passes
    // have to agree byte for byte.
    EXPECT_EQ(WithoutFirstLine(once), WithoutFirstLine(thrice));
}

TEST(ProjectRewriter, RefusedSourcesLeaveTheFileByteIdenticalAndSayWhy) {
    // A source that is in order up to its main block: "uses" alone on its line, the resource
    // directive, then a blank line. Cases that append to it are refused for what they append.
    const std::string head = Joined({"program P;", "uses", "  Forms;", "{$R *.RES}", ""});
    // The reasons also show the order of the checks. Three line ends are not an empty file, so
    // that case fails on the "uses" line; the UTF-16 case has no "uses" line either, but is
    // refused for its NUL bytes. Literals with zero bytes inside are given a length, such as 6 for
    // the UTF-16 text, because std::string would otherwise stop at the first zero.
    const struct {
        const char* why;
        std::string source;
        const char* reason;
    } cases[] = {
        {"empty file", "", "the file is empty"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "the file is empty"},
        {"no uses line where the entry goes", Joined({"program P;", "uses Forms;", "{$R *.RES}", "", "begin", "end."}),
         "no line \"uses\""},
        {"only line ends", "\r\n\n\r", "no line \"uses\""},
        {"main begin with a statement", head + Joined({"begin Run;", "end."}), "no main \"begin\" alone on its line"},
        {"main begin after a routine's end on its line", head + Joined({"procedure A;", "begin", "end; begin", "end."}),
         "no main \"begin\" alone on its line"},
        {"no end at all", head + Joined({"begin", "  Run;"}), "no final \"end.\""},
        {"the last end has a semicolon", head + Joined({"begin", "  Run;", "end;"}), "no final \"end.\""},
        {"end. only in comments and strings", head + Joined({"begin", "  { end. } // end.", "  S := 'end.';", "(* end. *)"}),
         "no final \"end.\""},
        {"an unclosed comment hides the end", head + Joined({"begin", "  { note", "end."}), "no final \"end.\""},
        {"an unclosed (* comment hides the end", head + Joined({"begin", "  (* note *", "end."}), "no final \"end.\""},
        {"no begin before the end", head + Joined({"  Run;", "end."}), "no \"begin\" pairs with the final \"end.\""},
        {"the end closes a try", head + Joined({"try", "  Run;", "end."}), "no \"begin\" pairs with the final \"end.\""},
        {"an escaped identifier is no begin", head + Joined({"&begin", "end."}), "no \"begin\" pairs with the final \"end.\""},
        {"NUL byte", head + Joined({"begin", "end."}) + std::string(1, '\0') + "tail", "the file holds a NUL byte (not 8-bit text)"},
        {"UTF-16 text", std::string("\xFF\xFEp\0r\0", 6), "the file holds a NUL byte (not 8-bit text)"},
        {"NUL byte early in a long file", std::string("program\0", 8) + head + Joined({"begin", "end."}) + std::string(100, ' '),
         "the file holds a NUL byte (not 8-bit text)"},
    };
    for (const auto& c : cases) {
        // A new system for each case, so that neither a file nor a launch of an earlier case can
        // answer for this one.
        FakeSystem system;
        system.files[kPath] = c.source;
        const StepResult result = ModifyProject(SalesFields(), true, system);
        EXPECT_FALSE(result) << c.why;
        EXPECT_EQ(result.reason, c.reason) << c.why;
        // A refusal has to be decided before anything is written, so the stored bytes are compared
        // with the source itself.
        EXPECT_EQ(system.files[kPath], c.source) << c.why;
        EXPECT_TRUE(system.launches.empty()) << c.why;
    }
}

// The names end up inside inserted lines, which a later rewrite finds by the marker at their
// start. A line break in a name would push the rest onto a line without the marker, and that line
// would stay behind. Four bad values in three fields make twelve refusals.
TEST(ProjectRewriter, ANameThatCannotStandOnOneLineIsRefused) {
    // The last value needs its length of 3; without it the string would end at the zero byte and
    // be a harmless "a".
    for (const std::string& bad : {std::string("a\r\nb"), std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        for (std::string JobFields::*field : {&JobFields::NetDir, &JobFields::ExeName, &JobFields::UpdateName}) {
            JobFields fields = SalesFields();
            // `field` is a pointer to member, so one loop body spoils each of the three names in
            // turn while the other two keep their good values.
            fields.*field = bad;
            FakeSystem system;
            system.files[kPath] = ReadGolden("usual/Sales.dpr");
            const StepResult result = ModifyProject(fields, true, system);
            EXPECT_FALSE(result);
            EXPECT_EQ(result.reason, "a name holds a line break or a NUL byte");
            EXPECT_EQ(system.files[kPath], ReadGolden("usual/Sales.dpr"));
        }
    }
}

// These two reasons start with the file's name, unlike the refusals for a source's content. The
// first call has to run before the file is put into `system.files`, as it expects to find none.
TEST(ProjectRewriter, MissingOrUnwritableFileFails) {
    FakeSystem system;
    const StepResult missing = ModifyProject(SalesFields(), false, system);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.reason, "Sales.dpr: The system cannot find the file specified");
    system.files[kPath] = ReadGolden("usual/Sales.dpr");
    // The same content is rewritten without complaint in other tests, so the refusal here comes
    // from the read-only mark alone.
    system.readOnly.insert(kPath);
    const StepResult readOnly = ModifyProject(SalesFields(), true, system);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(readOnly.reason, "Sales.dpr: the file is read-only");
    EXPECT_EQ(system.files[kPath], ReadGolden("usual/Sales.dpr"));
    // Speaks for both calls, since they share one system.
    EXPECT_TRUE(system.launches.empty());
}

TEST(ProjectRewriter, EveryKindOfLineEndIsReadAndWrittenBackAsCrLf) {
    const std::string crlf = ReadGolden("usual/Sales.dpr");
    // Splits the CR LF text into lines and joins them with another line end, which the last line
    // gets as well.
    auto replaced = [&](std::string_view end) {
        std::string text;
        for (std::string_view line : SplitLines(crlf)) (text += line) += end;
        return text;
    };
    // In the mixed case the first 15 characters, "program Sales;" and its LF, become "program
    // Sales;" and two CRs. The LF of the blank line that follows then pairs with the second CR, so
    // the reader meets a lone CR, a CR LF and then lone LFs, but still the same lines.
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
    // All five sources split into the same lines, so one golden file answers for all of them. The
    // source without a final line end must come back with one.
    for (const auto& c : cases) EXPECT_TRUE(SameBytes(expected, Rewritten(c.source))) << c.why;
}

// A line end closes a line and does not open another, so the LF after "b" adds no empty last line,
// while two line ends in a row do give an empty line between them.
TEST(ProjectRewriter, SplitLinesFollowsTheReadingRules) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string_view>{"a", "", "b"}));
    // The first CR has another CR after it and ends "a" by itself; the second pairs with the LF
    // and ends an empty line.
    EXPECT_EQ(SplitLines("a\r\r\n"), (std::vector<std::string_view>{"a", ""}));
    // One line end makes one empty line, whereas an empty text has no line at all.
    EXPECT_EQ(SplitLines("\n"), (std::vector<std::string_view>{""}));
    EXPECT_TRUE(SplitLines("").empty());
    // Every line end at every offset, so that a CR LF also falls apart across the blocks read at once.
    for (std::size_t pad = 0; pad <= 40; ++pad) {
        const std::string first(pad, 'a');
        // After the padding come a CR LF, two lone CRs, an LF, a CR LF that ends an empty line,
        // and a closing CR. Pads from 0 to 40 shift them all through 41 offsets; at 0 the first
        // line is empty.
        EXPECT_EQ(SplitLines(first + "\r\nb\r\rc\n\r\nd\r"), (std::vector<std::string_view>{first, "b", "", "c", "", "d"})) << pad;
    }
}

TEST(ProjectRewriter, ByteOrderMarkStaysFirst) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string once = Rewritten(bom + ReadGolden("usual/Sales.dpr"));
    // The header goes behind the byte-order mark, which has to remain the first three bytes of the
    // file.
    EXPECT_TRUE(SameBytes(bom + ReadGolden("usual/Sales.expected.dpr"), once));
    // Both passes use the same stamp, so the second must change nothing. That works only if the
    // old header is recognised with the mark in front of it.
    EXPECT_TRUE(SameBytes(once, Rewritten(once)));
}

TEST(ProjectRewriter, AnchorsIgnoreLetterCase) {
    const std::string source = Joined({"program P;", "USES", "  Forms;", "", "{$r *.res}", "", "  begin", "Begin", "  Run;", "END."});
    // The indented begin opens nothing the final END closes: the main block opens at "Begin", and
    // as the first token past the directive is another begin, the variables go right ahead of it.
    const std::vector<std::string_view> lines = SplitLines(Rewritten(source));
    // Ten source lines plus one header, one uses entry, four variable lines and twenty check
    // lines. "USES" moves from index 1 to 2 behind the header, and "Begin" from 7 to 13 behind the
    // header, the entry and the variables at 9 to 12.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[2], "USES");
    EXPECT_EQ(lines[3], "{*} Windows,SysUtils,");
    EXPECT_EQ(lines[6], "{$r *.res}");
    EXPECT_EQ(lines[8], "  begin");
    EXPECT_EQ(lines[9], "{*}VAR");
    EXPECT_EQ(lines[13], "Begin");
    EXPECT_TRUE(lines[14].starts_with("{*}  IF FileAge("));
    EXPECT_EQ(lines[34], "  Run;");
}

TEST(ProjectRewriter, CheckGoesIntoTheMainBlockNotAnEarlierRoutine) {
    const std::string source = Joined({"program P;", "", "uses", "  Forms;", "", "{$R *.RES}", "", "procedure Log;",
                                       "begin", "  Writeln('x');", "end;", "", "begin", "  Log;", "end."});
    const std::vector<std::string_view> lines = SplitLines(Rewritten(source));
    // Fifteen source lines and the usual 26 inserted ones.
    ASSERT_EQ(lines.size(), 41u);
    // Gives the index of the first line equal to `text`, or lines.size() when there is none.
    const auto at = [&](std::string_view text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
    // Keeps the index on the next line in range: it is below a position that is itself at most
    // lines.size(). ASSERT leaves the test when that does not hold.
    ASSERT_LT(at("procedure Log;") + 2, at("{*}        End;"));
    EXPECT_EQ(lines[static_cast<std::size_t>(at("procedure Log;") + 2)], "  Writeln('x');");
    // The check's last line stands right ahead of the main block's first statement, while the
    // routine's "begin" above is still followed by its own Writeln.
    EXPECT_EQ(at("  Log;") - at("{*}        End;"), 1);
    EXPECT_GT(at("{*}        End;"), at("procedure Log;"));
}

// The usual project's text up to its main block, and what the rewriter makes of it.
std::string UsualHead() {
    const std::string source = ReadGolden("usual/Sales.dpr");
    // Cuts right before the first "begin" that ends its line, so a body appended to the head
    // supplies its own main block. This holds as long as the usual project has no such line
    // earlier, for instance in a routine.
    return source.substr(0, source.find("begin\r\n"));
}
std::string UsualHeadRewritten() {
    const std::string expected = ReadGolden("usual/Sales.expected.dpr");
    // The header contains "begin" too, within "beginning". With the CR LF in the pattern the
    // search passes over it and stops at the main block.
    return expected.substr(0, expected.find("begin\r\n"));
}
// The twenty lines of the check.
std::string CheckLines() {
    const std::string expected = ReadGolden("usual/Sales.expected.dpr");
    const std::size_t from = expected.find("{*}  IF FileAge");
    // The check ends where the golden main block's first own statement begins. Both ends are found
    // by literal text, so an edit of the golden file has to keep these two lines.
    return expected.substr(from, expected.find("  Application.Initialize;") - from);
}

TEST(ProjectRewriter, CheckFollowsTheBeginThatPairsWithTheFinalEnd) {
    // Each body follows the usual head; `main` is the index of the body line the check must follow.
    const struct {
        const char* why;
        std::vector<std::string_view> body;
        std::size_t main;
    } cases[] = {
        {"usual main block", {"begin", "  Run;", "end."}, 0},
        {"letter case", {"BEGIN", "  Run;", "End."}, 0},
        {"unindented begin ... end; after if ... then",
         {"begin", "  if ParamCount > 0 then", "begin", "  Run;", "end;", "  Done;", "end."}, 0},
        {"nested blocks at column 0 three deep", {"begin", "if A then", "begin", "if B then", "begin", "end;", "end;", "end."}, 0},
        {"a begin line inside a brace comment", {"begin", "{", "begin", "}", "  Run;", "end."}, 0},
        {"a begin line inside a (* *) comment", {"begin", "(*", "begin", "*)", "  Run;", "end."}, 0},
        {"a begin line after the final end", {"begin", "  Run;", "end.", "begin", "  Old;", "end."}, 0},
        {"begin and end. in string literals", {"procedure Log;", "begin", "  Writeln('end.');", "  Writeln('it''s begin');", "end;", "",
                                               "begin", "  Log;", "end."}, 6},
        {"routines with nested blocks before the main block",
         {"procedure A;", "begin", "  if X then", "  begin", "    Y;", "  end;", "end;", "", "function B: Integer;", "begin",
          "  Result := 0;", "end;", "", "begin", "  A;", "end."}, 13},
        {"a routine whose body opens at column 0 with a nested block",
         {"procedure A;", "begin", "if X then", "begin", "end;", "end;", "begin", "  A;", "end."}, 6},
        {"case, try and asm inside the main block",
         {"begin", "  case X of", "    1: begin Run; end;", "  else", "    Stop;", "  end;", "  try", "    Run;", "  finally",
          "    Done;", "  end;", "  asm", "    nop", "  end;", "end."}, 0},
        {"end. in comments before the real one", {"begin", "  { end. }", "  // end.", "  (* end. *)", "  Run;", "end."}, 0},
        {"a record and a class declared ahead", {"type", "  TPoint = record", "    X, Y: Integer;", "  end;", "  TFoo = class",
                                                 "    procedure Bar;", "  end;", "", "procedure TFoo.Bar;", "begin", "end;", "",
                                                 "begin", "  Run;", "end."}, 12},
        {"a variant record's case ahead", {"type", "  TV = record", "    case Integer of", "      0: (A: Integer);", "  end;",
                                           "begin", "end."}, 5},
        {"a comment between end and the dot", {"begin", "  Run;", "end { of Sales } ."}, 0},
        {"an escaped identifier named end", {"begin", "  Foo.&end := 1;", "end."}, 0},
    };
    for (const auto& c : cases) {
        std::string body;
        std::string expectedBody;
        for (std::size_t i = 0; i < c.body.size(); ++i) {
            (body += c.body[i]) += "\r\n";
            (expectedBody += c.body[i]) += "\r\n";
            // Source and expected text grow side by side and differ only by the check. With `main`
            // at 6, seven body lines come before it.
            if (i == c.main) expectedBody += CheckLines();
        }
        EXPECT_TRUE(SameBytes(UsualHeadRewritten() + expectedBody, Rewritten(UsualHead() + body))) << c.why;
    }
}

// A name counts only as a whole, either bare or with the prefix Winapi for Windows and System for
// SysUtils. "Vcl.Windows", "WindowsX" and names within comments or strings leave the unit lacking,
// and nothing after the clause's semicolon is read.
TEST(ProjectRewriter, UsesEntryNamesOnlyTheUnitsTheClauseLacks) {
    const struct {
        const char* why;
        std::vector<std::string_view> clause;  // the lines after "uses"
        const char* entry;                     // nullptr: no entry line
    } cases[] = {
        {"neither", {"  Forms;"}, "{*} Windows,SysUtils,"},
        {"Windows", {"  Windows, Forms;"}, "{*} SysUtils,"},
        {"SysUtils", {"  Forms,", "  SysUtils;"}, "{*} Windows,"},
        {"both", {"  Windows,", "  SysUtils,", "  Forms;"}, nullptr},
        {"both, dotted", {"  Winapi.Windows,", "  System.SysUtils,", "  Vcl.Forms;"}, nullptr},
        {"both, any letter case", {"  WINDOWS, sysutils, Forms;"}, nullptr},
        {"dotted, comments inside the name", {"  Winapi . { x } Windows, System.SysUtils, Forms;"}, nullptr},
        {"with in '...'", {"  Windows in 'C:\\RTL\\Windows.pas', Forms;"}, "{*} SysUtils,"},
        {"comments between entries", {"  Forms, { Windows, }", "  (* SysUtils, *) Main // Windows", "  , SysUtils { last };"},
         "{*} Windows,"},
        {"one entry per line with comments after names", {"  Windows, // for the mutex", "  SysUtils, { FileAge }", "  Forms;"},
         nullptr},
        {"names in strings and other entries' files", {"  Forms, Main in 'Windows.pas',", "  Other in 'SysUtils';"}, "{*} Windows,SysUtils,"},
        {"names that only begin alike", {"  Forms, WindowsX, MySysUtils, Winapi.WindowsEx, System.SysUtils.Extra;"}, "{*} Windows,SysUtils,"},
        {"other namespaces", {"  Forms, Vcl.Windows, Data.SysUtils;"}, "{*} Windows,SysUtils,"},
        {"the clause ends at its semicolon", {"  Forms;", "const Windows = 1; SysUtils = 2;"}, "{*} Windows,SysUtils,"},
    };
    for (const auto& c : cases) {
        std::string source = "program P;\r\n\r\nuses\r\n";
        for (std::string_view line : c.clause) (source += line) += "\r\n";
        source += "\r\n{$R *.RES}\r\n\r\nbegin\r\nend.\r\n";
        const std::string text = Rewritten(source);
        const std::vector<std::string_view> lines = SplitLines(text);
        // "uses" is the third source line and moves to index 3 behind the header. The next check
        // relies on this position to look at index 4.
        ASSERT_EQ(lines[3], "uses") << c.why;
        // When both units are there, no line may come between "uses" and the clause's first line.
        EXPECT_EQ(lines[4], c.entry ? c.entry : c.clause[0]) << c.why;
        // "{*} Windows,SysUtils," matches only the first pattern, because its SysUtils does not
        // directly follow the marker. An entry of any of the three forms therefore adds up to 1.
        EXPECT_EQ(Count(text, "{*} Windows") + Count(text, "{*} SysUtils"), c.entry ? 1u : 0u) << c.why;
        // The additions are the header, four variable lines, twenty check lines and, when one is
        // due, the entry.
        EXPECT_EQ(lines.size(), SplitLines(source).size() + 1 + 4 + 20 + (c.entry ? 1 : 0)) << c.why;
    }
}

TEST(ProjectRewriter, UsesEntryIsWrittenAgainOnlyWhenTheClauseStillLacksTheUnits) {
    // Rewriting strips the old entry first: the clause is read without it.
    const std::string once = Rewritten(Joined({"program P;", "uses", "  Windows, Forms;", "{$R *.RES}", "", "begin", "end."}));
    const std::string twice = Rewritten(once);
    // In `once` it is the inserted entry that supplies SysUtils. If the clause were read with that
    // entry still in place, nothing would seem to be lacking, no new entry would be written, and
    // the unit would go with the stripped line.
    EXPECT_EQ(Count(twice, "{*} SysUtils,\r\n"), 1u);
    EXPECT_EQ(WithoutFirstLine(once), WithoutFirstLine(twice));
}

TEST(ProjectRewriter, AUtf8SourceGetsTheValuesInUtf8) {
    JobFields fields = SalesFields();
    fields.NetDir = "\\\\server\\caf\xE9\\";
    fields.ProjectFile = "Ventes\xE9.dpr";
    fields.ExeName = "Ventes\xE9.exe";
    fields.UpdateName = "Mise\xE0Jour\xE9";
    // The file is stored under the names as given, with the single byte E9; only text within the
    // source may change its encoding.
    const std::string path = fields.ProjectDir + fields.ProjectFile;
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* why;
        std::string prefix;
        // What has to appear in the source. With the mark, the byte E9 in NetDir becomes the two
        // bytes C3 A9; without it the byte stays as it is.
        std::string netDir, exeName, updateName;
    } cases[] = {
        {"with a byte-order mark: UTF-8", bom, "\\\\server\\caf\xC3\xA9\\", "Ventes\xC3\xA9.exe", "Mise\xE0Jour\xC3\xA9"},
        {"without one: as given", "", fields.NetDir, fields.ExeName, fields.UpdateName},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        system.files[path] = c.prefix + ReadGolden("usual/Sales.dpr");
        ASSERT_TRUE(ModifyProject(fields, true, system)) << c.why;
        JobFields written = fields;
        written.NetDir = c.netDir;
        written.ExeName = c.exeName;
        written.UpdateName = c.updateName;
        // For a source without a mark RewriteProject writes the names as given, so names already
        // in the wanted encoding yield the text to expect. The mark is put in front only for the
        // comparison.
        const auto expected = RewriteProject(ReadGolden("usual/Sales.dpr"), written, system.timeStamp).text;
        ASSERT_TRUE(expected) << c.why;
        EXPECT_TRUE(SameBytes(c.prefix + *expected, system.files[path])) << c.why;
        // The expected text comes from the rewriter itself, so this looks for the path in it
        // separately.
        EXPECT_NE(expected->find("IF FileAge('" + c.netDir + c.exeName + "')"), std::string::npos) << c.why;
        // The compiler is started on the file as it is named, whatever the source's encoding.
        EXPECT_EQ(system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Ventes\xE9.dpr", "/Q"}})) << c.why;
    }
}

TEST(ProjectRewriter, StripsOnlyLinesThatBeginWithTheMarker) {
    // "  Forms; // see {*}" holds the marker but does not begin with it, so the first rewrite
    // accepts the line and the second has to keep it.
    const std::string once = Rewritten(Joined({"program P;", "", "uses", "  Forms; // see {*}", "", "{$R *.RES}", "", "begin", "end."}));
    std::string edited = once;
    // A blank and a tab ahead of the marker still make this an inserted line. As the source has a
    // header, the line is taken out with the others.
    edited.insert(edited.find("begin\r\n"), " \t{*} stale line\r\n");
    const std::string twice = Rewritten(edited);
    EXPECT_EQ(WithoutFirstLine(once), WithoutFirstLine(twice));
    EXPECT_NE(twice.find("  Forms; // see {*}\r\n"), std::string::npos);
}

TEST(ProjectRewriter, HeaderMovedOffTheFirstLineIsStillRecognised) {
    const std::string once = Rewritten(ReadGolden("usual/Sales.dpr"));
    const std::string moved = "// moved\r\n" + once;
    const std::string again = Rewritten(moved);
    EXPECT_EQ(Count(again, "(* Lines beginning"), 1u);
    EXPECT_EQ(Count(again, "{*}VAR"), 1u);
    // Without its new first line, the result is "// moved" followed by the earlier text less its
    // header. The old header was thus removed from the second line and the new one written above
    // the user's own line.
    EXPECT_EQ(again.substr(again.find("\r\n") + 2), "// moved\r\n" + once.substr(once.find("\r\n") + 2));
}

TEST(ProjectRewriter, ApostrophesInLiteralsAreDoubled) {
    JobFields fields = SalesFields();
    fields.NetDir = "\\\\srv\\O'Brien\\apps\\";
    fields.UpdateName = "Up'd";
    const auto text = RewriteProject(ReadGolden("usual/Sales.dpr"), fields, "t").text;
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("{*}  IF FileAge('\\\\srv\\O''Brien\\apps\\Sales.exe') > FileAge(ParamStr(0)) THEN\r\n"), std::string::npos);
    // The update name stands in two literals, with ".exe" added, and its apostrophe is doubled in
    // both.
    EXPECT_NE(text->find("{*}            CopyFile('\\\\srv\\O''Brien\\apps\\Up''d.exe',PChar(ExtractFilePath(ParamStr(0))+'Up''d.exe'),False);\r\n"),
              std::string::npos);
    // "O''Brien" does not contain "O'Brien", so zero hits mean that no literal kept a single
    // apostrophe.
    EXPECT_EQ(Count(*text, "O'Brien"), 0u);
}

}  // namespace
}  // namespace pelimar

namespace pelimar {
namespace {

// The rewrite as a list of lines edited one insertion after another, each position looked up
// after the previous insertion: the plain reading of the rules, to check the one-pass writer.
// Every source opens with the clause "uses" "Forms;", so the entry follows the line "uses".
std::optional<std::string> ListModel(std::string_view source, const std::string& stamp) {
    auto lines = SplitLines(source);
    std::vector<std::string> list(lines.begin(), lines.end());
    if (list.empty()) return std::nullopt;
    const auto header = std::find_if(list.begin(), list.end(), [](const std::string& l) {
        return l.starts_with("(* Lines beginning with {*} were inserted by ") && l.ends_with(" *)");
    });
    // Only the first header is removed. A generated source can hold a second one, which stays as
    // an ordinary comment line. The header begins with "(*" and not with the marker, so it needs
    // an erase of its own.
    if (header != list.end()) {
        list.erase(header);
        std::erase_if(list, [](const std::string& l) { return IsInsertedLine(l); });
    } else if (std::any_of(list.begin(), list.end(), [](const std::string& l) { return IsInsertedLine(l); })) {
        return std::nullopt;  // the user's own {*} lines: a later removal would take them
    }
    // Compares whole lines, and `b` has to be given in lower case. The cast to unsigned char is
    // needed because std::tolower is undefined for other negative values than EOF.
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
    // With this alphabet every comment closes on its line and the only block words are the
    // lines "begin", "BEGIN" and "end.": the main block opens at the nearest begin line above
    // the first "end." line.
    auto mainBegin = [&]() -> std::ptrdiff_t {
        const auto end = std::find(list.begin(), list.end(), "end.");
        if (end == list.end()) return -1;
        // Walks upwards from the line above "end.", so the first hit is the nearest begin line.
        const auto begin = std::find_if(std::make_reverse_iterator(end), list.rend(),
                                        [&](const std::string& l) { return same(l, "begin"); });
        // The distance from a reverse iterator to rend() is the forward index plus one: a begin at
        // index 3 gives 4, hence the minus 1.
        return begin == list.rend() ? -1 : (list.rend() - begin) - 1;
    };
    // Turns down -1, the result of a failed lookup, and appends when `at` equals the size. An
    // entry may hold several lines with CR LF between them and then counts as one element of the
    // list.
    auto insert = [&](std::ptrdiff_t at, std::string entry) {
        if (at < 0 || at > static_cast<std::ptrdiff_t>(list.size())) return false;
        list.insert(list.begin() + at, std::move(entry));
        return true;
    };
    // The wording of the inserted lines is borrowed from the rewriter, so the model checks where
    // lines go and which are stripped, not what they say.
    const std::string expected = *RewriteProject(ReadGolden("usual/Sales.dpr"), SalesFields(), stamp).text;
    // Index 0 is the header, 4 the uses entry, 11 to 13 the lines below "{*}VAR" and 15 to 34 the
    // check. The views point into `expected`, which has to outlive them.
    const std::vector<std::string_view> golden = SplitLines(expected);
    insert(0, std::string(golden[0]));
    const auto a = first("uses");
    if (a < 0 || !insert(a + 1, std::string(golden[4]))) return std::nullopt;
    const auto b = first("{$r *.res}");
    if (mainBegin() < 0) return std::nullopt;
    // Two lines past the directive when a blank line follows it ahead of the main begin, no begin
    // is open there and the first line with a token from there on is the main begin's;
    // otherwise, and where no line is the directive, right ahead of the main begin.
    const auto code = [&](std::ptrdiff_t at) {
        const std::string& l = list[static_cast<std::size_t>(at)];
        return !l.empty() && !l.starts_with("(*") && !same(l, "{$r *.res}");
    };
    // Starts where the variables would go, two lines past the directive. Without a directive `b`
    // is -1 and the result has no effect, as `pastResources` is false then.
    auto firstCode = b + 2;
    while (firstCode < static_cast<std::ptrdiff_t>(list.size()) && !code(firstCode)) ++firstCode;
    bool beginOpen = false;
    for (std::ptrdiff_t at = 0; at < b; ++at) beginOpen |= same(list[static_cast<std::size_t>(at)], "begin");
    // The first two conditions have to stay in front: they keep b + 1 within the list before it is
    // used as an index.
    const bool pastResources = b >= 0 && b + 1 < static_cast<std::ptrdiff_t>(list.size()) && list[static_cast<std::size_t>(b + 1)].empty() &&
                               b + 1 < mainBegin() && firstCode == mainBegin() && !beginOpen;
    // With the directive at 4, blank lines at 5 and 6 and the main begin at 7, the variables go in
    // at 6, and the second blank line ends up between them and the begin.
    const auto v = pastResources ? b + 2 : mainBegin();
    insert(v, "{*}VAR");
    insert(v + 1, std::string(golden[11]) + "\r\n" + std::string(golden[12]) + "\r\n" + std::string(golden[13]));
    // Has to be looked up again, because the variables went in above it as two list elements: a
    // begin at 7 now stands at 9.
    const auto c = mainBegin();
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
    // Has to have eleven entries, as next() returns 0 to 10 and is used as the index. Three of
    // them are begin lines, which raises the share of sources with a main block.
    const char* alphabet[] = {"{$R *.RES}", "begin", "BEGIN", "x", "", "{*} y", "  {*}z", "(* Lines beginning with {*} were inserted by x *)", "end.",
                              "{$r *.res}", "BEGIN"};
    std::uint32_t seed = 12345;
    // The fixed seed gives the same numbers in each run. The upper bits are used because the low
    // bits of such a generator repeat after short cycles.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 11u; };
    int compared = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string source = "uses\nForms;\n";
        // One line plus 0 to 7 plus 0 to 5 more: between 1 and 13 lines after the uses clause.
        const std::uint32_t length = 1 + next() % 8 + next() % 6;
        for (std::uint32_t i = 0; i < length; ++i) (source += alphabet[next()]) += "\n";
        const auto model = ListModel(source, "15.12.2026 10:30:00");
        const auto actual = RewriteProject(source, SalesFields(), "15.12.2026 10:30:00").text;
        // Refusing together counts as agreement. The source is printed on a failure, so that it
        // can be tried by itself.
        ASSERT_EQ(model.has_value(), actual.has_value()) << source;
        if (model) {
            ASSERT_EQ(*model, *actual) << source;
            ++compared;
        }
    }
    // Refusals agree without any text being compared, so the loop alone would also pass if both
    // sides refused nearly everything.
    EXPECT_GT(compared, 500) << "too few sources were rewritable to compare";
}

}  // namespace
}  // namespace pelimar
