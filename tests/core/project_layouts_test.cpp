// Project layouts as developers write them: each is either wired, with the line each insertion
// lands ahead of, or refused with its reason and the file left byte for byte as it was.

#include <gtest/gtest.h>

#include <map>

#include "fake_system.h"
#include "golden.h"
#include "project_rewriter.h"
#include "sales_fields.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::ReadGolden;
using testing::SameBytes;
using testing::SalesFields;

// Stands for "no place" in the positions of a Layout. It is the largest value a size_t holds, and
// the index in Expected runs only up to the number of lines, so a position left at kNone matches
// no pass of that loop and its text is not inserted.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// A null reason marks a layout that must be wired. The tests tell the two outcomes apart by
// comparing the pointer with this value, so a refused layout needs a real text as its reason: a
// null one would send it down the wired branch.
constexpr const char* kWired = nullptr;
// The uses entry where neither Windows nor SysUtils is named yet and the clause has the plain
// Forms. Windows stands ahead of SysUtils because in Pascal the unit named later wins when both
// declare a name. The trailing comma is needed since a further unit follows. The line end is left
// out here, and Expected adds it.
const char* const kPlain = "{*} Windows,SysUtils,";
// The same entry for a clause that names Vcl.Forms. Where one of the two units is already named,
// plain or scoped, the layout spells out the shorter entry itself, such as "{*} Winapi.Windows,"
// when System.SysUtils is there.
const char* const kScoped = "{*} Winapi.Windows,System.SysUtils,";
// Expected also where the source has {$APPTYPE CONSOLE} but no Forms, so the missing unit is
// reported ahead of the directive. The directive's own reason is expected only when Forms is
// named. A Forms that stands in a comment or in a file name's string does not count as named.
const char* const kConsole = "no Forms in the uses clause: a console or test-runner program, not a VCL application";
// Expected when something other than a closed comment shares the line of the main begin: a
// directive that opens a region, a comment left open, or the end of a comment begun earlier. In
// contrast, "begin // main { (* *) }" is accepted, as the check can go on the line right after it.
const char* const kNoBeginLine = "no main \"begin\" alone on its line";
// A tail for reasons, joined to the literal written ahead of it: "Forms is named" IN_REGION
// becomes one text at compile time. It starts with a blank for that reason, and it has to be a
// macro, since the compiler joins only adjacent literals and not a const char* variable.
#define IN_REGION " inside {$IFDEF} ... {$ENDIF}: only some builds would be wired"
// The argument must be a string literal, as it is joined to the texts around it. The rule behind
// the reason: an entry goes in as a whole line, so with "  FastMM4, Forms;" it could only go ahead
// of FastMM4 too, which would then initialise later than before. A Forms that is the first unit of
// the clause has nothing ahead of it to protect, and "  { VCL } Forms," is wired.
#define NOT_LINE_START(unit)                                                                                        \
    unit " does not begin its line in the uses clause, so the units named ahead of it could not be kept ahead of " \
         "the inserted units: begin a line with " unit
#define OWN_MARK(line)                                                                                     \
    "line " #line " begins with {*}, which marks the lines Pelimar inserts: a later run or a removal would delete it; " \
    "begin it otherwise"
// Here first is the earliest of Forms, Windows and SysUtils in the clause, because the entry goes
// ahead of that one. With Windows, FastMM4, Forms the entry for SysUtils would go ahead of Windows
// and so ahead of FastMM4 as well. Where several such units are misplaced, the reason names the
// first: madExcept, not madLinkDisasm. Where no entry is needed, the order does not matter and the
// layout is wired.
#define FIRST_UNIT(unit, first)                                                                                    \
    unit " must initialise first, but it is named after " first ", ahead of which the inserted units go: name " unit \
         " ahead of " first
// The unit is quoted with its scope as the source has it, such as TestInsight.DUnitX. This reason
// is expected ahead of the one for a missing Forms, as the layout with only TextTestRunner shows,
// and also when the unit stands inside a region. Names that merely begin alike, such as
// TestFrameworkHelpers, do not count.
#define TEST_RUNNER(unit) unit " in the uses clause: a test runner, which must not stop to ask"
// The line is a bare number counted from 1 in the source before any insertion, the name a string
// literal. The name is given as the inserted lines spell it, not as the source does: a variable fn
// is reported as Fn and a function FILEAGE as FileAge, since Pascal ignores letter case.
// Enumeration members count as declarations too; locals, parameters, fields and methods do not.
#define DECLARES(line, name) "line " #line " declares " name ", a name the inserted lines declare or use: rename it"
// For a name the source uses without declaring it. Today it finds a unit's variable or, inside a
// with statement, a record's field; once the program declares the name itself, an assignment such
// as "Fn := ParamStr(1)" would silently reach the inserted variable. Only uses behind the place of
// the variables matter, as Pascal sees a declaration from its own position on. A member after a
// dot, such as Settings.Fn, is not affected.
#define USES(line, name) \
    "line " #line " uses " name ", which the program does not declare: a unit's " name " today, the inserted lines' own once wired: rename it"
// The reason for the plain unit name, whichever side of Forms it stands on. The layout with
// Vcl.SvcMgr writes out its own text, because the reason repeats the unit's name as the source has
// it.
const char* const kService = "SvcMgr in the uses clause: a service application, which must not stop to ask";
// Depends on the state of the directive at the place of the check, not on its mere presence. Set
// to ERROR and then back to ON ahead of that place, or set to ERROR only behind it, the layout is
// wired. When the directive is set inside a region, a different text is expected, which the layout
// spells out.
const char* const kDeprecatedError =
    "{$WARN SYMBOL_DEPRECATED ERROR} is in effect where the check goes: its FileAge(string), deprecated in later Delphi versions, "
    "would not compile";
// The state counts where the variables go, not where the check goes: a {$H-} behind the main begin
// changes nothing. The same text is expected for the switch in a list, as in "{$A+,H-}", and in a
// long block where values such as A8 stand ahead of it, so the reader must get past numbers as
// well as plus and minus signs.
const char* const kShortString = "{$H-} is in effect where the variables go: Fn would be a short string";

// One row of the tables: a source and what must become of it. It is an aggregate, filled by
// position through Wired and Refused. It only points at its texts and owns none of them, so they
// must outlive the table; string literals do.
struct Layout {
    // Printed with each failed expectation. The rows run in one loop inside one test, so this text
    // is the only thing that tells which row failed, and it should be distinct for each row.
    const char* why;
    // The source's lines without their line ends. The tests and Expected both add CR LF to each
    // line, the last one included.
    std::vector<std::string_view> lines;
    const char* reason;          // kWired, or why the source is refused
    const char* entry = nullptr;  // wired: the uses entry, nullptr for none
    // This and the two positions below are indexes into lines, counted from 0 in the source as it
    // was, before any insertion has moved a line. In the usual layout 3 means ahead of "  Forms,".
    // The entry goes ahead of the line with the first of Forms, Windows and SysUtils, and stays at
    // kNone where both units are named already.
    std::size_t entryBefore = kNone;
    // Behind the resource line and the blank line after it, if a new declaration section can start
    // there; otherwise ahead of the main begin. With the resource line at 3, a line of only blanks
    // at 4 and "var X: Integer;" at 5, the place is 5. With "const" at 3, the resource line at 5
    // and "  B = 2;" at 7, a VAR would cut the const section in two, so the place is that of the
    // main begin, 8.
    std::size_t variablesBefore = kNone;
    // The line right behind the main begin, so that the check runs ahead of the program's own
    // statements. It is one more than the index of that begin: 9 where the begin is at 8.
    std::size_t checkBefore = kNone;
};

