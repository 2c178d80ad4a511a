/*
 * Runs CreateUpdateProgram against a fake system and checks what it leaves there: the program's
 * source, the resource file beside it, compiler launches, and the reason or note it returns. The
 * step checks its values first, then writes the program, then settles the resource file, and
 * starts the compiler last if asked, so the tests look at how far a failing step got. Source texts
 * are compared with golden files, for the default and the safe program alike. Since each
 * FakeSystem starts without files or launches, an empty one afterwards proves that nothing was
 * done.
 */
#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "sales_fields.h"
#include "safe_update_program.h"
#include "resource_file.h"
#include "update_manifest.h"
#include "update_program.h"

#include <optional>
#include <sstream>

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::Launch;

using testing::SalesFields;

// These are the paths that SalesFields leads to: the project's folder and its update name, with
// one extension for the source and one for the resources.
const char* const kUpdateDpr = "C:\\Work\\Sales\\Update.dpr";
const char* const kUpdateRes = "C:\\Work\\Sales\\Update.res";

// The rows of tests/golden/update_names.txt: a name, and the reason a run refuses it with
// (empty: the name is valid).
std::vector<std::pair<std::string, std::string>> UpdateNameRows() {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream table(testing::ReadGolden("update_names.txt"));
    // getline cuts at LF only, so a table with CRLF line ends would leave a carriage return at the
    // end of each reason.
    for (std::string line; std::getline(table, line);) {
        if (line.starts_with("#")) continue;
        // The first bar ends the name, so a reason may itself contain bars. "Update|" would give
        // the name Update and an empty reason, which marks it as valid.
        const std::size_t bar = line.find('|');
        rows.emplace_back(line.substr(0, bar), line.substr(bar + 1));
    }
    return rows;
}

TEST(UpdateProgram, MatchesGoldenFileByteForByte) {
    FakeSystem system;
    // The second argument asks for the compiler. It is false here, which is why no launch may be
    // recorded below.
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system));
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.dpr"), system.files["C:\\Work\\Sales\\Update.dpr"]));
    EXPECT_TRUE(system.launches.empty());
}

// A project that names Vcl.Forms gets an update program with the same scoped unit names.
TEST(UpdatePrograms, ScopedUnitsMatchTheirGoldenFiles) {
    // Both kinds are created with UnitNames::Scoped, and each is compared with its own golden
    // file.
    const struct {
        UpdateProgramKind kind;
        const char* golden;
    } cases[] = {
        {UpdateProgramKind::Default, "usual/UpdateScoped.expected.dpr"},
        {UpdateProgramKind::Safe, "safe/UpdateScoped.expected.dpr"},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system, c.kind, UnitNames::Scoped)) << c.golden;
        EXPECT_TRUE(testing::SameBytes(testing::ReadGolden(c.golden), system.files[kUpdateDpr])) << c.golden;
    }
}

// Every row of the table either names a program ("program NAME;", its resources beside it) or
// is refused with its reason before anything is written or started. The proof suite compiles
// the programs of the valid rows.
TEST(UpdateProgram, NameThatCannotNameAProgramIsRefusedBeforeAnythingIsWritten) {
    const std::vector<std::pair<std::string, std::string>> rows = UpdateNameRows();
    // A table that shrank or came back nearly empty would let the loop pass without testing much.
    ASSERT_GE(rows.size(), 20u);
    for (const auto& [name, reason] : rows) {
        for (const UpdateProgramKind kind : {UpdateProgramKind::Default, UpdateProgramKind::Safe}) {
            // A new system for each name and kind, so that the counts and the emptiness checks
            // below speak of this one call.
            FakeSystem system;
            JobFields fields = SalesFields();
            fields.UpdateName = name;
            const StepResult result = CreateUpdateProgram(fields, true, system, kind);
            // Covers both sorts of row: a valid name has an empty reason in the table and must get
            // an empty one back.
            EXPECT_EQ(result.reason, reason) << name;
            if (reason.empty()) {
                EXPECT_TRUE(result.ok) << name;
                const std::string program = system.files["C:\\Work\\Sales\\" + name + ".dpr"];
                // The line breaks on both sides make this a whole line, so a longer program name
                // that merely begins with this one would not match.
                EXPECT_NE(program.find("\r\nprogram " + name + ";\r\n"), std::string::npos) << name;
                // count is used because operator[] would create the missing entry it is asked
                // about.
                EXPECT_EQ(system.files.count("C:\\Work\\Sales\\" + name + ".res"), 1u) << name;
                EXPECT_EQ(system.launches.size(), 1u) << name;
            } else {
                EXPECT_FALSE(result.ok) << name;
                // The refusal has to come before the first write; a check made later would leave a
                // program or resource file here.
                EXPECT_TRUE(system.files.empty()) << name;
                EXPECT_TRUE(system.launches.empty()) << name;
            }
        }
    }
}

