#pragma once
// What the project rewriter reads from a program source as Pascal: what kind of source it is,
// its uses clause, where its main block opens and closes, and what holds where each line begins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pascal_tokens.h"

namespace pelimar {

// By the source's first word.
enum class SourceKind { Program, Library, Package, Unit };

struct UnitName {
    std::string name;    // lower case, dotted parts joined by "." ("vcl.forms")
    std::size_t line;    // where the name starts
    std::uint32_t depth;  // conditional regions around it
    bool firstOnLine;    // no token stands ahead of it on its line
    bool startsLine = false;  // nothing but blanks and tabs stands ahead of it on its line
    std::string_view file;    // the file after `in`, without its quotes: a view into its line
    bool operator==(const UnitName&) const = default;
};

struct UsesClause {
    bool found = false;  // the source holds the word uses
    std::size_t line = 0;  // the first `uses` word, which opens the program's clause
    std::uint32_t depth = 0;
    bool closed = false;     // a `;` ends the clause...
    std::size_t endLine = 0;  // ...on this line
    std::vector<UnitName> units;  // each entry's unit, in order; an entry that names no unit is left out
    bool include = false;     // an {$I …} or {$INCLUDE …} stands inside it
    bool operator==(const UsesClause&) const = default;
};

struct MainBlock {
    enum class Found {
        Begin,             // the main block opens at `beginLine` and ends at `endLine`
        NoFinalEnd,        // no `end` followed by `.`
        FinalEndInRegion,  // every `end` followed by `.` lies inside a conditional region
        NoBegin,           // the final end pairs with no begin
    };
    Found found = Found::NoFinalEnd;
    std::size_t beginLine = 0;
    std::uint32_t beginDepth = 0;
    std::size_t endLine = 0;
    bool operator==(const MainBlock&) const = default;
};

// The first line that holds a resource directive for the project's own resources, `{$R *.RES}`
// or `{$RESOURCE *.RES}` (any letter case, blanks inside), and nothing else but blanks and
// comments that close on it, beginning and ending outside every comment and string.
struct ResourceLine {
    bool found = false;
    std::size_t line = 0;
    // A global declaration section may begin there: no block, routine waiting for its body, or
    // record, class, object or interface declaration is open around it.
    bool atGlobalLevel = false;
    bool operator==(const ResourceLine&) const = default;
};

// The names the rewriter's inserted lines declare or use. The reading notes where the program
// declares one of them itself, in any letter case: at its own level (a global var, const, type
// or routine) or inline (var or const) in its main block.
// The default check uses the first kDefaultCheckNames; the safe check uses the others too, its
// own beginning with "Pelimar".
inline constexpr std::size_t kDefaultCheckNames = 15;
inline constexpr std::array<std::string_view, 39> kInsertedNames = {
    "Fn", "TSI", "TPI", "FileAge", "ParamStr", "ExtractFilePath", "CopyFile", "FillChar", "SizeOf", "CreateProcess",
    "MessageBeep", "Application", "TStartupInfo", "TProcessInformation", "DETACHED_PROCESS",
    "PelimarCheck", "PelimarLookAtShare", "PelimarOpens", "PelimarGrants", "PelimarFindFirstFileW", "PelimarFindClose",
    "PelimarFileTimeToLocalFileTime", "PelimarFileTimeToDosDateTime", "PelimarCreateThread", "PelimarWaitForSingleObject",
    "PelimarCloseHandle", "PelimarGetCurrentProcess", "PelimarGetCurrentProcessId", "PelimarCreateFileW",
    "PelimarDuplicateHandle", "PelimarGetCommandLineW", "PelimarCreateProcessW", "PelimarOpenProcessToken",
    "PelimarGetTokenInformation", "PelimarDuplicateToken", "PelimarGetFileSecurityW", "PelimarAccessCheck", "IntToStr", "Inc"};

struct DeclaredName {
    std::string_view name;  // as kInsertedNames spells it
    std::size_t line;
    bool operator==(const DeclaredName&) const = default;
};

// Whether the inserted lines declare a name of kInsertedNames themselves (the variables and the
// safe check's own names, which begin with "Pelimar"), rather than use a unit's.
bool DeclaredByInsertion(std::string_view name);

// The declaration section a text at the program's own level goes on with.
enum class DeclarationSection : unsigned char { None, Var, Const, Type };

// An {$I name} or {$INCLUDE name} at the program's own level, outside every block and type.
struct GlobalInclude {
    std::string_view file;  // as written, without quotes: a view into its line
    std::size_t line;
    // The section whose declarations the included text goes on with: None where the directive
    // stands inside a declaration rather than between two.
    DeclarationSection section = DeclarationSection::None;
    bool operator==(const GlobalInclude&) const = default;
};

struct ProgramReading {
    SourceKind kind = SourceKind::Program;
    UsesClause uses;
    MainBlock main;
    // What holds where each line begins, and past the last one.
    LineStarts lineStarts;
    ResourceLine resources;
    // The directives the reading noted, in order, the text after the final end included.
    std::vector<DirectiveNote> directives;
    // Where the program declares a name of kInsertedNames itself, in order.
    std::vector<DeclaredName> declared;
    // Where statements use, as a bare identifier (not after a `.`), a name the inserted lines
    // declare (DeclaredByInsertion) that the routine around them does not declare, in order.
    std::vector<DeclaredName> used;
    // The {$I} files named at the program's own level, in order.
    std::vector<GlobalInclude> includes;

    // Whether line `i` begins and ends outside any comment or multi-line string.
    bool StandsAlone(std::size_t i) const { return !lineStarts.At(i).open && !lineStarts.At(i + 1).open; }
    bool operator==(const ProgramReading&) const = default;
};

// The program ends at the first `end` followed by `.` outside any conditional region; its main
// block opens at the `begin` that pairs with that end: each `end` closes the innermost block that
// `begin`, `case`, `try` or `asm` opened and no `end` closed yet (an `end` with none open closes
// nothing). Routines ahead of the main block and text after the
// end never take part. The uses clause is the one the first word `uses` opens, up to its `;`.
ProgramReading ReadProgram(const std::vector<std::string_view>& lines);

// The names of kInsertedNames an included text declares at the program's own level, read as the
// program is, going on with `section`.
std::vector<DeclaredName> ReadIncludedDeclarations(const std::vector<std::string_view>& lines, DeclarationSection section);

// The names of kInsertedNames a unit's interface section declares, from `interface` after the
// unit's heading up to `implementation`: none when the text is no unit.
std::vector<DeclaredName> ReadUnitInterface(const std::vector<std::string_view>& lines);

}  // namespace pelimar