// Builds a row that must be wired. Where no entry is expected, entry is nullptr and entryBefore is
// kNone. The three positions have the same type, so the compiler does not notice when two are
// swapped; they are given in the order in which the insertions appear in the file.
Layout Wired(const char* why, std::vector<std::string_view> lines, const char* entry, std::size_t entryBefore,
             std::size_t variablesBefore, std::size_t checkBefore) {
    // Filled by position, so the values must follow the order of the fields in Layout. Moving a
    // field there without changing this line could put a position into the wrong field without an
    // error.
    return {why, std::move(lines), kWired, entry, entryBefore, variablesBefore, checkBefore};
}
// Builds a row that must be refused. The positions keep their defaults and are not read, because
// for such a row the file is compared with the source itself and not with the text from Expected.
Layout Refused(const char* why, std::vector<std::string_view> lines, const char* reason) {
    return {why, std::move(lines), reason};
}

// The insertions' texts, as the usual project's golden file has them.
struct Insertions {
    // Each text is made of whole lines with their line ends, so Expected can append it as it is.
    // The uses entry is not among them, as it changes with the units a layout names and so belongs
    // to the row.
    std::string header, variables, check;
};
// Takes the three texts out of the golden file rather than repeating them here, so a change of the
// inserted lines needs a new golden file and no change to the tables. This works only while the
// runs below use the same fields, project path and time stamp as the golden file assumes, since
// the result is compared byte for byte.
Insertions FromGolden() {
    const std::string golden = ReadGolden("usual/Sales.expected.dpr");
    // Returns the text from the first occurrence of from, included, up to the next occurrence of
    // to, left out. It refers to golden by reference but returns copies, so the result stays valid
    // after golden is gone.
    const auto between = [&](std::string_view from, std::string_view to) {
        // The search minds letter case, so the markers must be spelled as in the golden file. If
        // from is not there, at becomes npos and substr below throws std::out_of_range, which
        // makes the test fail at once instead of comparing with an empty text.
        const std::size_t at = golden.find(from);
        // The search for to starts at the place found, so an earlier occurrence is passed over.
        // The difference is the length: with from at 10 and to at 35, 25 characters are taken. If
        // to is missing, the length becomes huge and substr takes everything up to the end of the
        // file.
        return golden.substr(at, golden.find(to, at) - at);
    };
    // The end markers belong to the user's own lines, and each cut has to fall at the start of
    // such a line. That is why "  Application.Initialize" includes its two blanks: without them
    // the check would end with the indentation of the next line. The line end in "begin\r\n" keeps
    // longer words that start with begin from ending the variables.
    return {between("(* Lines", "program"), between("{*}VAR", "begin\r\n"), between("{*}  IF FileAge", "  Application.Initialize")};
}

std::string Expected(const Layout& layout, const Insertions& insertions) {
    // The header goes ahead of the very first line, whatever that line is: in the row that starts
    // with {$DEFINE NEW} it stands above that directive and not directly above "program P;".
    std::string text = insertions.header;
    // Runs one pass beyond the last line, so a position equal to the number of lines means the end
    // of the file.
    for (std::size_t i = 0; i <= layout.lines.size(); ++i) {
        // The entry is the only insertion without a line end of its own. The null test also keeps
        // a null pointer from being appended, which std::string does not allow.
        if (i == layout.entryBefore && layout.entry != nullptr) (text += layout.entry) += "\r\n";
        // If two positions were equal, the order of these tests would decide the order in the
        // file: entry, variables, check.
        if (i == layout.variablesBefore) text += insertions.variables;
        if (i == layout.checkBefore) text += insertions.check;
        // The extra pass has no line to copy, so the index is tested before it is used.
        if (i < layout.lines.size()) (text += layout.lines[i]) += "\r\n";
    }
    return text;
}

