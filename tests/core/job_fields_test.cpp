/*
 * Checks how a job's fields are derived from what the user enters: the project path split into
 * folder, file and program name, the characters allowed in the update program's name, and the
 * tidying of folders and quoted paths. The path style is passed in by the caller, so Windows and
 * POSIX rules are both tested on any machine.
 */
#include <gtest/gtest.h>

#include "job_fields.h"

namespace pelimar {
namespace {

struct ProjectCase {
    const char* path;
    const char* dir;
    const char* file;
    const char* exe;
};

TEST(ProjectDerivation, SplitsPathAndCutsAtFirstDprIgnoringCase) {
    const ProjectCase cases[] = {
        {"C:\\Work\\Sales\\Sales.dpr", "C:\\Work\\Sales\\", "Sales.dpr", "Sales.exe"},
        {"C:\\Work\\SALES.DPR", "C:\\Work\\", "SALES.DPR", "SALES.exe"},
        {"C:\\Work\\notes.txt", "C:\\Work\\", "notes.txt", ".exe"},
        {"C:\\Work\\Sales.dpr.dpr", "C:\\Work\\", "Sales.dpr.dpr", "Sales.exe"},
        {"C:Sales.dpr", "C:", "Sales.dpr", "Sales.exe"},
        {"Sales.dpr", "", "Sales.dpr", "Sales.exe"},
        {"\\\\srv\\share\\My App.Dpr", "\\\\srv\\share\\", "My App.Dpr", "My App.exe"},
        {"C:\\Work\\", "C:\\Work\\", "", ".exe"},
    };
    for (const ProjectCase& c : cases) {
        JobFields fields;
        // The first member lists the characters a path may be split after, the second is the
        // separator itself. With the colon listed, "C:Sales.dpr" splits into "C:" and "Sales.dpr".
        DeriveProject(fields, c.path, {"\\:", '\\'});
        EXPECT_EQ(fields.ProjectDir, c.dir) << c.path;
        EXPECT_EQ(fields.ProjectFile, c.file) << c.path;
        EXPECT_EQ(fields.ExeName, c.exe) << c.path;
    }
}

TEST(ProjectDerivation, PosixStyleSplitsOnSlashOnly) {
    JobFields fields;
    // Only the slash splits here, so the colon in "sales:v2" stays an ordinary character of the
    // folder's name.
    DeriveProject(fields, "/home/dev/sales:v2/Sales.dpr", {"/", '/'});
    EXPECT_EQ(fields.ProjectDir, "/home/dev/sales:v2/");
    EXPECT_EQ(fields.ProjectFile, "Sales.dpr");
}

TEST(UpdateKeyFilter, AcceptsExactlyTheListedCharacters) {
    const std::string accepted =
        std::string("\b !#$&',-;=@^_`~") + "0123456789" + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + "abcdefghijklmnopqrstuvwxyz";
    // Goes through all 256 byte values, so a character accepted by mistake fails as surely as one
    // wrongly refused.
    for (int code = 0; code < 256; ++code) {
        const bool expected = accepted.find(static_cast<char>(code)) != std::string::npos && code != 0;
        EXPECT_EQ(IsAcceptedUpdateKey(static_cast<unsigned char>(code)), expected) << "code " << code;
    }
}

TEST(UpdateKeyFilter, FirstRefusedCharacterOfAWholeName) {
    EXPECT_EQ(FirstRefusedUpdateChar("Update"), std::string::npos);
    EXPECT_EQ(FirstRefusedUpdateChar("O'Brien ~1"), std::string::npos);
    EXPECT_EQ(FirstRefusedUpdateChar("Up.date"), 2u);
    EXPECT_EQ(FirstRefusedUpdateChar("a\\b"), 1u);
    // Backspace passes the key filter, as a key pressed while typing, but is refused inside a
    // finished name.
    EXPECT_EQ(FirstRefusedUpdateChar("ab\b"), 2u);
    EXPECT_EQ(FirstRefusedUpdateChar("\xe9t\xe9"), 0u);
}

TEST(Normalisation, TrailingSeparatorAddedOnce) {
    std::string dir = "C:\\Work";
    EnsureTrailing(dir, '\\');
    EnsureTrailing(dir, '\\');
    EXPECT_EQ(dir, "C:\\Work\\");
    std::string empty;
    EnsureTrailing(empty, '\\');
    EXPECT_EQ(empty, "\\");
}

TEST(Normalisation, SurroundingQuotesOfABrowseBoxAreDropped) {
    EXPECT_EQ(WithoutSurroundingQuotes("\"C:\\My Work\\Sales.dpr\""), "C:\\My Work\\Sales.dpr");
    EXPECT_EQ(WithoutSurroundingQuotes("C:\\Work\\Sales.dpr"), "C:\\Work\\Sales.dpr");
    // A lone quote cannot be both the opening and the closing one, so it is kept.
    EXPECT_EQ(WithoutSurroundingQuotes("\""), "\"");
    EXPECT_EQ(WithoutSurroundingQuotes("\"\""), "");
}

}  // namespace
}  // namespace pelimar