// Which resource file beside the update program is Pelimar's: none, the empty one of earlier
// versions and this version's are, and the run writes its own there; any other is the
// developer's and stays, with a note when it does not ask for asInvoker. The step succeeds and
// the compiler starts either way.
TEST(UpdateProgram, ResourceFileIsWrittenOnlyWhereItIsPelimars) {
    const std::string ours = testing::ReadGolden("usual/Update.expected.res");
    // Makes one resource with the given type and content. Name and language are the same
    // throughout, so cases differ only in what they hold.
    const auto entry = [](std::uint16_t type, std::string data) {
        ResourceEntry made;
        made.type = ResourceId::Numbered(type);
        made.name = ResourceId::Numbered(1);
        made.language = 0x0409;
        made.data = std::move(data);
        return made;
    };
    // Puts an icon in front of the manifest, so the manifest has to be found by its type, 24, and
    // not by being the first entry.
    const auto withManifest = [&](const std::string& xml) {
        return ResourceFileBytes({entry(3, std::string(40, '\x7F')), entry(24, xml)});
    };
    // Adjacent raw strings join into a single manifest in which LEVEL is a placeholder for the
    // execution level.
    const std::string level = R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)"
                              R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>)"
                              R"(<requestedExecutionLevel level="LEVEL" uiAccess="false"/>)"
                              R"(</requestedPrivileges></security></trustInfo></assembly>)";
    const auto asking = [&](const std::string& what) {
        std::string xml = level;
        // The search respects case, so it passes over "Level" in requestedExecutionLevel and finds
        // the placeholder, whose 5 characters are replaced.
        return withManifest(xml.replace(xml.find("LEVEL"), 5, what));
    };
    // Shared ending and middle of the notes about Update.res. Later text for another update name
    // is spelled out in full, because both file names in it change.
    const std::string fix = "; add a manifest asking for asInvoker to Update.res, or delete it and run again";
    const std::string installer =
        "Windows may take Update.exe for an installer, which the program cannot start without administrator rights";
    // The rows go from files that count as Pelimar's to files that stay. The empty resource file
    // is recognised only as a whole: with one NUL byte more it is the developer's and gets a note.
    // This version's own file is left alone too, as it already holds the right bytes.
    const struct {
        const char* name;
        // An absent optional means that no file exists, which is not the same as a file without
        // content.
        std::optional<std::string> existing;  // nothing: no file
        // True where the run must put its own resource file in place. The rows with false all have
        // a file, so the comparison below can dereference existing.
        bool written;
        std::string note;
    } cases[] = {
        {"none", std::nullopt, true, ""},
        {"the empty one of an earlier version", std::string(EmptyResourceFile()), true, ""},
        {"this version's", ours, false, ""},
        {"the developer's, asking for asInvoker", asking("asInvoker"), false, ""},
        {"the developer's, asking for requireAdministrator", asking("requireAdministrator"), false,
         "Update.res's manifest asks for requireAdministrator: the program cannot start Update.exe without "
         "administrator rights; make the level asInvoker, or delete Update.res and run again"},
        {"the developer's, asking for highestAvailable", asking("highestAvailable"), false,
         "Update.res's manifest asks for highestAvailable: the program cannot start Update.exe without "
         "administrator rights; make the level asInvoker, or delete Update.res and run again"},
        {"the developer's, with an icon and no manifest",
         ResourceFileBytes({entry(3, "icon")}), false,
         "Update.res holds no manifest: " + installer + fix},
        {"the developer's, a manifest without a level",
         withManifest(R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"/>)"), false,
         "Update.res's manifest asks for no execution level: " + installer + fix},
        {"the developer's, a manifest that is not XML", withManifest("<assembly>"), false,
         "Update.res's manifest is not well-formed XML: Windows will not start Update.exe; give it a manifest "
         "asking for asInvoker, or delete it and run again"},
        {"not a resource file", std::string("MZ\x90\0\3\0\0\0", 8), false,
         "Update.res cannot be read as a resource file: " + installer + fix},
        {"the empty one with a byte more", std::string(EmptyResourceFile()) + '\0', false,
         "Update.res cannot be read as a resource file: " + installer + fix},
    };
    for (const auto& c : cases) {
        // Runs each row with and without a program from an earlier run, as the treatment of the
        // resource file must not depend on whether the program is new. The cast gives both list
        // elements the type const char*; a bare nullptr beside a literal would not let the list's
        // type be deduced.
        for (const char* program : {static_cast<const char*>(nullptr), "{created 1.1.2026 by Pelimar}\r\n"}) {
            FakeSystem system;
            if (program != nullptr) system.files[kUpdateDpr] = program;
            if (c.existing) system.files[kUpdateRes] = *c.existing;
            // A file that stays is not even written again.
            if (!c.written) system.readOnly.insert(kUpdateRes);
            // The compiler is asked for, so that the launch count below can show that a note does
            // not hold it back.
            const StepResult result = CreateUpdateProgram(SalesFields(), true, system);
            ASSERT_TRUE(result.ok) << c.name;
            EXPECT_EQ(result.note, c.note) << c.name;
            // Either this version's bytes or exactly the bytes that were there before.
            EXPECT_EQ(system.files[kUpdateRes], c.written ? ours : *c.existing) << c.name;
            EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.dpr"), system.files[kUpdateDpr])) << c.name;
            // Program and resource file and nothing else: no backup or temporary file may remain.
            EXPECT_EQ(system.files.size(), 2u) << c.name;
            EXPECT_EQ(system.launches.size(), 1u) << c.name;
        }
    }

    // One that is there but cannot be read is kept, and the note says why.
    FakeSystem system;
    // A folder under the resource file's name makes the path exist while reading it as a file
    // fails.
    system.folders.insert(kUpdateRes);
    const StepResult result = CreateUpdateProgram(SalesFields(), false, system);
    ASSERT_TRUE(result.ok);
    // The system's own error text is passed on in the brackets, ahead of the same advice as for an
    // unreadable format.
    EXPECT_EQ(result.note, "Update.res cannot be read (The system cannot find the file specified): " + installer + fix);
    // Nothing may be written in its place, since what stands there could not be identified as
    // Pelimar's.
    EXPECT_EQ(system.files.count(kUpdateRes), 0u);

    // Named after the file part of the update name, as the program is.
    JobFields fields = SalesFields();
    // The system is reused with the folder still at Update.res. With the new name only
    // Sales_Upd.res matters, so that obstacle no longer shows in the note.
    fields.UpdateName = "Sales_Upd";
    // The empty resource file with an extra byte again, this time met by the safe kind, which
    // follows the same rules.
    system.files["C:\\Work\\Sales\\Sales_Upd.res"] = std::string(EmptyResourceFile()) + '\0';
    EXPECT_EQ(CreateUpdateProgram(fields, false, system, UpdateProgramKind::Safe).note,
              "Sales_Upd.res cannot be read as a resource file: Windows may take Sales_Upd.exe for an installer, which "
              "the program cannot start without administrator rights; add a manifest asking for asInvoker to "
              "Sales_Upd.res, or delete it and run again");
    // With the file out of the way, the next call finds none and writes its own.
    system.files.erase("C:\\Work\\Sales\\Sales_Upd.res");
    ASSERT_TRUE(CreateUpdateProgram(fields, false, system, UpdateProgramKind::Safe));
    // The same bytes as for the default program named Update: the resources depend neither on the
    // kind nor on the name.
    EXPECT_EQ(system.files["C:\\Work\\Sales\\Sales_Upd.res"], ours);
}

