// The safe check: its text, the names it needs a project not to declare, the switches it does
// not depend on, and how stripping and --remove take it out again.

#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "project_rewriter.h"
#include "run_sequence.h"
#include "sales_fields.h"
#include "wiring_check.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::ReadGolden;
using testing::SalesFields;
using testing::SameBytes;

// The fake system keeps the wired project under this path for the removal run. The stamp is fixed
// because wiring takes the time as an argument: two rewrites of one source can then be compared
// byte for byte.
const std::string kPath = "C:\\Work\\Sales\\Sales.dpr";
const std::string kStamp = "15.12.2026 10:30:00";

// Ends every line with CRLF, the last one too. Element n of the list is therefore line n of the
// project, which is how the line numbers in the expected reasons below are counted.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    // The inner += returns text itself, so the line end is appended to text and not to a
    // temporary.
    for (std::string_view line : lines) (text += line) += "\r\n";
    return text;
}

// Wires a source with the safe check, the fields and the stamp held constant, so results differ
// only through the source. A refusal leaves text empty and gives its cause in reason.
RewriteResult Safe(const std::string& source) { return RewriteProject(source, SalesFields(), kStamp, CheckKind::Safe); }

// The same text serves plain and scoped unit names: only the uses entry tells them apart.
TEST(SafeCheck, MatchesGoldenFileByteForByte) {
    // A refusal would leave nothing to dereference, so text is asserted first and the reason
    // printed.
    const RewriteResult plain = Safe(ReadGolden("usual/Sales.dpr"));
    ASSERT_TRUE(plain.text) << plain.reason;
    EXPECT_TRUE(SameBytes(ReadGolden("safe/Sales.expected.dpr"), *plain.text));

    std::string scopedSource = ReadGolden("usual/Sales.dpr");
    // The 8 is the length of "  Forms,". The two leading spaces tie the match to the entry in the
    // uses clause, and the entry has to be there: replace throws when find returns npos.
    scopedSource.replace(scopedSource.find("  Forms,"), 8, "  Vcl.Forms,");
    const RewriteResult scoped = Safe(scopedSource);
    ASSERT_TRUE(scoped.text) << scoped.reason;
    std::string expected = ReadGolden("safe/Sales.expected.dpr");
    // The 21 characters are the marker and its space (4), "Windows," (8) and "SysUtils," (9). The
    // expected text is the plain golden file with just this line and the project's own Forms entry
    // changed, so a scoped name anywhere else in the inserted lines would show as a difference.
    expected.replace(expected.find("{*} Windows,SysUtils,"), 21, "{*} Winapi.Windows,System.SysUtils,");
    expected.replace(expected.find("  Forms,"), 8, "  Vcl.Forms,");
    EXPECT_TRUE(SameBytes(expected, *scoped.text));
}

// Every inserted line carries the marker, and no directive is inserted: one would change the
// user's code below it.
TEST(SafeCheck, InsertsOnlyMarkedLinesAndNoDirective) {
    const std::string source = ReadGolden("usual/Sales.dpr");
    const std::string wired = *Safe(source).text;
    std::size_t inserted = 0;
    for (std::string_view line : SplitLines(wired)) {
        // A line counts as inserted when its text followed by CRLF occurs nowhere in the source.
        // With the line end added, a match has to reach the end of a source line; a blank line
        // becomes a bare CRLF, which the source has, and is passed over.
        if (IsHeaderLine(line) || source.find(std::string(line) + "\r\n") != std::string::npos) continue;
        EXPECT_TRUE(line.starts_with("{*}")) << line;
        EXPECT_EQ(line.find("{$"), std::string_view::npos) << line;
        ++inserted;
    }
    // The checks in the loop run only for lines taken as inserted. Without this floor the test
    // would pass on a result that had no insertion at all.
    EXPECT_GT(inserted, 100u);
}

