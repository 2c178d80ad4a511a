/*
 * Checks the functions that look into the bytes of a built program: whether it is a Windows
 * program, whether it holds a given text, which program of a folder it names first, and what its
 * content hashes to. The text searches take the wanted text twice, as 8-bit bytes and as UTF-8,
 * because a build may hold it in 8-bit or in UTF-16 form; for plain ASCII both arguments are the
 * same string. The larger tests run a table of byte strings and print the case's name on failure.
 */
#include <gtest/gtest.h>

#include "build_checks.h"
#include "fake_builds.h"

namespace pelimar {
namespace {

TEST(BuildChecks, AWindowsProgramHasAnMzHeaderPointingAtAPeSignature) {
    const std::string program = testing::FakeProgram("x", 1, 512);
    std::string pointsPast = program;
    // The little-endian offset at 0x3C now has 0x01FE, 510, in its low two bytes; a four-byte
    // signature there would need bytes 510 to 513.
    pointsPast[0x3C] = static_cast<char>(0xFE);
    pointsPast[0x3D] = static_cast<char>(0x01);
    std::string pointsAtTheEnd = program.substr(0, testing::kPeHeaderAt + 3);
    // The pointer near 4 GB is 0xFFFFFFFD: adding the signature's four bytes in 32 bits wraps
    // round to 1, so a bounds check on such a sum would let it through. An empty optional means
    // that no problem was found.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> problem;
    } cases[] = {
        {"a program", program, std::nullopt},
        {"empty", "", "no MZ header"},
        {"text", "program Sales;", "no MZ header"},
        {"MZ alone", "MZ", "no MZ header"},
        {"a header that points past the end", pointsPast, "no PE signature where its header points"},
        {"a signature cut short", pointsAtTheEnd, "no PE signature where its header points"},
        {"a pointer near 4 GB", program.substr(0, 0x3C) + "\xFD\xFF\xFF\xFF" + program.substr(0x40),
         "no PE signature where its header points"},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowsProgramProblem(c.bytes), c.problem) << c.name;
}

TEST(BuildChecks, TextIsFoundAsEightBitOrAsUtf16) {
    // The length is given because the text holds zero bytes, and a string built from the bare
    // literal would end at the first.
    EXPECT_EQ(Utf16Le("Ab"), std::string("A\0b\0", 4));
    EXPECT_EQ(Utf16Le("\xC3\xA9"), std::string("\xE9\0", 2));
    EXPECT_EQ(Utf16Le("\xE2\x82\xAC"), std::string("\xAC\x20", 2));
    // U+1F600 takes two units: less 0x10000 it is 0xF600, whose top ten bits give 0xD83D and whose
    // low ten bits give 0xDE00, each stored low byte first.
    EXPECT_EQ(Utf16Le("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));
    EXPECT_EQ(Utf16Le("\xE9"), std::string("\xE9\0", 2)) << "a byte that begins no sequence stands for itself";
    EXPECT_EQ(Utf16Le("\xC0\x80"), std::string("\xC0\0\x80\0", 4)) << "an overlong form is no character";

    const std::string check = "\\\\server\\share\\sales\\Sales.exe";
    EXPECT_TRUE(HoldsText(testing::FakeProgram(check, 1), check, check));
    EXPECT_TRUE(HoldsText(testing::FakeProgram(testing::Utf16(check), 1), check, check));
    EXPECT_FALSE(HoldsText(testing::FakeProgram("\\\\server\\share\\sales\\Sales.ex", 1), check, check));
    // An ANSI source's e-acute (0xE9) is kept as that byte, or as its UTF-16 form.
    EXPECT_TRUE(HoldsText(testing::FakeProgram("Caf\xE9.exe", 1), "Caf\xE9.exe", "Caf\xC3\xA9.exe"));
    EXPECT_TRUE(HoldsText(testing::FakeProgram(std::string("C\0a\0f\0\xE9\0.\0e\0x\0e\0", 16), 1), "Caf\xE9.exe", "Caf\xC3\xA9.exe"));
}

TEST(BuildChecks, AnUpdateProgramsCheckIsFoundWhateverItsLetterCase) {
    const std::string check = "\\\\server\\share\\sales\\Sales.exe";
    const struct {
        const char* name;
        std::string bytes;
        bool holds;
    } cases[] = {
        {"as it stands", check, true},
        {"in other letter case", "\\\\SERVER\\Share\\SALES\\sales.EXE", true},
        {"in UTF-16, in other letter case", testing::Utf16("\\\\Server\\share\\Sales\\SALES.exe"), true},
        {"cut short", "\\\\server\\share\\sales\\Sales.ex", false},
        {"another program", "\\\\server\\share\\sales\\Stock.exe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsTextIgnoringAsciiCase(testing::FakeProgram(c.bytes, 1), check, check), c.holds) << c.name;
    // Only a UTF-16 unit whose high byte is zero is an ASCII letter: U+4153 is not U+6153.
    EXPECT_FALSE(HoldsTextIgnoringAsciiCase(std::string("\x53\x41", 2), "none", "\xE6\x85\x93"));
    // E6 85 93 is U+6153, stored as 53 61. The unit above differs only in its high byte, 0x41 for
    // 0x61, which folding byte by byte would take for "A" and "a". "none" keeps the 8-bit search
    // from matching.
    EXPECT_TRUE(HoldsTextIgnoringAsciiCase(std::string("\x53\x61", 2), "none", "\xE6\x85\x93"));
}

TEST(BuildChecks, TheProgramAnUpdateProgramServesIsTheFirstProgramInItsFolder) {
    const std::string dir = "\\\\srv\\apps\\";
    // Built by count, since a string made from the literal "\0" would be empty.
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> program;
    } cases[] = {
        {"8-bit", "x" + nul + dir + "Stock.exe" + nul, dir + "Stock.exe"},
        {"in other letter case, as it stands", "\\\\SRV\\Apps\\STOCK.EXE" + nul, "\\\\SRV\\Apps\\STOCK.EXE"},
        {"UTF-16, in UTF-8", testing::Utf16(dir) + std::string("C\0a\0f\0\xE9\0.\0e\0x\0e\0\0\0", 18), dir + "Caf\xC3\xA9.exe"},
        {"UTF-16 with no terminator: up to its first .exe", testing::Utf16(dir + "Stock.exeZ"), dir + "Stock.exe"},
        {"a file that is no program, then a program", dir + "readme.txt" + nul + dir + "Stock.exe", dir + "Stock.exe"},
        {"a folder inside is no program of this folder", dir + "old\\Stock.exe", std::nullopt},
        {"a name with a character no name holds", dir + "St\"ock.exe", std::nullopt},
        {"\".exe\" alone", dir + ".exe", std::nullopt},
        {"the earlier of the two forms: UTF-16", testing::Utf16(dir + "Wide.exe") + nul + nul + dir + "Narrow.exe", dir + "Wide.exe"},
        {"the earlier of the two forms: 8-bit", dir + "Narrow.exe" + nul + testing::Utf16(dir + "Wide.exe"), dir + "Narrow.exe"},
        {"none", "Stock.exe", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstProgramIn(c.bytes, dir, dir), c.program) << c.name;
    // An 8-bit hit comes back in its own bytes, 0xE9 included, whereas the table's UTF-16 hit
    // comes back as UTF-8.
    EXPECT_EQ(FirstProgramIn("\\\\srv\\caf\xE9\\A.exe", "\\\\srv\\caf\xE9\\", "\\\\srv\\caf\xC3\xA9\\"), "\\\\srv\\caf\xE9\\A.exe");
}

TEST(BuildChecks, TheHashTellsCopiesThatDifferInOneBit) {
    const std::string a = testing::FakeProgram("x", 1);
    std::string b = a;
    b[1000] ^= 1;
    EXPECT_EQ(ContentHash(a), ContentHash(std::string(a)));
    EXPECT_NE(ContentHash(a), ContentHash(b));
    // Pins the hash of no bytes, so a changed starting value shows up here even while the
    // comparisons above still hold.
    EXPECT_EQ(ContentHash(""), 0xcbf29ce484222325u);
}

}  // namespace
}  // namespace pelimar