// Runs each row through ModifyProject on a project held in memory and compares the outcome. It
// uses EXPECT rather than ASSERT, so a row that fails does not hide the results of those after it.
TEST(ProjectLayouts, EachIsWiredWhereEveryBuildReadsItOrRefusedWithItsReason) {
    // To add a row, count positions from 0 and line numbers in reasons from 1. Example: the lines
    // program, uses, FastMM4, SysUtils, Classes, Forms, the resource line, a blank, begin, end.
    // have the indexes 0 to 9. SysUtils is the first of the three units, so the entry is only
    // Windows and goes at 3; the blank behind the resource line puts the variables at 8, and the
    // check follows the begin at 9. A reason must match in full, so rows that break several rules
    // also fix which one is reported.
    const Layout layouts[] = {
        // Nothing changes for the usual layout.
        Wired("usual layout",
              {"program Sales;", "", "uses", "  Forms,", "  Main in 'Main.pas' {MainForm};", "", "{$R *.RES}", "", "begin",
               "  Application.Run;", "end."},
              kPlain, 3, 8, 9),

        // Multi-line strings are read as strings.
        Wired("a lone begin inside a multi-line string in the main block",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  S := '''", "    begin", "    ''';", "  Run;", "end."},
              kPlain, 2, 5, 6),
        Wired("end. inside a multi-line string of a routine",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure A;", "begin", "  S := '''", "  end.", "  ''';",
               "end;", "begin", "  A;", "end."},
              kPlain, 2, 5, 12),
        Wired("five apostrophes close only at five",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "const S = '''''", "  '''", "  end.", "  '''''  ;", "begin",
               "end."},
              kPlain, 2, 5, 10),
        Wired("a resource line inside a multi-line string is no anchor",
              {"program P;", "uses", "  Forms;", "const S = '''", "{$R *.RES}", "", "  ''';", "{$R *.RES}", "",
               "procedure A; begin end;", "begin", "end."},
              kPlain, 2, 9, 11),
        Refused("a uses line inside a multi-line string is no anchor",
                {"program P;", "const S = '''", "uses", "'''; uses Forms;", "{$R *.RES}", "", "begin", "end."}, "no line \"uses\""),

        // Only a VCL program is wired.
        Refused("a library", {"library L;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}, "a library, not a program"),
        Refused("a package after a comment", {"// runtime package", "package P;", "requires", "  rtl;", "end."},
                "a package, not a program"),
        Refused("a unit", {"UNIT U;", "interface", "uses", "  Forms;", "implementation", "end."}, "a unit, not a program"),
        Refused("a console program", {"program C;", "{$APPTYPE CONSOLE}", "uses", "  SysUtils;", "{$R *.RES}", "", "begin",
                                      "  Writeln('x');", "end."},
                kConsole),
        Refused("Forms named only in a comment and a string",
                {"program C;", "uses", "  Main in 'Forms.pas' { Forms };", "{$R *.RES}", "", "begin", "end."}, kConsole),
        Refused("a FireMonkey application",
                {"program F;", "uses", "  System.StartUpCopy,", "  FMX.Forms,", "  Main in 'Main.pas';", "{$R *.res}", "",
                 "begin", "  Application.Run;", "end."},
                "FMX.Forms in the uses clause: a FireMonkey application, not a VCL one"),
        Refused("a service application naming Forms before SvcMgr",
                {"program S;", "uses", "  Forms,", "  Vcl.SvcMgr;", "{$R *.RES}", "", "begin", "end."},
                "Vcl.SvcMgr in the uses clause: a service application, which must not stop to ask"),
        Refused("SvcMgr before Forms: a dual-mode service, which also runs as a service",
                {"program S;", "uses", "  SvcMgr,", "  Forms;", "{$R *.RES}", "", "begin", "end."}, kService),
        Refused("a CLX application", {"program Q;", "uses", "  QForms;", "{$R *.RES}", "", "begin", "end."},
                "QForms in the uses clause: a CLX application, not a VCL one"),

        // What only some builds see is refused; regions elsewhere change nothing.
        Refused("the uses clause inside a region",
                {"program P;", "{$IFDEF NEW}", "uses", "  Forms;", "{$ENDIF}", "{$R *.RES}", "", "begin", "end."},
                "the uses clause stands" IN_REGION),
        Refused("Forms inside a nested region, past a nested ENDIF",
                {"program P;", "uses", "(*$IF DEFINED(A)*)", "  {$IFDEF B} Log, {$ELSE} Trace, {$ENDIF}", "  Forms,", "(*$IFEND*)",
                 "  Main;", "{$R *.RES}", "", "begin", "end."},
                "Forms is named" IN_REGION),
        Refused("Windows only in a debug build",
                {"program P;", "uses", "  Forms,", "  {$IFDEF DEBUG} Windows, {$ENDIF}", "  Main;", "{$R *.RES}", "", "begin", "end."},
                "Windows is named" IN_REGION),
        Refused("System.SysUtils after ELSEIF", {"program P;", "uses", "  Vcl.Forms,", "{$IF A}", "{$ELSEIF B}", "  System.SysUtils,",
                                                 "{$IFEND}", "  Main;", "{$R *.RES}", "", "begin", "end."},
                "System.SysUtils is named" IN_REGION),
        Refused("Winapi.Windows under IFOPT", {"program P;", "uses", "  Vcl.Forms, {$IFOPT D+} Winapi.Windows, {$ENDIF} Main;",
                                               "{$R *.RES}", "", "begin", "end."},
                "Winapi.Windows is named" IN_REGION),
        Refused("the main begin inside a region",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$IFDEF X}", "begin", "  Run;", "{$ELSE}", "begin", "  Walk;",
                 "{$ENDIF}", "end."},
                "the main \"begin\" stands" IN_REGION),
        Refused("every end. inside a region",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  Run;", "{$IFDEF X}", "end.", "{$ELSE}", "end.",
                 "{$ENDIF}"},
                "the final \"end.\" stands" IN_REGION),
        Wired("a memory manager in a region ahead of Forms",
              {"program P;", "uses", "  {$IFDEF FASTMM}", "  FastMM4,", "  {$ENDIF}", "  Forms;", "{$R *.RES}", "", "begin", "end."},
              kPlain, 5, 8, 9),
        Wired("a routine disabled by {$IF False}, holding end.",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$IF False}", "procedure Old; begin end.", "{$IFEND}", "begin",
               "  Run;", "end."},
              kPlain, 2, 5, 9),
        Wired("directives that open no region",
              {"{$DEFINE NEW}", "program P;", "{$I Version.inc}", "uses", "  Forms;", "{$R *.RES}", "", "{$ELSE}", "begin", "end."},
              kPlain, 4, 7, 9),
        Refused("a region opened on the main begin's line",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin {$IFDEF X}", "  Run;", "{$ENDIF}", "end."}, kNoBeginLine),

        // Anchor lines.
        Wired("blanks and tabs around the anchors, comments after begin",
              {"program P;", "uses\t", "  Forms;", "  {$R *.RES} ", "\t", "\tbegin // main { (* *) }", "end."}, kPlain, 2, 5, 6),
        Wired("the main begin indented", {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "  begin", "end."}, kPlain, 2, 5, 6),
        Wired("a comment that closes on the uses line",
              {"program P;", "uses // units", "  Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 2, 5, 6),
        Refused("a comment left open on the uses line", {"program P;", "uses { units", "}", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                "no line \"uses\""),
        Wired("a comment that closes on the resource line",
              {"program P;", "uses", "  Forms;", "{$R *.RES} // the icon (* and version *)", "", "begin", "end."}, kPlain, 2, 5, 6),
        Wired("more blanks inside the resource directive", {"program P;", "uses", "  Forms;", "{$R   *.res  }", "", "begin", "end."},
              kPlain, 2, 5, 6),
        Wired("the resource directive's long name", {"program P;", "uses", "  Forms;", "{$RESOURCE *.RES}", "", "begin", "end."},
              kPlain, 2, 5, 6),
        Wired("a resource line with code after it is no anchor: the variables go ahead of the main begin",
              {"program P;", "uses", "  Forms;", "{$R *.RES} const A = 1;", "", "begin", "end."}, kPlain, 2, 5, 6),
        Wired("another resource file is no anchor", {"program P;", "uses", "  Forms;", "{$R Sales.RES}", "", "begin", "end."}, kPlain,
              2, 5, 6),
        Wired("only a resource script's pair of names", {"program Sales;", "uses", "  Forms;", "{$R 'Sales.res' 'Sales.rc'}", "",
                                                          "begin", "  Application.Run;", "end."},
              kPlain, 2, 5, 6),
        Wired("a uses line inside a comment ahead of the clause",
              {"program P;", "{", "uses", "}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 5, 8, 9),
        Wired("the only resource line inside a comment",
              {"program P;", "uses", "  Forms;", "(*", "{$R *.RES}", "*)", "", "begin", "end."}, kPlain, 2, 7, 8),
        Refused("the main begin's line leaves a comment open",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin { note", "}", "end."}, kNoBeginLine),
        Refused("the main begin's line begins inside a comment",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{ note", "} begin", "end."}, kNoBeginLine),

        // Where the uses entry goes.
        Wired("units ahead of Forms keep initialising first",
              {"program P;", "uses", "  FastMM4,", "  madExcept,", "  Forms,", "  Main;", "{$R *.RES}", "", "begin", "end."}, kPlain, 4,
              8, 9),
        Refused("a memory manager behind Windows, where the entry goes",
                {"program P;", "uses", "  Windows,", "  FastMM4,", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                FIRST_UNIT("FastMM4", "Windows")),
        Refused("an exception tracker's dialog unit behind Forms, in a region",
                {"program P;", "uses", "  Forms,", "  {$IFDEF EUREKALOG} EDialogWinAPIMSClassic, {$ENDIF}", "  Main;", "{$R *.RES}", "",
                 "begin", "end."},
                FIRST_UNIT("EDialogWinAPIMSClassic", "Forms")),
        Refused("madExcept's units behind Vcl.Forms",
                {"program P;", "uses", "  Vcl.Forms,", "  madExcept, madLinkDisasm, madListModules,", "  Main;", "{$R *.RES}", "",
                 "begin", "end."},
                FIRST_UNIT("madExcept", "Vcl.Forms")),
        Wired("EurekaLog's units ahead of the entry, a unit of a like name behind it",
              {"program P;", "uses", "  ExceptionLog7, EMemLeaks, EResLeaks, EDebugExports, EAppVCL,", "  Forms,", "  FastMM4Messages,",
               "  EMainForm;", "{$R *.RES}", "", "begin", "end."},
              kPlain, 3, 8, 9),
        Wired("a memory manager behind Forms where no entry is inserted",
              {"program P;", "uses", "  Windows, SysUtils,", "  Forms,", "  ShareMem;", "{$R *.RES}", "", "begin", "end."}, nullptr,
              kNone, 7, 8),
        Refused("Forms behind a comment on its line",
                {"program P;", "uses", "  ShareMem,", "  { VCL } Forms;", "{$R *.RES}", "", "begin", "end."}, NOT_LINE_START("Forms")),
        Refused("Forms sharing its line with a unit ahead of it",
                {"program P;", "uses", "  FastMM4, Forms;", "{$R *.RES}", "", "begin", "end."}, NOT_LINE_START("Forms")),
        Refused("Forms behind the comma that opens its line",
                {"program P;", "uses", "  FastMM4", "  , Forms;", "{$R *.RES}", "", "begin", "end."}, NOT_LINE_START("Forms")),
        Refused("Forms on a line that begins inside a comment",
                {"program P;", "uses", "  FastMM4, { memory", "  } Forms;", "{$R *.RES}", "", "begin", "end."},
                NOT_LINE_START("Forms")),
        Refused("Forms on the line of the ENDIF of a memory manager's region",
                {"program P;", "uses", "{$IFDEF DEBUG}", "  FastMM4,", "{$ENDIF} Forms,", "  Main;", "{$R *.RES}", "", "begin",
                 "end."},
                NOT_LINE_START("Forms")),
        Refused("Forms starting a line inside a region",
                {"program P;", "uses", "  FastMM4,", "{$IFDEF VCL}", "  Forms,", "{$ENDIF}", "  Main;", "{$R *.RES}", "", "begin",
                 "end."},
                "Forms is named" IN_REGION),
        Refused("the first unit behind an ENDIF, the uses line opening the region",
                {"program P;", "uses {$IFDEF DEBUG}", "{$ENDIF} Forms,", "  Main;", "{$R *.RES}", "", "begin", "end."},
                NOT_LINE_START("Forms")),
        Wired("the first unit, behind a comment on its line: right after uses",
              {"program P;", "uses", "  { VCL } Forms,", "  Main;", "{$R *.RES}", "", "begin", "end."}, kPlain, 2, 6, 7),
        Wired("SysUtils named ahead of Forms: Windows goes ahead of SysUtils, so its names do not hide the RTL's",
              {"program P;", "uses", "  FastMM4,", "  SysUtils,", "  Classes,", "  Forms;", "{$R *.RES}", "", "begin", "end."},
              "{*} Windows,", 3, 8, 9),
        Wired("Windows named ahead of Forms: SysUtils goes ahead of Windows",
              {"program P;", "uses", "  Windows,", "  Forms,", "  Main;", "{$R *.RES}", "", "begin", "end."}, "{*} SysUtils,", 2, 7, 8),
        Refused("SysUtils, the first of them, behind another unit on its line",
                {"program P;", "uses", "  FastMM4, SysUtils,", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                NOT_LINE_START("SysUtils")),
        Wired("both named on the uses line itself: no entry, so uses need not stand alone",
              {"program P;", "uses Windows, SysUtils, Forms, Unit1;", "{$R *.RES}", "", "begin", "end."}, nullptr, kNone, 4, 5),
        Refused("an entry to insert, and uses sharing its line with Forms",
                {"program P;", "uses Forms, Unit1;", "{$R *.RES}", "", "begin", "end."}, "no line \"uses\""),
        Wired("both named: no entry, wherever they stand",
              {"program P;", "uses", "  FastMM4, Windows, SysUtils, Forms;", "{$R *.RES}", "", "begin", "end."}, nullptr, kNone, 5,
              6),
        Refused("an include inside the uses clause",
                {"program P;", "uses", "  {$I units.inc}", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                "an {$I} include inside the uses clause: the included text may name Windows or SysUtils"),
        Refused("a long-named include inside the uses clause",
                {"program P;", "uses", "  Forms, {$INCLUDE more.inc} Main;", "{$R *.RES}", "", "begin", "end."},
                "an {$I} include inside the uses clause: the included text may name Windows or SysUtils"),
        Refused("an include inside the uses clause, another directive's region behind it",
                {"program P;", "uses {$I units.inc} {$IFDEF DEBUG} FastMM4, {$ENDIF} Forms;", "{$R *.RES}", "", "begin", "end."},
                "an {$I} include inside the uses clause: the included text may name Windows or SysUtils"),
        Wired("an include and an I/O switch elsewhere", {"program P;", "{$I-}", "uses", "  Forms {$I+};", "{$I version.inc}",
                                                          "{$R *.RES}", "", "begin", "end."},
              kPlain, 3, 7, 8),

        // Scoped names.
        Wired("Vcl.Forms: scoped names", {"program P;", "uses", "  Vcl.Forms,", "  Main in 'Main.pas';", "{$R *.res}", "", "begin",
                                          "end."},
              kScoped, 2, 6, 7),
        Wired("Vcl.Forms with System.SysUtils named", {"program P;", "uses", "  System.SysUtils, Vcl.Forms;", "{$R *.RES}", "",
                                                       "begin", "end."},
              "{*} Winapi.Windows,", 2, 5, 6),
        Wired("Vcl.Forms with WINAPI.WINDOWS in capitals",
              {"program P;", "uses", "  WINAPI.WINDOWS, Vcl.Forms;", "{$R *.RES}", "", "begin", "end."}, "{*} System.SysUtils,", 2, 5,
              6),
        Wired("Vcl.Forms with the plain names", {"program P;", "uses", "  Windows, SysUtils, Vcl.Forms;", "{$R *.RES}", "", "begin",
                                                 "end."},
              nullptr, kNone, 5, 6),
        Wired("Forms with Winapi.Windows", {"program P;", "uses", "  Winapi.Windows, Forms;", "{$R *.RES}", "", "begin", "end."},
              "{*} SysUtils,", 2, 5, 6),

        // Where the variables go.
        Wired("a var section after the resource line",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "var", "  X: Integer;", "", "begin", "end."}, kPlain, 2, 7, 8),
        Wired("a routine right after the resource line",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "procedure A;", "begin", "end;", "", "begin", "  A;", "end."}, kPlain, 2,
              8, 9),
        Wired("a second resource line", {"program P;", "uses", "  Forms;", "{$R *.RES}", "{$R Extra.res}", "", "begin", "end."}, kPlain,
              2, 6, 7),
        Wired("the resource line ahead of the uses clause",
              {"program P;", "{$R *.RES}", "", "uses", "  Forms;", "", "begin", "end."}, kPlain, 4, 6, 7),
        Wired("the resource line inside the uses clause",
              {"program P;", "uses", "  Forms,", "{$R *.RES}", "", "  Main;", "begin", "end."}, kPlain, 2, 6, 7),
        Wired("the resource line inside a region",
              {"program P;", "uses", "  Forms;", "{$IFDEF X}", "{$R *.RES}", "", "{$ENDIF}", "begin", "end."}, kPlain, 2, 7, 8),
        Wired("the resource line last", {"program P;", "uses", "  Forms;", "begin", "end.", "{$R *.RES}"}, kPlain, 2, 3, 4),
        Wired("the resource line right before the main begin", {"program P;", "uses", "  Forms;", "{$R *.RES}", "begin", "end."},
              kPlain, 2, 4, 5),
        Wired("a tab-only line after the resource line", {"program P;", "uses", "  Forms;", "{$R *.RES}", "\t ", "var X: Integer;",
                                                          "begin", "end."},
              kPlain, 2, 5, 7),
        Wired("no resource line", {"program P;", "uses", "  Forms;", "begin", "end."}, kPlain, 2, 3, 4),
        Wired("no resource line, a var section ahead of the main begin",
              {"program P;", "uses", "  Forms;", "var", "  X: Integer;", "begin", "end."}, kPlain, 2, 5, 6),
        Wired("the resource line inside a const section",
              {"program P;", "uses", "  Forms;", "const", "  A = 1;", "{$R *.RES}", "", "  B = 2;", "begin", "end."}, kPlain, 2, 8, 9),
        Wired("the resource line between a routine's header and its body",
              {"program P;", "uses", "  Forms;", "procedure A;", "{$R *.RES}", "", "var X: Integer;", "begin", "end;", "begin",
               "  A;", "end."},
              kPlain, 2, 9, 10),
        Wired("the resource line inside a record's declaration",
              {"program P;", "uses", "  Forms;", "type", "  TR = record", "{$R *.RES}", "", "    X: Integer;", "  end;", "begin",
               "end."},
              kPlain, 2, 9, 10),
        Wired("the resource line inside a class's declaration, a var section after it",
              {"program P;", "uses", "  Forms;", "type", "  TC = class(TObject)", "{$R *.RES}", "", "  var X: Integer;", "  end;",
               "begin", "end."},
              kPlain, 2, 9, 10),
        Wired("the resource line inside a routine's body, an inline var after it",
              {"program P;", "uses", "  Forms;", "procedure A;", "begin", "{$R *.RES}", "", "  var X := 1;", "end;", "begin",
               "end."},
              kPlain, 2, 9, 10),
        Wired("a forward routine, class and interface declarations and procedural types wait for no body",
              {"program P;", "uses", "  Forms;", "procedure A; forward;", "function B: Integer; stdcall; external 'b.dll';", "type",
               "  TC = class;", "  TD = class(TObject);", "  TM = class of TD;", "  TP = procedure(var X: Integer) of object;",
               "  TF = function: Integer;", "  IX = interface;", "{$R *.RES}", "", "procedure A;", "begin", "end;", "begin", "end."},
              kPlain, 2, 14, 18),
        Wired("declarations ahead of the resource line closed again",
              {"program P;", "uses", "  Forms;", "type", "  TR = packed record", "    case Integer of", "      0: (A: Integer);",
               "      1: (B: record C: Byte; end);", "  end;", "  TC = class(TObject)", "    class procedure Run; virtual;",
               "    class var Count: Integer;", "    procedure Go;", "  end;", "class procedure TC.Run;", "begin", "end;",
               "procedure TC.Go;", "  procedure Inner;", "  begin", "  end;", "begin", "  Inner;", "end;", "{$R *.RES}", "",
               "var", "  C: TC;", "begin", "end."},
              kPlain, 2, 26, 29),
        Wired("the first token past the resource line opens no declaration",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{ a comment }", "exports", "  A;", "begin", "end."}, kPlain, 2,
              5, 9),
        Wired("routine headers in every branch of a region wait for one body",
              {"program P;", "uses", "  Forms;", "{$IFDEF X}", "procedure A(I: Integer);", "{$ELSE}", "procedure A;", "{$ENDIF}",
               "begin", "end;", "{$R *.RES}", "", "const C = 1;", "begin", "end."},
              kPlain, 2, 12, 14),
        Wired("the resource line behind a directive that opens a region",
              {"program P;", "uses", "  Forms;", "{$R *.RES} {$IFDEF X}", "", "{$ENDIF}", "begin", "end."}, kPlain, 2, 6, 7),

        // The header and the lines only a run writes.
        Refused("the variables left behind without their header",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{*}VAR", "{*}  Fn : String;", "begin", "end."},
                "line 6 was inserted by Pelimar, but its header line \"(* Lines beginning with {*} ... *)\" is missing: delete every "
                "line that begins with {*}, then run again"),
        Refused("the check's first line left behind, indented, without its header",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  {*}  IF FileAge('x') > FileAge(ParamStr(0)) THEN", "end."},
                "line 7 was inserted by Pelimar, but its header line \"(* Lines beginning with {*} ... *)\" is missing: delete every "
                "line that begins with {*}, then run again"),
        Refused("the user's own {*} lines, and the header's text inside a string",
                {"program P;", "uses", "  Forms;", "const Note = '(* Lines beginning with {*} were inserted by Pelimar x *)';",
                 "{$R *.RES}", "", "{*} mine", "{*}VARIABLES", "begin", "end."},
                OWN_MARK(7)),
        Refused("the user's own indented {*} line in the main block",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  \t{*}Run;", "end."}, OWN_MARK(7)),
        Wired("{*} after code on its line is the user's and stays",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  Run; {*} note", "end."}, kPlain, 2, 5, 6),

        // Names the inserted lines declare or use.
        Refused("a global var named fn", {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var", "  S, fn: string;", "begin", "end."},
                DECLARES(7, "Fn")),
        Refused("a global routine named FileAge",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "function FILEAGE(const S: string): Integer;", "begin",
                 "  Result := 0;", "end;", "begin", "end."},
                DECLARES(6, "FileAge")),
        Refused("a type named TStartupInfo, the second of a section",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TX = Integer;", "  TStartupInfo = record", "  end;",
                 "begin", "end."},
                DECLARES(8, "TStartupInfo")),
        Refused("a const named DETACHED_PROCESS", {"program P;", "uses", "  Forms;", "const DETACHED_PROCESS = 8;", "{$R *.RES}", "",
                                                   "begin", "end."},
                DECLARES(4, "DETACHED_PROCESS")),
        Refused("an inline var named Application in the main block",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  if A then", "  begin", "    var X, Application := 1;",
                 "  end;", "end."},
                DECLARES(9, "Application")),
        Wired("the names as locals, fields, parameters, methods and in statements",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure A(Fn: string);", "var", "  TSI: Integer;", "begin",
               "  var TPI := SizeOf(TSI);", "end;", "type", "  TR = record Fn: Integer; function SizeOf: Integer; end;",
               "function TR.SizeOf: Integer;", "begin", "  Result := 0;", "end;", "var", "  X: Integer = SizeOf(Integer);", "begin",
               "  A(ParamStr(0));", "  Application.Run;", "end."},
              kPlain, 2, 5, 20),

        // Declarations read whole.
        Refused("a later entry of a list in a global var section",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var A: Integer; Fn, B: string;", "begin", "end."},
                DECLARES(6, "Fn")),
        Refused("a procedural-type variable ahead of Fn",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var", "  LogProc: procedure(const S: string);", "  Fn: string;",
                 "begin", "end."},
                DECLARES(8, "Fn")),
        Refused("a method-pointer type ahead of TStartupInfo",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TLog = function(X: Integer): Boolean of object;",
                 "  TStartupInfo = Integer;", "begin", "end."},
                DECLARES(8, "TStartupInfo")),
        Refused("an enumeration's last member",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TMode = (mNone,", "    Fn);", "begin", "end."},
                DECLARES(8, "Fn")),
        Refused("a member of a variable's own enumeration",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var Mode: (Idle, TSI = 2);", "begin", "end."}, DECLARES(6, "TSI")),
        Wired("a record field Fn inside a typed constant's value, and names inside a value's brackets",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TRec = record Fn, B: Integer; end;", "const",
               "  R: TRec = (Fn: 1; B: 2);", "  M: array[0..1] of TRec = ((Fn: 3; B: 4), (Fn: SizeOf(TSI); B: 0));",
               "  S: set of (sA, sB) = [sA];", "begin", "end."},
              kPlain, 2, 5, 12),
        Refused("a generic type with a constraint ahead of var Fn",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TCache<T: class, constructor> = class",
                 "    Item: T;", "  end;", "var", "  Fn: string;", "begin", "end."},
                DECLARES(11, "Fn")),
        Wired("declarations of every kind ahead of the main block, none of the names",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "type", "  TC = class;", "  TM = class of TC;",
               "  TC = class(TObject) end;", "  TP = procedure of object;", "  TA = array of const;", "  TI = type Integer;",
               "  [Weak] TE = (eA, eB);", "  TD = class", "    procedure TSI;", "  end;", "var", "  X: record A: Integer; end;",
               "  P: TP;", "begin", "end."},
              kPlain, 2, 5, 20),

        // The inserted variables are not someone else's.
        Refused("a unit's Fn assigned in the main block",
                {"program P;", "uses", "  Forms,", "  Globals;", "{$R *.RES}", "", "begin", "  Fn := ParamStr(1);", "end."},
                USES(8, "Fn")),
        Refused("a field of a with statement's record",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  with Settings do", "    TSI := 0;", "end."},
                USES(8, "TSI")),
        Refused("a routine after the variables' place",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure Go;", "begin", "  if TPI.hProcess = 0 then Exit;",
                 "end;", "begin", "  Go;", "end."},
                USES(8, "TPI")),
        Wired("members after a dot, a routine's own parameters and locals, inline ones too",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure A(const Fn: string);", "var", "  TSI: Integer;",
               "begin", "  TSI := Length(Fn);", "  var TPI := TSI;", "  Inc(TPI);", "end;", "begin", "  Settings.Fn := 'x';",
               "  Settings . TSI := 1;", "  A(Settings.TPI);", "end."},
              kPlain, 2, 5, 14),
        Wired("a routine ahead of the variables' place",
              {"program P;", "{$R *.RES}", "", "uses", "  Forms;", "procedure Go;", "begin", "  Fn := '';", "end;", "begin", "  Go;",
               "end."},
              kPlain, 4, 9, 10),

        // Programs the check would hold up.
        Refused("a console program naming Forms", {"program P;", "{$APPTYPE CONSOLE}", "uses", "  Forms;", "{$R *.RES}", "", "begin",
                                                   "end."},
                "{$APPTYPE CONSOLE}: a console program, which the check's message boxes would hold up"),
        Wired("a console only in a debug build",
              {"program P;", "{$IFDEF DEBUG}{$APPTYPE CONSOLE}{$ENDIF}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain,
              3, 6, 7),
        Refused("a GUI test runner", {"program P;", "uses", "  Forms,", "  TestFramework,", "  GUITestRunner;", "{$R *.RES}", "",
                                      "begin", "  GUITestRunner.RunRegisteredTests;", "end."},
                TEST_RUNNER("TestFramework")),
        Refused("a text test runner without Forms", {"program P;", "uses", "  TextTestRunner;", "begin", "end."},
                TEST_RUNNER("TextTestRunner")),
        Refused("a DUnit runner behind a console only some builds are",
                {"program P;", "{$IFNDEF TESTINSIGHT}", "{$APPTYPE CONSOLE}", "{$ENDIF}", "uses", "  Vcl.Forms,", "  DUnitTestRunner;",
                 "{$R *.RES}", "", "begin", "end."},
                TEST_RUNNER("DUnitTestRunner")),
        Refused("TestInsight in a region, a DUnitX logger", {"program P;", "uses", "  Vcl.Forms,", "  {$IFDEF TESTINSIGHT}",
                                                              "  TestInsight.DUnitX,", "  {$ELSE}", "  DUnitX.Loggers.GUI.VCL,",
                                                              "  {$ENDIF}", "  Main;", "{$R *.RES}", "", "begin", "end."},
                TEST_RUNNER("TestInsight.DUnitX")),
        Wired("units whose names only begin like a test runner's",
              {"program P;", "uses", "  Forms,", "  TestFrameworkHelpers,", "  DUnitXHelp;", "{$R *.RES}", "", "begin", "end."}, kPlain,
              2, 7, 8),
        Refused("deprecated symbols as errors where the check goes",
                {"program P;", "{$WARN SYMBOL_DEPRECATED ERROR}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                kDeprecatedError),
        Refused("deprecated symbols as errors in some builds",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$IFDEF STRICT}", "  {$warn symbol_deprecated error}",
                 "{$ENDIF}", "begin", "end."},
                "{$WARN SYMBOL_DEPRECATED ERROR} is set inside {$IFDEF} ... {$ENDIF} ahead of where the check goes: in some builds "
                "its FileAge(string), deprecated in later Delphi versions, would not compile"),
        Wired("deprecated symbols as errors, then warnings again, then errors past the check",
              {"program P;", "{$WARN SYMBOL_DEPRECATED ERROR}", "uses", "  Forms;", "{$WARN SYMBOL_DEPRECATED ON}", "{$R *.RES}", "",
               "begin", "{$WARN SYMBOL_DEPRECATED ERROR}", "end."},
              kPlain, 3, 7, 8),
        Wired("other warnings as errors", {"program P;", "{$WARN SYMBOL_PLATFORM ERROR}", "{$WARN UNIT_DEPRECATED ERROR}", "uses",
                                           "  Forms;", "{$R *.RES}", "", "begin", "end."},
              kPlain, 4, 7, 8),
        Refused("a screen saver's extension", {"program P;", "{$E scr}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                "{$E scr}: the program is written as \".scr\", and the check looks for \".exe\""),
        Refused("a screen saver's extension in the long form",
                {"program P;", "{$EXTENSION scr}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                "{$E scr}: the program is written as \".scr\", and the check looks for \".exe\""),
        Wired("an extension of exe, and a GUI program", {"program P;", "{$EXTENSION EXE}", "{$APPTYPE GUI}", "uses", "  Forms;",
                                                         "{$R *.RES}", "", "begin", "end."},
              kPlain, 4, 7, 8),
        Refused("short strings where the variables go", {"program P;", "{$H-}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                kShortString),
        Refused("short strings in a switch list", {"program P;", "{$A+,H-}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                kShortString),
        Wired("short strings switched on again ahead of the variables",
              {"program P;", "{$LONGSTRINGS OFF}", "uses", "  Forms;", "{$LONGSTRINGS ON}", "{$R *.RES}", "", "begin", "{$H-}",
               "end."},
              kPlain, 3, 7, 8),
        Refused("short strings in Delphi 7's switch block, behind A8",
                {"program P;", "{$A8,B-,C+,D+,E-,F-,G+,H-,I+,J-,K-,L+,M-,N+,O+,P+,Q-,R-,S-,T-,U-,V+,W-,X+,Y+,Z1}", "uses", "  Forms;",
                 "{$R *.RES}", "", "begin", "end."},
                kShortString),
        Refused("no extended syntax behind Z4 in a switch list",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$Z4, X-}", "begin", "end."},
                "{$X-} is in effect where the check goes: its calls need extended syntax"),
        Wired("Delphi 7's switch block as it ships",
              {"program P;", "{$A8,B-,C+,D+,E-,F-,G+,H+,I+,J-,K-,L+,M-,N+,O+,P+,Q-,R-,S-,T-,U-,V+,W-,X+,Y+,Z1}", "uses", "  Forms;",
               "{$R *.RES}", "", "begin", "end."},
              kPlain, 3, 6, 7),
        Refused("short strings in some builds",
                {"program P;", "{$IFDEF OLD} {$H-} {$ENDIF}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                "{$H-} is set inside {$IFDEF} ... {$ENDIF} ahead of where the variables go: in some builds Fn would be a short string"),
        Refused("no extended syntax where the check goes",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$EXTENDEDSYNTAX OFF}", "begin", "end."},
                "{$X-} is in effect where the check goes: its calls need extended syntax"),
        Refused("no extended syntax in some builds",
                {"program P;", "{$X-}", "uses", "  Forms;", "{$R *.RES}", "", "{$IFDEF NEW} {$X+} {$ENDIF}", "begin", "end."},
                "{$X-} is set inside {$IFDEF} ... {$ENDIF} ahead of where the check goes: in some builds its calls need extended syntax"),

        // Blocks counted on sources that are not tidy.
        Wired("end directly before end.", {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  if A then begin Run; end",
                                           "end."},
              kPlain, 2, 5, 6),
        Wired("branches of a region that each open a begin one end closes",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "{$IFDEF X}", "  if A then begin", "{$ELSE}",
               "  if B then begin", "{$ENDIF}", "    Run;", "  end;", "end."},
              kPlain, 2, 5, 6),
        Wired("an ELSEIF chain and a nested region, each branch opening a try",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "{$IF A}", "  try", "{$ELSEIF B}", "  try", "{$ELSE}",
               "  {$IFDEF C} try {$ELSE} try {$ENDIF}", "{$IFEND}", "    Run;", "  finally", "  end;", "end."},
              kPlain, 2, 5, 6),
        Wired("a trial build's begin and a full build's try, each closed by a region of its own",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  {$IFDEF TRIAL} if Licensed then begin {$ELSE} try {$ENDIF}",
               "    Application.Run;", "  {$IFDEF TRIAL} end; {$ELSE} finally Log; end; {$ENDIF}", "end."},
              kPlain, 2, 5, 6),
        Wired("a case in one branch and a begin in the other, closed alike after the region",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "{$IFDEF A}", "  case Mode of 0: begin", "{$ELSE}",
               "  if Ready then begin begin", "{$ENDIF}", "    Run;", "  end; end;", "end."},
              kPlain, 2, 5, 6),
        Refused("an asm in one branch and a begin in the other still count both",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "{$IFDEF X}", "  asm", "{$ELSE}", "  begin", "{$ENDIF}",
                 "  end;", "end."},
                "no \"begin\" pairs with the final \"end.\""),
        Refused("an end with no block open counts in its branch: the branches differ",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$IFDEF X} end; begin {$ELSE} begin {$ENDIF}", "  Run;", "end;",
                 "end."},
                "the main \"begin\" stands" IN_REGION),
        Refused("branches that open different blocks count as today",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "{$IFDEF X}", "  if A then begin", "{$ELSE}",
                 "  if B then begin", "  begin", "{$ENDIF}", "  end;", "end."},
                "the main \"begin\" stands" IN_REGION),
        Refused("a try closing the program, a routine ahead",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure A;", "begin", "end;", "", "try", "  A;", "end."},
                "no \"begin\" pairs with the final \"end.\""),
        Wired("words at the letter-range edges next to end",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  quizEnd := Zend + zEND;", "  if A then begin Run; @end;",
               "  if B then begin Run; `end;", "end."},
              kPlain, 2, 5, 6),
    };
    // Read once ahead of the loop, as the texts are the same for all rows.
    const Insertions insertions = FromGolden();
    // Rows do not depend on one another, so their order in the table is free.
    for (const Layout& layout : layouts) {
        std::string source;
        // The same line ends as in Expected. The comparison is by bytes, so a different line end
        // on either side would make each wired row fail.
        for (std::string_view line : layout.lines) (source += line) += "\r\n";
        // A new system for each row, so no file written for one row is there for the next.
        FakeSystem system;
        // The file is named Sales.dpr for each row, even where the source says "program P;". The
        // inserted texts come from the golden file of the Sales project, so the path must not vary
        // with the program's name.
        const std::string path = "C:\\Work\\Sales\\Sales.dpr";
        // The map holds a copy, and source keeps the original text to compare with after a
        // refusal.
        system.files[path] = source;
        // A fixed time in place of the clock's, so that the result of a run does not depend on
        // when the test runs and can be compared with fixed texts.
        system.timeStamp = "15.12.2026 10:30:00";
        // Reads and changes the project through system alone as far as this test can tell: the
        // outcome is taken from the returned result and from the text then found in system.files
        // under the same path.
        const StepResult result = ModifyProject(SalesFields(), false, system);
        // Compares the pointer with null and does not look at the text of a reason.
        if (layout.reason == kWired) {
            // If a row is refused by mistake, the reason given is printed beside its name, which
            // usually shows at once which rule was applied.
            EXPECT_TRUE(result) << layout.why << ": " << result.reason;
            // Checked even when the run was refused, so one mistake can give two failures.
            // Comparing the whole file shows an insertion in the wrong place as well as a change
            // to any of the user's lines.
            EXPECT_TRUE(SameBytes(Expected(layout, insertions), system.files[path])) << layout.why;
        } else {
            EXPECT_FALSE(result) << layout.why;
            // The full wording is compared, with its line numbers and unit names, so a row refused
            // under the wrong rule fails here although the refusal itself was expected.
            EXPECT_EQ(result.reason, layout.reason) << layout.why;
            // A refusal must come before anything is written. Half an insertion left in the file,
            // or line ends changed on the way, would show here.
            EXPECT_EQ(system.files[path], source) << layout.why;
        }
    }
}