TEST(SafeCheck, StrippingAndRemovalGiveBackTheOriginal) {
    // The second project already uses Windows and SysUtils and has a var section and statements of
    // its own, so the inserted lines have to be told apart from user code that resembles them.
    for (const std::string& source : {ReadGolden("usual/Sales.dpr"),
                                      Lines({"program P;", "uses", "  Windows, SysUtils,", "  Forms;", "{$R *.RES}", "", "var",
                                             "  X: Integer;", "begin", "  X := 1;", "end."})}) {
        const std::string wired = *Safe(source).text;
        // The pieces are views into wired, so wired has to stay alive and unchanged until they are
        // joined.
        const std::optional<std::vector<std::string_view>> kept = WithoutInsertion(wired);
        ASSERT_TRUE(kept);
        std::string back;
        for (std::string_view piece : *kept) back += piece;
        EXPECT_TRUE(SameBytes(source, back));

        // Wiring again, either way, replaces the insertion instead of adding to it.
        EXPECT_EQ(*Safe(wired).text, wired);
        // The source here is safe-wired and the result must equal default wiring of the untouched
        // project. A single line of the safe check left behind would make the two differ.
        EXPECT_EQ(*RewriteProject(wired, SalesFields(), kStamp).text, *RewriteProject(source, SalesFields(), kStamp).text);

        FakeSystem system;
        // Removal is tested through a whole job as well: it reads the project from the fake system
        // and writes it back there, so the stored bytes are compared and not only the outcome.
        system.files[kPath] = wired;
        Job job(system);
        RunRequest request;
        request.project = kPath;
        request.updateName = "Update";
        EXPECT_EQ(job.Remove(request).outcome, RemoveOutcome::Removed);
        EXPECT_TRUE(SameBytes(source, system.files[kPath]));
    }
}

// What the check's lines say of where it looks, and which check a source holds.
TEST(SafeCheck, IsReadBackAsTheDefaultCheckIs) {
    const std::string source = ReadGolden("usual/Sales.dpr");
    const std::string safe = *Safe(source).text;
    const std::string usual = *RewriteProject(source, SalesFields(), kStamp).text;
    for (const std::string* wired : {&safe, &usual}) {
        const std::optional<WiredLocation> location = WiredLocationOf(*wired);
        ASSERT_TRUE(location);
        EXPECT_EQ(location->netDir, "\\\\server\\share\\sales\\");
        EXPECT_EQ(location->exeName, "Sales.exe");
        EXPECT_EQ(location->updateName, "Update");
    }
    EXPECT_TRUE(HoldsSafeCheck(safe));
    EXPECT_FALSE(HoldsSafeCheck(usual));
    EXPECT_FALSE(HoldsSafeCheck(source));
    // Without its header the insertion is no check a run made.
    EXPECT_FALSE(HoldsSafeCheck(safe.substr(safe.find("\r\n") + 2)));
    // The three bytes are a UTF-8 byte order mark. It moves the header away from offset 0, and the
    // header must still be recognised behind it.
    EXPECT_TRUE(HoldsSafeCheck("\xEF\xBB\xBF" + safe));
}

#define DECLARES(line, name) "line " #line " declares " name ", a name the inserted lines declare or use: rename it"