// Without its resources the program cannot compile: the step fails, says why, and starts no
// compiler. The program written just before stays, as after a failed project step.
TEST(UpdateProgram, ResourceFileThatCannotBeWrittenFailsTheStep) {
    FakeSystem system;
    // The program's path stays writable, so only the second write of the step fails.
    system.readOnly.insert(kUpdateRes);
    const StepResult result = CreateUpdateProgram(SalesFields(), true, system);
    EXPECT_FALSE(result.ok);
    // The file name comes first in the reason, because the step writes two files and the message
    // must tell which one failed.
    EXPECT_EQ(result.reason, "Update.res: the file is read-only");
    EXPECT_TRUE(system.launches.empty());
    EXPECT_EQ(system.files.count(kUpdateRes), 0u);
    // The program is written before its resources, so it is complete even though the step failed.
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.dpr"), system.files[kUpdateDpr]));
}

TEST(UpdateProgram, ReplacesAnExistingFileAndCompilesWhenAsked) {
    FakeSystem system;
    // The first line marks the file as replaceable. The long body shows whether the old content is
    // dropped: anything left of it after the new text would make the size differ from the golden
    // file's.
    system.files["C:\\Work\\Sales\\Update.dpr"] = "{created 1.1.2026 by Pelimar}\r\n" + std::string(5000, 'x');
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), true, system));
    EXPECT_EQ(system.files["C:\\Work\\Sales\\Update.dpr"].size(), testing::ReadGolden("usual/Update.expected.dpr").size());
    // The compiler gets the path without its extension and the switches as a separate argument.
    // Exactly one launch is allowed.
    EXPECT_EQ(system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Update", "/Q/CC"}}));
}

