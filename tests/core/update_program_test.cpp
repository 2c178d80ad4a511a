#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "sales_fields.h"
#include "update_program.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::Launch;

using testing::SalesFields;

TEST(UpdateProgram, MatchesGoldenFileByteForByte) {
    FakeSystem system;
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system));
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.dpr"), system.files["C:\\Work\\Sales\\Update.dpr"]));
    EXPECT_TRUE(system.launches.empty());
}

TEST(UpdateProgram, ReplacesAnExistingFileAndCompilesWhenAsked) {
    FakeSystem system;
    system.files["C:\\Work\\Sales\\Update.dpr"] = std::string(5000, 'x');
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), true, system));
    EXPECT_EQ(system.files["C:\\Work\\Sales\\Update.dpr"].size(), testing::ReadGolden("usual/Update.expected.dpr").size());
    EXPECT_EQ(system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Update", "/Q/CC"}}));
}

TEST(UpdateProgram, RunsAtDifferentTimesDifferOnlyInTheFirstLine) {
    FakeSystem system;
    const std::string first = UpdateProgramText("Update", SalesFields(), "1.1.2026");
    const std::string second = UpdateProgramText("Update", SalesFields(), "2.1.2026 9:00:00");
    EXPECT_EQ(first.substr(first.find('\n')), second.substr(second.find('\n')));
    EXPECT_TRUE(first.starts_with("{created 1.1.2026 by Pelimar}\r\n"));
}

TEST(UpdateProgram, ApostrophesInsideLiteralsAreDoubledOnlyThere) {
    JobFields fields = SalesFields();
    fields.NetDir = "\\\\srv\\O'Brien\\apps\\";
    fields.ExeName = "It's.exe";
    fields.UpdateName = "Up'd";
    const std::string text = UpdateProgramText(fields.UpdateName, fields, "t");
    EXPECT_NE(text.find("program Up'd;\r\n"), std::string::npos);
    EXPECT_NE(text.find("  IF CopyFile('\\\\srv\\O''Brien\\apps\\It''s.exe',PChar(ExtractFilePath(ParamStr(0))+'It''s.exe'),False) THEN\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("      Fn := ExtractFilePath(ParamStr(0))+'It''s.exe';\r\n"), std::string::npos);
    EXPECT_NE(text.find("'Could not copy It''s.exe from the server.','Error!', mb_OK);\r\n"), std::string::npos);
}

TEST(UpdateProgram, FailsWithoutLaunchingWhenTheFileCannotBeWritten) {
    FakeSystem system;
    system.readOnly.insert("C:\\Work\\Sales\\Update.dpr");
    EXPECT_FALSE(CreateUpdateProgram(SalesFields(), true, system));
    EXPECT_TRUE(system.launches.empty());
    EXPECT_EQ(system.files.count("C:\\Work\\Sales\\Update.dpr"), 0u);
}

TEST(UpdateProgram, ValueWithALineBreakIsRefused) {
    FakeSystem system;
    JobFields fields = SalesFields();
    fields.NetDir = "\\\\srv\\a\nb\\";
    EXPECT_FALSE(CreateUpdateProgram(fields, false, system));
    EXPECT_TRUE(system.files.empty());
}

TEST(UpdateProgram, FileIsNamedAfterTheFilePartOfTheName) {
    JobFields fields = SalesFields();
    fields.UpdateName = "sub\\Upd";
    EXPECT_EQ(UpdateProgramPath(fields), "C:\\Work\\Sales\\Upd.dpr");
    fields.UpdateName = "Update";
    EXPECT_EQ(UpdateProgramPath(fields), "C:\\Work\\Sales\\Update.dpr");
}

}  // namespace
}  // namespace pelimar
