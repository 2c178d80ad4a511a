/*
 * Checks what ReadProgram learns from a project source in one reading: its uses clause, its
 * resource line, the names it declares, its kind, and the state in which each line begins. Sources
 * are split into lines first and line numbers count from zero. Units are compared in a compact
 * text form, so one string shows a unit's name, line, conditional depth and place on its line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "pascal_program.h"
#include "project_rewriter.h"

namespace pelimar {
namespace {

// Each unit as "name@line/depth", with "^" when it opens its line.
std::vector<std::string> UnitsOf(const UsesClause& clause) {
    // Names arrive in lower case with blanks and comments around their dots removed: "WINAPI . {x}
    // Windows" gives "winapi.windows". A directive before a name does not stop it from opening its
    // line, but the uses word does.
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
        // Without a clause there is no line, end or unit list to compare.
        if (!c.found) continue;
        EXPECT_EQ(program.uses.line, c.line) << c.why;
        // 99 is larger than any line number in these sources, so it can mark a clause that has no
        // semicolon.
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
    // TPI is missing because it is local to SizeOf, while TSI counts although it is declared in a
    // nested block of the main program. Fn is expected in this spelling though the source writes
    // FN.
    EXPECT_EQ(program.declared, (std::vector<DeclaredName>{{"Fn", 9}, {"SizeOf", 10}, {"TSI", 15}}));
}

TEST(PascalProgram, KnowsWhereEachLineBeginsAndTheKindOfSource) {
    const std::vector<std::string_view> lines = {"Library L; { a", "b } (* c", "*) {$IFDEF X} S := '''", "  x", "  '''; {$ENDIF}",
                                                 "end."};
    const ProgramReading program = ReadProgram(lines);
    EXPECT_EQ(program.kind, SourceKind::Library);
    std::vector<std::string> starts;
    // Runs one past the last line, so the state in which the source ends is checked too.
    for (std::size_t line = 0; line <= lines.size(); ++line) {
        const LineStart start = program.lineStarts.At(line);
        starts.push_back(std::to_string(start.open) + "/" + std::to_string(start.depth));
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"0/0", "1/0", "1/0", "1/1", "1/1", "0/0", "0/0"}));
    EXPECT_FALSE(program.StandsAlone(0));
    EXPECT_TRUE(program.StandsAlone(5));
}

}  // namespace
}  // namespace pelimar