// Only a file an earlier run wrote is replaced; anything else of the user's stays as it was.
TEST(UpdateProgram, ExistingFileIsReplacedOnlyWhenAnEarlierRunWroteIt) {
    // The first line decides and must match exactly. It may end in CRLF, in LF alone or with the
    // file itself. A space before or after it, a capital C, or the same line further down makes
    // the file the user's. One complete byte order mark may precede it, but not two and not part
    // of one. An empty file is also the user's and stays.
    const struct {
        const char* existing;
        bool replaced;
        const char* reason;
    } cases[] = {
        {"{created 1.1.2026 by Pelimar}\r\nprogram Update;\r\n", true, ""},
        {"{created 14/12/2026 23:59:59 by Pelimar}\nold", true, ""},
        {"{created 1.1.2026 by Pelimar}", true, ""},
        {"program Update;\r\n{created 1.1.2026 by Pelimar}\r\n", false, "Update.dpr exists and was not written by Pelimar"},
        {" {created 1.1.2026 by Pelimar}\r\n", false, "Update.dpr exists and was not written by Pelimar"},
        {"{created 1.1.2026 by Pelimar} \r\n", false, "Update.dpr exists and was not written by Pelimar"},
        {"{Created 1.1.2026 by Pelimar}\r\n", false, "Update.dpr exists and was not written by Pelimar"},
        {"\xEF\xBB\xBF{created 1.1.2026 by Pelimar}\r\n", true, ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{created 1.1.2026 by Pelimar}\r\n", false, "Update.dpr exists and was not written by Pelimar"},
        {"\xEF\xBB{created 1.1.2026 by Pelimar}\r\n", false, "Update.dpr exists and was not written by Pelimar"},
        {"", false, "Update.dpr exists and was not written by Pelimar"},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        const std::string path = "C:\\Work\\Sales\\Update.dpr";
        system.files[path] = c.existing;
        // The compiler is requested in each row, so the missing launch after a refusal means that
        // the step stopped and not that nobody asked.
        const StepResult result = CreateUpdateProgram(SalesFields(), true, system);
        EXPECT_EQ(result.ok, c.replaced) << c.existing;
        EXPECT_EQ(result.reason, c.reason) << c.existing;
        if (c.replaced) {
            EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.dpr"), system.files[path]));
        } else {
            // The user's bytes must survive a refusal unchanged.
            EXPECT_EQ(system.files[path], c.existing);
            EXPECT_TRUE(system.launches.empty());
        }
    }
}

TEST(UpdateProgram, NamedLikeTheProjectItIsRefusedBeforeAnythingIsWritten) {
    FakeSystem system;
    JobFields fields = SalesFields();
    // Same name, same folder: the update program's path would be that of Sales.dpr.
    fields.UpdateName = "Sales";
    const std::string project = "C:\\Work\\Sales\\Sales.dpr";
    // Even a project that an earlier run wrote as an update program is not overwritten.
    system.files[project] = "{created 1.1.2026 by Pelimar}\r\nprogram Sales;\r\n";
    const StepResult result = CreateUpdateProgram(fields, true, system);
    EXPECT_FALSE(result.ok);
    // The reason names the clash with the project. The first line alone would have allowed the
    // overwrite, so this test has to come before the one for an existing file.
    EXPECT_EQ(result.reason, "Sales.dpr is the project itself");
    EXPECT_EQ(system.files[project], "{created 1.1.2026 by Pelimar}\r\nprogram Sales;\r\n");
    EXPECT_TRUE(system.launches.empty());
}

TEST(UpdateProgram, CompilerThatCannotBeStartedIsReportedWithoutFailingTheStep) {
    FakeSystem system;
    // Makes the fake system's compiler start fail with this text.
    system.compilerError = "The system cannot find the file specified";
    const StepResult result = CreateUpdateProgram(SalesFields(), true, system);
    // The files are already written when the compiler is started, so the step counts as done. The
    // message has a field of its own, which lets a caller tell it from a failed step.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.compilerError, "The system cannot find the file specified");
}

TEST(UpdateProgram, RunsAtDifferentTimesDifferOnlyInTheFirstLine) {
    FakeSystem system;
    // The text is built directly, with the stamp passed in, so no clock is involved.
    const std::string first = UpdateProgramText("Update", SalesFields(), "1.1.2026");
    const std::string second = UpdateProgramText("Update", SalesFields(), "2.1.2026 9:00:00");
    // Comparing from the first LF on leaves out the first line, the only place where the stamps
    // may show.
    EXPECT_EQ(first.substr(first.find('\n')), second.substr(second.find('\n')));
    EXPECT_TRUE(first.starts_with("{created 1.1.2026 by Pelimar}\r\n"));
}

TEST(UpdateProgram, FailsWithoutLaunchingWhenTheFileCannotBeWritten) {
    FakeSystem system;
    // The path is read-only before any file exists there, so the very first write fails.
    system.readOnly.insert("C:\\Work\\Sales\\Update.dpr");
    EXPECT_FALSE(CreateUpdateProgram(SalesFields(), true, system));
    // A compiler started now would work on a missing or outdated program.
    EXPECT_TRUE(system.launches.empty());
    EXPECT_EQ(system.files.count("C:\\Work\\Sales\\Update.dpr"), 0u);
}

// A value that would break a generated line, or end the text early, is refused before
// anything is written or started.
TEST(UpdateProgram, ValueWithALineBreakOrNulIsRefused) {
    // member points at the field to spoil. The time stamp is not among the fields but comes from
    // the system, so its row has nullptr and is spoiled there.
    const struct {
        const char* field;
        std::string JobFields::*member;  // nullptr: the time stamp
    } values[] = {
        {"NetDir", &JobFields::NetDir},
        {"ExeName", &JobFields::ExeName},
        {"UpdateName", &JobFields::UpdateName},
        {"time stamp", nullptr},
    };
    for (const auto& v : values) {
        // The NUL is built with a length, because a plain "\0" literal would convert to an empty
        // string and insert nothing.
        for (const std::string& bad : {std::string("\r"), std::string("\n"), std::string(1, '\0'), std::string("\r\n")}) {
            FakeSystem system;
            JobFields fields = SalesFields();
            if (v.member != nullptr) {
                std::string& value = fields.*v.member;
                // The character goes into the middle, so neither trimming the value nor looking at
                // its ends alone would catch it.
                value.insert(value.size() / 2, bad);
            } else {
                // Inserted after the second character, also inside the value.
                system.timeStamp.insert(2, bad);
            }
            const StepResult result = CreateUpdateProgram(fields, true, system);
            // Prints the character's code, since the character itself would break the message.
            EXPECT_FALSE(result.ok) << v.field << " with code " << int(bad[0]);
            EXPECT_FALSE(result.reason.empty()) << v.field;
            // The time stamp is checked this early too, although it ends up only in the first line
            // of the program.
            EXPECT_TRUE(system.files.empty()) << v.field << " with code " << int(bad[0]);
            EXPECT_TRUE(system.launches.empty()) << v.field;
        }
    }
}

TEST(UpdateProgram, FileIsNamedAfterTheFilePartOfTheName) {
    // The file part starts after the last backslash or colon, whichever comes later: "C:\a\b:Upd"
    // is cut at the colon, "a:b\Upd" at the backslash, and both give Upd. The folder is always the
    // project's; a folder or drive in the name is dropped.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"Update", "C:\\Work\\Sales\\Update.dpr"},
        {"sub\\Upd", "C:\\Work\\Sales\\Upd.dpr"},
        {"C:Upd", "C:\\Work\\Sales\\Upd.dpr"},
        {"C:\\a\\b:Upd", "C:\\Work\\Sales\\Upd.dpr"},
        {"a:b\\Upd", "C:\\Work\\Sales\\Upd.dpr"},
    };
    for (const auto& c : cases) {
        JobFields fields = SalesFields();
        fields.UpdateName = c.name;
        EXPECT_EQ(UpdateProgramPath(fields), c.path) << c.name;
    }
}

