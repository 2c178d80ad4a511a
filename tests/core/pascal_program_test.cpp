#include <gtest/gtest.h>

#include <sstream>

#include "pascal_program.h"
#include "project_rewriter.h"

namespace pelimar {
namespace {

// Each unit as "name@line/depth", with "^" when it opens its line.
std::vector<std::string> UnitsOf(const UsesClause& clause) {
    std::vector<std::string> units;
    for (const UnitName& unit : clause.units) {
        std::ostringstream text;
        text << unit.name << '@' << unit.line << '/' << unit.depth << (unit.firstOnLine ? "^" : "");
        units.push_back(text.str());
    }
    return units;
}

TEST(PascalProgram, ReadsTheUsesClauseTheFirstUsesWordOpens) {
    const struct {
        const char* why;
        std::string_view source;
        bool found;
        std::size_t line;     // of the uses word
        std::size_t endLine;  // of its `;`; 99: none
        std::vector<std::string> units;
    } cases[] = {
        {"usual", "program P;\nuses\n  Forms,\n  Main in 'Main.pas' {MainForm};\n", true, 1, 3, {"forms@2/0^", "main@3/0^"}},
        {"a first uses line inside a comment", "{\nuses Windows;\n}\nuses\n  Forms;\n", true, 3, 4, {"forms@4/0^"}},
        {"a uses line inside a // comment", "// uses Windows;\nuses Forms;", true, 1, 1, {"forms@1/0"}},
        {"dotted names in any case, comments inside", "uses WINAPI . {x} Windows, System.SysUtils\n, Vcl.Forms;", true, 0, 1,
         {"winapi.windows@0/0", "system.sysutils@0/0", "vcl.forms@1/0"}},
        {"a name broken off after its dot names nothing", "uses A., B;", true, 0, 0, {"b@0/0"}},
        {"the depth of each name", "uses\n{$IFDEF X} A, {$IFDEF Y} B, {$ENDIF} C, {$ENDIF} D;", true, 0, 1,
         {"a@1/1^", "b@1/2", "c@1/1", "d@1/0"}},
        {"a clause without its ; ends at the main begin", "uses\n  Forms\nbegin\nend.", true, 0, 99, {"forms@1/0^"}},
        {"only the first clause", "uses A;\nuses B;", true, 0, 0, {"a@0/0"}},
        {"no uses word, only in strings", "program P; const S = 'uses A;';", false, 0, 99, {}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string_view> lines = SplitLines(c.source);
        const ProgramReading program = ReadProgram(lines);
        EXPECT_EQ(program.uses.found, c.found) << c.why;
        if (!c.found) continue;
        EXPECT_EQ(program.uses.line, c.line) << c.why;
        EXPECT_EQ(program.uses.closed, c.endLine != 99) << c.why;
        if (program.uses.closed) {
            EXPECT_EQ(program.uses.endLine, c.endLine) << c.why;
        }
        EXPECT_EQ(UnitsOf(program.uses), c.units) << c.why;
    }
}

TEST(PascalProgram, NotesTheResourceLineAndTheNamesTheProgramDeclares) {
    const std::string_view source =
        "program P;\nuses\n  Forms;\ntype\n  TR = record\n{$R *.res}\n  end;\n{$R *.RES}\nvar\n  FN: Integer;\n"
        "procedure SizeOf;\nbegin\n  var TPI := 1;\nend;\nbegin\n  begin var TSI, X: Integer; end;\nend.\n";
    const std::vector<std::string_view> lines = SplitLines(source);
    const ProgramReading program = ReadProgram(lines);
    EXPECT_EQ(program.resources, (ResourceLine{true, 5, false}));
    EXPECT_EQ(program.declared, (std::vector<DeclaredName>{{"Fn", 9}, {"SizeOf", 10}, {"TSI", 15}}));
}

TEST(PascalProgram, KnowsWhereEachLineBeginsAndTheKindOfSource) {
    const std::vector<std::string_view> lines = {"Library L; { a", "b } (* c", "*) {$IFDEF X} S := '''", "  x", "  '''; {$ENDIF}",
                                                 "end."};
    const ProgramReading program = ReadProgram(lines);
    EXPECT_EQ(program.kind, SourceKind::Library);
    std::vector<std::string> starts;
    for (std::size_t line = 0; line <= lines.size(); ++line) {
        const LineStart start = program.lineStarts.At(line);
        starts.push_back(std::to_string(start.open) + "/" + std::to_string(start.depth));
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"0/0", "1/0", "1/0", "1/1", "1/1", "0/0", "0/0"}));
    EXPECT_FALSE(program.StandsAlone(0));
    EXPECT_TRUE(program.StandsAlone(5));
}


#if !defined(PELIMAR_ONE_STRETCH)
// A large source is read in two stretches at once; split anywhere, the reading is the one of a
// single stretch. The sources hold what a split can fall into: comments, multi-line strings and
// regions over lines, a uses clause over lines, an end whose "." stands on a later line, the
// first word or the uses word in the second stretch, the final end in the first.
TEST(PascalProgram, ReadInTwoStretchesSplitAnywhereItIsTheSameReading) {
    const std::string_view sources[] = {
        "program P;\r\n\r\nuses\r\n  Forms,\r\n  Main in 'Main.pas' {MainForm};\r\n\r\n{$R *.RES}\r\n\r\n"
        "procedure A;\r\nbegin\r\n  Run;\r\nend;\r\n\r\nbegin\r\n  A;\r\n  Application.Run;\r\nend.\r\n",
        "program P;\nuses\n  FastMM4,\n  {$IFDEF DEBUG}\n  Log,\n  {$ENDIF}\n  Forms;\n{ a comment\nover lines }\n"
        "procedure A; begin if X then begin Run; end\nend;\nfunction B: string; begin Result := '''\n  end.\n  '''; end;\n"
        "(* begin\n*)\nbegin\n  try\n    A;\n  finally\n    B;\n  end;\nend\n.\ntrailing begin end.\n",
        "{ only a comment\nfor some lines\n}\nlibrary L;\nuses\n  A;\nbegin\nend.\n",
        "{ only a comment\nfor some lines\n}\nlibrary L;\nbegin\nend.\n",
        "// a comment\n// and another\nprogram P;\nprocedure A;\nbegin\nend;\n{$IFDEF X}\nbegin\nend.\n{$ENDIF}\n"
        "uses Forms;\nbegin\ncase X of 1: ; end;\nasm\nend;\nend.\n",
        "program P;\nbegin\nend.\nuses Forms;\nbegin end.\n",
        "program P;\nbegin\nend.\nbegin\nend.\n",
        "program P;\nuses\n  Forms\nbegin\n  Run\nend\n{x}\n.\n",
        // Declarations, routines waiting for their bodies, region branches, names the check uses.
        "program P;\nuses\n  Forms;\nconst\n  Fn = 1;\n{$R *.RES}\n\nprocedure A; forward;\nprocedure B;\nvar X: Integer;\n"
        "  procedure C; begin end;\nbegin\nend;\ntype\n  TR = record\n    case Integer of\n    0: (A: Integer);\n  end;\n"
        "  TC = class(TObject)\n    class procedure Run;\n  end;\n  TD = class;\n  TP = procedure(var X: Integer) of object;\n"
        "procedure A;\nbegin\nend;\nvar\n  S,\n  TSI: Integer;\nfunction FileAge: Integer;\nbegin\nend;\nbegin\n"
        "{$IFDEF X}\n  if A then begin\n{$ELSE}\n  if B then begin\n{$ENDIF}\n  var Application := 1;\n  end;\n"
        "  Application.Run;\nend.\n",
        "program P;\n{$H-}\nuses\n  Forms;\nprocedure A;\n{$R *.RES}\n\nbegin\nend;\nbegin\n  var Fn: string;\n"
        "  {$IF A} try {$ELSEIF B} try {$ELSE} begin {$IFEND}\n  end;\nend.\n",
        "program P;\nuses\n  Forms;\n{$R *.RES}\nbegin\nend.\nvar\n  Fn: Integer;\nprocedure SizeOf;\nbegin\n  var TSI := 1;\nend;\nbegin\nend.\n",
        "program P;\nuses\n  Forms;\n{$R *.RES}\n\nprocedure A;\nbegin\nend;\nprocedure B;\nbegin\nend;\nprocedure\n"
        "  SizeOf;\nbegin\nend;\nbegin\n  Application.Run;\n  Application.Run;\nend.\n",
        // The section goes on past the ends of the declarations open at the split.
        "program P;\nuses\n  Forms;\n{$R *.RES}\n\ntype\n  TR = record\n    case Integer of\n    0: (A: Integer);\n  end;\n"
        "  TPI = Integer;\n  TC = class\n    X: record\n      Y: Integer;\n    end;\n  end;\n  Fn = Integer;\nbegin\nend.\n",
        "program P;\nuses\n  Forms;\n{$R *.RES}\n\ntype\n  TR = record\n    case Integer of\n    0: (A: Integer);\n  end;\n"
        "  TPI = Integer;\nend.\n",
    };
    for (const std::string_view source : sources) {
        const std::vector<std::string_view> lines = SplitLines(source);
        const ProgramReading whole = ReadProgramSplitAt(lines, 0);
        for (std::size_t split = 1; split < lines.size(); ++split)
            EXPECT_TRUE(ReadProgramSplitAt(lines, split) == whole) << "split at line " << split << " of:\n" << source;
    }
}
#endif

}  // namespace
}  // namespace pelimar
