// Project layouts as developers write them: each is either wired, with the line each insertion
// lands ahead of, or refused with its reason and the file left byte for byte as it was.

#include <gtest/gtest.h>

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

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr const char* kWired = nullptr;
const char* const kPlain = "{*} Windows,SysUtils,";
const char* const kScoped = "{*} Winapi.Windows,System.SysUtils,";
const char* const kConsole = "no Forms in the uses clause: a console or test-runner program, not a VCL application";
const char* const kNoBeginLine = "no main \"begin\" alone on its line";
#define IN_REGION " inside {$IFDEF} ... {$ENDIF}: only some builds would be wired"

struct Layout {
    const char* why;
    std::vector<std::string_view> lines;
    const char* reason;          // kWired, or why the source is refused
    const char* entry = nullptr;  // wired: the uses entry, nullptr for none
    std::size_t entryBefore = kNone;
    std::size_t variablesBefore = kNone;
    std::size_t checkBefore = kNone;
};

Layout Wired(const char* why, std::vector<std::string_view> lines, const char* entry, std::size_t entryBefore,
             std::size_t variablesBefore, std::size_t checkBefore) {
    return {why, std::move(lines), kWired, entry, entryBefore, variablesBefore, checkBefore};
}
Layout Refused(const char* why, std::vector<std::string_view> lines, const char* reason) {
    return {why, std::move(lines), reason};
}

// The insertions' texts, as the usual project's golden file has them.
struct Insertions {
    std::string header, variables, check;
};
Insertions FromGolden() {
    const std::string golden = ReadGolden("usual/Sales.expected.dpr");
    const auto between = [&](std::string_view from, std::string_view to) {
        const std::size_t at = golden.find(from);
        return golden.substr(at, golden.find(to, at) - at);
    };
    return {between("(* Lines", "program"), between("{*}VAR", "begin\r\n"), between("{*}  IF FileAge", "  Application.Initialize")};
}

std::string Expected(const Layout& layout, const Insertions& insertions) {
    std::string text = insertions.header;
    for (std::size_t i = 0; i <= layout.lines.size(); ++i) {
        if (i == layout.entryBefore && layout.entry != nullptr) (text += layout.entry) += "\r\n";
        if (i == layout.variablesBefore) text += insertions.variables;
        if (i == layout.checkBefore) text += insertions.check;
        if (i < layout.lines.size()) (text += layout.lines[i]) += "\r\n";
    }
    return text;
}

TEST(ProjectLayouts, EachIsWiredWhereEveryBuildReadsItOrRefusedWithItsReason) {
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
                "Vcl.SvcMgr in the uses clause: a service application, not a VCL one"),
        Wired("SvcMgr before Forms: the VCL's Application",
              {"program S;", "uses", "  SvcMgr,", "  Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 3, 6, 7),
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
        Refused("a comment on the uses line", {"program P;", "uses // units", "  Forms;", "{$R *.RES}", "", "begin", "end."},
                "no line \"uses\""),
        Wired("a uses line inside a comment ahead of the clause",
              {"program P;", "{", "uses", "}", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 5, 8, 9),
        Refused("the only resource line inside a comment",
                {"program P;", "uses", "  Forms;", "(*", "{$R *.RES}", "*)", "", "begin", "end."}, "no line \"{$R *.RES}\""),
        Refused("the main begin's line leaves a comment open",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin { note", "}", "end."}, kNoBeginLine),
        Refused("the main begin's line begins inside a comment",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "{ note", "} begin", "end."}, kNoBeginLine),

        // Where the uses entry goes.
        Wired("units ahead of Forms keep initialising first",
              {"program P;", "uses", "  FastMM4,", "  madExcept,", "  Forms,", "  Main;", "{$R *.RES}", "", "begin", "end."}, kPlain, 4,
              8, 9),
        Wired("Forms behind a comment on its line", {"program P;", "uses", "  ShareMem,", "  { VCL } Forms;", "{$R *.RES}", "", "begin",
                                                     "end."},
              kPlain, 3, 6, 7),
        Wired("Forms sharing its line with a unit ahead of it",
              {"program P;", "uses", "  FastMM4, Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 2, 5, 6),
        Wired("Forms behind the comma that opens its line",
              {"program P;", "uses", "  FastMM4", "  , Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 2, 6, 7),
        Wired("Forms on a line that begins inside a comment",
              {"program P;", "uses", "  FastMM4, { memory", "  } Forms;", "{$R *.RES}", "", "begin", "end."}, kPlain, 2, 6, 7),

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
        Refused("no resource line", {"program P;", "uses", "  Forms;", "begin", "end."}, "no line \"{$R *.RES}\""),

        // Blocks counted on sources that are not tidy.
        Wired("end directly before end.", {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  if A then begin Run; end",
                                           "end."},
              kPlain, 2, 5, 6),
        Refused("a try closing the program, a routine ahead",
                {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "procedure A;", "begin", "end;", "", "try", "  A;", "end."},
                "no \"begin\" pairs with the final \"end.\""),
        Wired("words at the letter-range edges next to end",
              {"program P;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "  quizEnd := Zend + zEND;", "  if A then begin Run; @end;",
               "  if B then begin Run; `end;", "end."},
              kPlain, 2, 5, 6),
    };
    const Insertions insertions = FromGolden();
    for (const Layout& layout : layouts) {
        std::string source;
        for (std::string_view line : layout.lines) (source += line) += "\r\n";
        FakeSystem system;
        const std::string path = "C:\\Work\\Sales\\Sales.dpr";
        system.files[path] = source;
        system.timeStamp = "15.12.2026 10:30:00";
        const StepResult result = ModifyProject(SalesFields(), false, system);
        if (layout.reason == kWired) {
            EXPECT_TRUE(result) << layout.why << ": " << result.reason;
            EXPECT_TRUE(SameBytes(Expected(layout, insertions), system.files[path])) << layout.why;
        } else {
            EXPECT_FALSE(result) << layout.why;
            EXPECT_EQ(result.reason, layout.reason) << layout.why;
            EXPECT_EQ(system.files[path], source) << layout.why;
        }
    }
}

}  // namespace
}  // namespace pelimar