TEST(SafeUpdateProgram, MatchesGoldenFileByteForByte) {
    FakeSystem system;
    // The same call as for the default program with only the kind changed, and the same file name
    // as its result.
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system, UpdateProgramKind::Safe));
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("safe/Update.expected.dpr"), system.files["C:\\Work\\Sales\\Update.dpr"]));
    EXPECT_TRUE(system.launches.empty());
}

// Names holding apostrophes: both texts double them inside Pascal literals and nowhere else.
TEST(UpdatePrograms, ApostrophesInsideLiteralsAreDoubledOnlyThere) {
    JobFields fields = SalesFields();
    // One apostrophe in the folder and one in the program name, so that lines joining the two need
    // doubling in both parts. The doubled backslashes are C++ spelling only.
    fields.NetDir = "\\\\srv\\O'Brien\\apps\\";
    fields.ExeName = "It's.exe";
    const struct {
        const char* program;
        // Both text functions share this signature, so one loop can run them. Default arguments do
        // not apply through a pointer, which is why the call below passes UnitNames::Plain.
        std::string (*text)(const std::string&, const JobFields&, const std::string&, UnitNames);
        // Fragments that must occur in the text. Between them they cover a path, a file name added
        // to a folder, and messages shown to the user.
        std::vector<const char*> lines;
    } cases[] = {
        {"default", UpdateProgramText,
         {"  IF CopyFile('\\\\srv\\O''Brien\\apps\\It''s.exe',PChar(ExtractFilePath(ParamStr(0))+'It''s.exe'),False) THEN\r\n",
          "      Fn := ExtractFilePath(ParamStr(0))+'It''s.exe';\r\n",
          "'Could not copy It''s.exe from the server.','Error!', mb_OK);\r\n"}},
        {"safe", SafeUpdateProgramText,
         {"  Source := '\\\\srv\\O''Brien\\apps\\It''s.exe';\r\n",
          "  Fn := ExtractFilePath(ParamStr(0))+'It''s.exe';\r\n",
          "      Application.MessageBox('Could not copy It''s.exe from the server.','Error!', mb_OK);\r\n",
          "PChar('Could not start It''s.exe: '+SysErrorMessage(Code)),'Error!', mb_OK);\r\n"}},
    };
    for (const auto& c : cases) {
        const std::string text = c.text(fields.UpdateName, fields, "t", UnitNames::Plain);
        for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << c.program << ": " << line;
        // The doubled form O''Brien does not contain O'Brien, so finding neither this nor It's
        // shows that no undoubled apostrophe was left in these names.
        EXPECT_EQ(text.find("O'Brien"), std::string::npos) << c.program;
        EXPECT_EQ(text.find("It's"), std::string::npos) << c.program;
    }
}

