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

    // Whether line `i` begins and ends outside any comment or multi-line string.
    bool StandsAlone(std::size_t i) const { return !lineStarts.At(i).open && !lineStarts.At(i + 1).open; }
    bool operator==(const ProgramReading&) const = default;
};

// The program ends at the first `end` followed by `.` outside any conditional region; its main
// block opens at the `begin` that pairs with that end: each `end` closes the innermost block that
// `begin`, `case`, `try` or `asm` opened and no `end` closed yet (an `end` with none open closes
// nothing). Routines ahead of the main block and text after the
// end never take part. The uses clause is the one the first word `uses` opens, up to its `;`.
// A large source is read in two stretches at once (where the build has threads), with the same
// result; the Windows builds read it in one (PELIMAR_ONE_STRETCH).
ProgramReading ReadProgram(const std::vector<std::string_view>& lines);
#if !defined(PELIMAR_ONE_STRETCH)
// The same, read in two stretches split at line `split` (in one where that cannot give the same
// result, or `split` leaves a stretch empty): for testing that it is the same.
ProgramReading ReadProgramSplitAt(const std::vector<std::string_view>& lines, std::size_t split);
#endif

}  // namespace pelimar