// The project's own files a run reads beside the source: the interfaces of the units named with
// `in '…'` after the inserted units, and the files included at the program's level.
struct WithFiles {
    // Expected works on this part alone: the files beside the project can change whether it is
    // wired, but not what the inserted lines look like.
    Layout layout;
    // A name may include a subfolder, as in "Units\\FileOps.pas". The texts are std::string and
    // not views because some are built while the table is filled, such as the UTF-16 one, and need
    // an owner. A file the source names but this map lacks plays the part of one that cannot be
    // read.
    std::map<std::string, std::string> files;  // by name in the project's folder
};

const char* const kFileOpsRefused =
    "unit FileOps in 'FileOps.pas' is named after the inserted units and declares CopyFile, which the inserted lines use, so "
    "they would call it: \"procedure CopyFile(const Src, Dst: string; Overwrite: Boolean = False);\" on line 6 of FileOps.pas; "
    "rename it";
const char* const kFileOps =
    "unit FileOps;\r\n"
    "{ procedure CopyFile; in a comment }\r\n"
    "interface\r\n"
    "uses Classes;\r\n"
    "type TCopier = class procedure CopyFile; end;\r\n"
    "  procedure CopyFile(const Src, Dst: string; Overwrite: Boolean = False);\r\n"
    "implementation\r\n"
    "procedure CopyFile(const Src, Dst: string; Overwrite: Boolean); begin end;\r\n"
    "end.\r\n";