// A later run may overwrite it (its first line), and it stands in for the default one
// exactly: same program name, units and resource line.
TEST(SafeUpdateProgram, StartsLikeTheDefaultText) {
    JobFields fields = SalesFields();
    // A name other than Update, so a program line with a fixed name would be noticed.
    fields.UpdateName = "Sales_Upd2";
    const std::string safe = SafeUpdateProgramText(fields.UpdateName, fields, "2.1.2026 9:00:00");
    const std::string usual = UpdateProgramText(fields.UpdateName, fields, "2.1.2026 9:00:00");
    // Compared as one block from the first character: stamp, program name, and the units in the
    // same order and layout.
    const std::string sharedStart = "{created 2.1.2026 9:00:00 by Pelimar}\r\nprogram Sales_Upd2;\r\n\r\n"
                                    "uses\r\n  Forms,\r\n  SysUtils,\r\n  Windows;\r\n\r\n";
    EXPECT_TRUE(usual.starts_with(sharedStart));
    EXPECT_TRUE(safe.starts_with(sharedStart));
    // The check that permits overwriting must accept the safe text as well; otherwise the next run
    // would refuse to replace its own file.
    EXPECT_TRUE(IsWrittenByPelimar(safe));
    EXPECT_NE(safe.find("\r\n{$R *.RES}\r\n"), std::string::npos);
    // The text must end with "end." on its own line and a final CRLF.
    EXPECT_TRUE(safe.ends_with("\r\nend.\r\n"));
}