// A name the safe check declares or uses, declared by the project, is refused with the safe
// wiring only: the default check neither declares nor uses it.
TEST(SafeCheck, RefusesAProjectDeclaringANameItUses) {
    // Each row gives a project and what each check says to it. The first row declares pelimarcheck
    // and is refused as PelimarCheck: names are matched without regard to case, as Pascal does,
    // and reported in the check's own spelling. The row with fields, locals and parameters is
    // wired by both, since those scopes do not clash with the inserted declarations.
    const struct {
        const char* why;
        std::string source;
        const char* safe;     // the reason, or nullptr: wired
        const char* usual;    // the same for the default check
    } cases[] = {
        {"a global var named like the check's record",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var", "  pelimarcheck: Integer;", "begin", "end."}),
         DECLARES(7, "PelimarCheck"), nullptr},
        {"a routine named like the thread's",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure PelimarLookAtShare;", "begin", "end;", "begin", "end."}),
         DECLARES(6, "PelimarLookAtShare"), nullptr},
        {"an external named like one of the check's",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "",
                "function PelimarCreateProcessW: Boolean; external 'kernel32.dll';", "begin", "end."}),
         DECLARES(6, "PelimarCreateProcessW"), nullptr},
        {"a type named like an access check's",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  PelimarGrants = Integer;", "begin", "end."}),
         DECLARES(7, "PelimarGrants"), nullptr},
        {"a const named like the probe",
         Lines({"program P;", "uses", "  Forms;", "const PelimarOpens = 1;", "{$R *.RES}", "", "begin", "end."}),
         DECLARES(4, "PelimarOpens"), nullptr},
        {"a routine of its own named IntToStr",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "function IntToStr(I: Integer): string;", "begin",
                "  Result := '';", "end;", "begin", "end."}),
         DECLARES(6, "IntToStr"), nullptr},
        {"an inline var named Inc in the main block",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  var Inc := 1;", "end."}), DECLARES(7, "Inc"),
         nullptr},
        {"a name of the default check",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var", "  TSI: Integer;", "begin", "end."}),
         DECLARES(7, "TSI"), DECLARES(7, "TSI")},
        {"the names as fields, locals and parameters",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TR = record PelimarCheck: Integer; end;",
                "procedure A(IntToStr: Integer);", "var", "  PelimarOpens: Integer;", "begin", "end;", "begin",
                "  A(1);", "end."}),
         nullptr, nullptr},
        {"the check's record used in the main block, declared by no one here: a unit's today, ours once wired",
         Lines({"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  PelimarCheck := 1;", "end."}),
         "line 7 uses PelimarCheck, which the program does not declare: a unit's PelimarCheck today, the inserted lines' "
         "own once wired: rename it",
         nullptr},
        {"short strings where the declarations go: the safe check names WideString itself",
         Lines({"program P;", "{$H-}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}), nullptr,
         "{$H-} is in effect where the variables go: Fn would be a short string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const RewriteResult safe = Safe(c.source);
        // Text must be present exactly when no reason is expected. The reason is compared only for
        // a refusal, because comparing a std::string with a null char pointer is undefined.
        EXPECT_EQ(safe.text.has_value(), c.safe == nullptr) << safe.reason;
        if (c.safe != nullptr) {
            EXPECT_EQ(safe.reason, c.safe);
        }
        const RewriteResult usual = RewriteProject(c.source, SalesFields(), kStamp);
        EXPECT_EQ(usual.text.has_value(), c.usual == nullptr) << usual.reason;
        if (c.usual != nullptr) {
            EXPECT_EQ(usual.reason, c.usual);
        }
    }
}

// The check's first main-block line, left without its header, is one only a run writes.
TEST(SafeCheck, ItsLinesWithoutTheHeaderAreRefused) {
    // Dropping everything up to the first CRLF takes away the header line and leaves the rest of
    // the insertion in place.
    const std::string wired = *Safe(ReadGolden("usual/Sales.dpr")).text;
    std::string headless = wired.substr(wired.find("\r\n") + 2);
    std::string withoutVar = headless;
    // Takes out the first "{*}VAR" line, 8 characters with its CRLF. The insertion must still be
    // recognised from the lines that remain.
    withoutVar.erase(withoutVar.find("{*}VAR\r\n"), 8);
    for (const std::string* source : {&headless, &withoutVar}) {
        const RewriteResult result = Safe(*source);
        EXPECT_FALSE(result.text);
        // Only the fixed middle of the message is matched, so the test does not depend on what the
        // reason says before and after it.
        EXPECT_TRUE(result.reason.find("was inserted by Pelimar, but its header line") != std::string::npos) << result.reason;
    }
}

}  // namespace
}  // namespace pelimar