// A unit that must not lead to a refusal although it contains such names. The program's own
// inserted Fn takes precedence over the one in this interface, FileAge and TSI are only parameters
// there, and the function FileAge stands in the implementation, where the program cannot see it.
// One row uses this text for FileOps.pas too, so the unit's name inside it is not what matters.
const char* const kMain =
    "unit Main;\r\ninterface\r\nvar Fn: string; Count: Integer;\r\nprocedure Run(const FileAge: string = 'x'; var TSI: Integer);\r\nimplementation\r\n"
    "function FileAge(const S: string): Integer; begin Result := 0; end;\r\nprocedure Run(const FileAge: string; var TSI: Integer); begin end;\r\nend.\r\n";
// Shared by the rows that differ only in their files. Both units are named behind Forms and so
// behind the entry at 2; the variables go at 7 and the check at 8. Refused and Wired take the
// lines by value, so each row has its own copy of the vector while the views still point at these
// literals.
const std::vector<std::string_view> kWithUnits = {
    "program P;", "uses", "  Forms,", "  Main in 'Main.pas',", "  FileOps in 'FileOps.pas';", "{$R *.RES}", "", "begin", "end."};

// Encodes ASCII text as UTF-16, low byte first: "un" becomes FF FE 75 00 6E 00. Putting a zero
// behind each byte is right only for characters below 80 hex, which is all that kFileOps contains;
// other text would need a real conversion.
std::string Utf16Le(std::string_view text) {
    // The byte order mark, which tells a reader of the file its encoding. The text has no zero
    // byte, so building the string from a plain literal keeps both bytes.
    std::string bytes = "\xFF\xFE";
    // The zero is appended as a character. Written as the string "\0" it would add nothing, since
    // a C string ends at its first zero.
    for (char c : text) (bytes += c) += '\0';
    return bytes;
}