// Switching between the two texts from one run to the next replaces the file each time;
// the rules for an existing file and for the values are those of the default text.
TEST(SafeUpdateProgram, SharesTheWritersRules) {
    const std::string path = "C:\\Work\\Sales\\Update.dpr";
    // One system carries all three runs, so the second and third each meet the file left by the
    // one before.
    FakeSystem system;
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system, UpdateProgramKind::Safe));
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system, UpdateProgramKind::Default));
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.dpr"), system.files[path]));
    // Only this run asks for the compiler, which is why the three runs together record a single
    // launch.
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), true, system, UpdateProgramKind::Safe));
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("safe/Update.expected.dpr"), system.files[path]));
    EXPECT_EQ(system.launches, (std::vector<Launch>{{"C:\\Work\\Sales\\Update", "/Q/CC"}}));

    // Without the created line the file belongs to the user, and the safe kind must leave it as it
    // is.
    system.files[path] = "program Update;\r\n";
    EXPECT_EQ(CreateUpdateProgram(SalesFields(), false, system, UpdateProgramKind::Safe).reason,
              "Update.dpr exists and was not written by Pelimar");
    EXPECT_EQ(system.files[path], "program Update;\r\n");

    JobFields broken = SalesFields();
    // The length of 10 is given because the text holds a NUL; without it the string would end
    // after "Sa" and the value would be valid.
    broken.ExeName = std::string("Sa\0les.exe", 10);
    // A fresh system, since the first one already holds files and could not show that nothing was
    // written.
    FakeSystem empty;
    EXPECT_FALSE(CreateUpdateProgram(broken, false, empty, UpdateProgramKind::Safe));
    EXPECT_TRUE(empty.files.empty());
}

}  // namespace
}  // namespace pelimar