// Takes the same course as the test above, with further files placed beside the project before the
// run. It checks which of them are read and which of their declarations count, and that a file
// that is not found does not stop the run.
TEST(ProjectLayouts, TheProjectsUnitsAndIncludedFilesAreReadWhereFound) {
    // A unit matters only behind the entry: with FileOps ahead of Forms, the inserted Windows is
    // named later and its CopyFile wins, so that row is wired. An included file is read as part of
    // the program, in the state the program is in: vars.inc has no "var" of its own, yet its
    // "Name, TSI: string;" declares TSI, as the line that includes it stands in a var section.
    // Reasons then give two line numbers, one in the included file and one in the program, both
    // counted from 1.
    const WithFiles cases[] = {
        {Refused("a project unit after the entry declares CopyFile in its interface", kWithUnits, kFileOpsRefused),
         {{"FileOps.pas", kFileOps}, {"Main.pas", kMain}}},
        {Wired("a unit after the entry that declares no such name: Fn, a name the inserted lines declare, and FileAge in its "
               "implementation",
               kWithUnits, kPlain, 2, 7, 8),
         {{"FileOps.pas", kMain}, {"Main.pas", kMain}}},
        {Wired("the unit ahead of the entry", {"program P;", "uses", "  FileOps in 'FileOps.pas',", "  Forms;", "{$R *.RES}", "",
                                               "begin", "end."},
               kPlain, 3, 6, 7),
         {{"FileOps.pas", kFileOps}}},
        {Wired("a unit whose file cannot be read", kWithUnits, kPlain, 2, 7, 8), {{"Main.pas", kMain}}},
        {Refused("a unit in a folder, its name in another letter case",
                 {"program P;", "uses", "  Forms,", "  FileOps in 'Units\\FileOps.pas';", "{$R *.RES}", "", "begin", "end."},
                 "unit FileOps in 'Units\\FileOps.pas' is named after the inserted units and declares CopyFile, which the inserted "
                 "lines use, so they would call it: \"procedure CopyFile(const Src, Dst: string; Overwrite: Boolean = False);\" on "
                 "line 6 of Units\\FileOps.pas; rename it"),
         {{"Units\\FileOps.pas", kFileOps}}},
        {Refused("a UTF-16 unit", kWithUnits, kFileOpsRefused), {{"FileOps.pas", Utf16Le(kFileOps)}}},
        {Refused("a UTF-8 unit with its mark", kWithUnits, kFileOpsRefused), {{"FileOps.pas", "\xEF\xBB\xBF" + std::string(kFileOps)}}},
        {Refused("a unit's function and its directives", kWithUnits,
                 "unit FileOps in 'FileOps.pas' is named after the inserted units and declares FileAge, which the inserted lines use, "
                 "so they would call it: \"function FileAge(const Name: string): Integer; overload; deprecated;\" on line 4 of "
                 "FileOps.pas; rename it"),
         {{"FileOps.pas", "unit FileOps platform;\r\ninterface\r\nconst Size = 1;\r\n"
                          "function FileAge(const Name: string): Integer; overload; deprecated;\r\nimplementation\r\nend.\r\n"}}},

        {Refused("an included file declares Fn",
                 {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{$I Globals.inc}", "begin", "end."},
                 "line 2 of Globals.inc, included on line 6, declares Fn, a name the inserted lines declare or use: rename it"),
         {{"Globals.inc", "var\r\n  Fn: string;\r\n"}}},
        {Refused("an included file goes on with a var section",
                 {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "var", "  Count: Integer;", "  {$INCLUDE 'vars.inc'}", "begin",
                  "end."},
                 "line 1 of vars.inc, included on line 8, declares TSI, a name the inserted lines declare or use: rename it"),
         {{"vars.inc", "  Name, TSI: string;\r\n"}}},
        {Wired("a library's directive file not found", {"program P;", "{$I jedi.inc}", "uses", "  Forms;", "{$R *.RES}", "",
                                                        "begin", "end."},
               kPlain, 3, 6, 7),
         {}},
        {Wired("an included file inside the main block is not read",
               {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  {$I code.inc}", "end."}, kPlain, 2, 5, 6),
         {{"code.inc", "var Fn := 1;\r\n"}}},
    };
    const Insertions insertions = FromGolden();
    // The expected reasons name the file as the source does, relative to the project's folder, so
    // the same rows would hold for a project kept elsewhere.
    for (const WithFiles& with : cases) {
        const Layout& layout = with.layout;
        std::string source;
        for (std::string_view line : layout.lines) (source += line) += "\r\n";
        // New for each row here as well. A FileOps.pas left over from an earlier row would turn
        // the row for a unit that cannot be read into a refusal.
        FakeSystem system;
        const std::string path = "C:\\Work\\Sales\\Sales.dpr";
        system.files[path] = source;
        // The folder must be that of the project's path above, because the names after "in" and in
        // {$I} are relative to it. The files have to be in place before the run, and rows with an
        // empty map add none.
        for (const auto& [name, text] : with.files) system.files["C:\\Work\\Sales\\" + name] = text;
        system.timeStamp = "15.12.2026 10:30:00";
        const StepResult result = ModifyProject(SalesFields(), false, system);
        if (layout.reason == kWired) {
            EXPECT_TRUE(result) << layout.why << ": " << result.reason;
            // Only the project's own text is compared here; the files beside it are input, and
            // this test does not look at them again.
            EXPECT_TRUE(SameBytes(Expected(layout, insertions), system.files[path])) << layout.why;
        } else {
            EXPECT_FALSE(result) << layout.why;
            EXPECT_EQ(result.reason, layout.reason) << layout.why;
            // The fault reported lies in another file in these rows, yet the project must be left
            // as it was, without a header or an entry written before that file was read.
            EXPECT_EQ(system.files[path], source) << layout.why;
        }
    }
}

}  // namespace
}  // namespace pelimar
