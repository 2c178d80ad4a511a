/*
 * Runs the built command-line program end to end and judges it by its exit code, its two output
 * streams and the files it leaves behind. The fixture puts a fresh Sales.dpr into a temporary
 * folder before a test; the test calls Run, then compares the files with golden ones or with a
 * Snapshot taken before the run. Loops over case tables reuse that folder, so a case that needs a
 * clean project writes Sales.dpr again or works in a subfolder. Compilers are replaced by a script
 * that logs its arguments, and Run waits for the command-line program alone, so that log is
 * polled.
 */
#include <sstream>

#include "cli_process.h"
#include "resource_file.h"
#include "update_manifest.h"

namespace {

using namespace pelimar::cli_testing;

// Covers the plain run with no compile option, where the closing message leaves both programs for
// the user to compile.
TEST_F(CliTest, WiresTheProjectLikeTheWindow) {
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\nPlease compile Update.dpr and recompile Sales.dpr\n");
    EXPECT_EQ(r.err, "");
    // Comparison starts at the first line break, so the text of the first line may differ from the
    // golden file. A file without any line break makes substr throw std::out_of_range, which fails
    // the test.
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Sales.dpr")), WithoutFirstLine(ReadGolden("usual/Sales.expected.dpr")));
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Update.dpr")), WithoutFirstLine(ReadGolden("usual/Update.expected.dpr")));
    // Makes up for the line skipped above: its fixed beginning is checked and whatever follows is
    // left open.
    EXPECT_TRUE(Slurp(dir / "Sales.dpr").starts_with("(* Lines beginning with {*} were inserted by Pelimar "));
}

// The messages are the same as without --safe-update, so only the comparison with the golden files
// in safe/ tells the two modes apart.
TEST_F(CliTest, SafeUpdateWritesTheSafeUpdateProgram) {
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet, "--safe-update"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\nPlease compile Update.dpr and recompile Sales.dpr\n");
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Update.dpr")), WithoutFirstLine(ReadGolden("safe/Update.expected.dpr")));
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Sales.dpr")), WithoutFirstLine(ReadGolden("safe/Sales.expected.dpr")));
}

// The bare file name resolves because Run changes the child's working directory to the test
// folder. This also covers the "--project=value" spelling, while the other options here take their
// value from the next argument.
TEST_F(CliTest, RelativeProjectAndOtherUpdateName) {
    const Result r = Run({"--project=Sales.dpr", "--net-dir", kNet, "--update-name", "OBrien_1", "--compile-project"},
                         StandInCompiler());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\nPlease compile OBrien_1.dpr\n");
    // The chosen name has to arrive in three places: the file name, the program heading, and the
    // .exe name the project refers to.
    EXPECT_NE(Slurp(dir / "OBrien_1.dpr").find("program OBrien_1;\r\n"), std::string::npos);
    EXPECT_NE(Slurp(dir / "Sales.dpr").find("+'OBrien_1.exe';\r\n"), std::string::npos);
}

// With both compile options nothing is left for the user to do, so the message has no "Please"
// line and ends in padding spaces, which are compared too.
TEST_F(CliTest, CompileOptionsStartTheCompilerWithPathAndSwitches) {
    const std::string path = StandInCompiler();
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet, "--compile-update", "--compile-project"}, path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!           \n");
    // The program may return before its compilers have logged anything. Launches looks up to 500
    // times with 10 ms between, about five seconds, and then hands back whatever is there, so a
    // missing call shows up as a failed comparison and not as a hang.
    const std::string log = Launches(2);
    // The two compilers run independently; either may record first.
    const std::string update = (dir / "Update").string() + "\n/Q/CC\n\n";
    // A record is one argument per line and then an empty line, so this one stands for two
    // arguments: the path and /Q. The update record above carries "/Q/CC" as a single argument and
    // its path without an extension.
    const std::string project = (dir / "Sales.dpr").string() + "\n/Q\n\n";
    // Comparing the whole log also catches an extra argument or a further call logged by then.
    EXPECT_TRUE(log == update + project || log == project + update) << log;
}

// Covers missing, empty, repeated, unknown and malformed options. None of these runs may change
// the folder, so one snapshot serves the whole table.
TEST_F(CliTest, UsageErrorsExitTwoAndTouchNothing) {
    const std::string project = (dir / "Sales.dpr").string();
    // The name of 32 letters is one over the limit of 31. Refused bytes are reported as unsigned
    // numbers: \xE9 is 14 * 16 + 9 = 233, where a signed char would give -23. In "tab\there" the
    // escape is \t, code 9, followed by "here".
    const struct {
        std::vector<std::string> args;
        // Serves as the expected message after "pelimar-cli: " and as the label of a failed check.
        const char* reason;
    } cases[] = {
        {{}, "--project is missing"},
        {{"--project", project}, "--net-dir is missing"},
        {{"--project", "", "--net-dir", kNet}, "--project is empty"},
        {{"--net-dir", kNet, "--project"}, "--project needs a value"},
        {{"--project", project, "--net-dir", kNet, "--force"}, "unknown option --force"},
        {{"--project", project, "--net-dir", kNet, "--update-name", "Up.date"}, "--update-name may not contain '.'"},
        {{"--project", project, "--net-dir", kNet, "--update-name", "a\\b"}, "--update-name may not contain '\\'"},
        {{"--project", project, "--net-dir", kNet, "--update-name", "tab\there"}, "--update-name may not contain code 9"},
        {{"--project", project, "--net-dir", kNet, "--update-name", "Up\x7f"}, "--update-name may not contain code 127"},
        {{"--project", project, "--net-dir", kNet, "--update-name", "Caf\xE9"}, "--update-name may not contain code 233"},
        {{"--project", project, "--net-dir", kNet, "--update-name", std::string(32, 'u')}, "--update-name is longer than 31 characters"},
        {{"--project", project, "--project", project, "--net-dir", kNet}, "--project is given twice"},
        {{"--project", project, "--net-dir", kNet, "--compile-update=yes"}, "--compile-update takes no value"},
    };
    const auto before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.reason;
        // The reason must be followed at once by the usage text. Only the start of that text is
        // compared, so adding an option does not break this test.
        EXPECT_TRUE(r.err.starts_with(std::string("pelimar-cli: ") + c.reason + "\nusage: pelimar-cli --project PATH")) << r.err;
        EXPECT_EQ(r.out, "");
        // The maps compare names and contents, so a file added, removed or changed by the refused
        // run fails here.
        EXPECT_EQ(Snapshot(), before) << c.reason;
    }
}

// A folder is no project: refused before the update program is written, like a missing name.
TEST_F(CliTest, ProjectThatNamesAFolderExitsTwoAndTouchesNothing) {
    // The folder's name ends in .dpr, so the ending alone cannot tell it from a project file.
    fs::create_directory(dir / "Folder.dpr");
    const auto before = Snapshot();
    // The three spellings are the folder, the folder with a trailing slash, and a folder without
    // the .dpr ending.
    for (const std::string& project : {(dir / "Folder.dpr").string(), (dir / "Folder.dpr").string() + "/", dir.string()}) {
        const Result r = Run({"--project", project, "--net-dir", kNet});
        EXPECT_EQ(r.exitCode, 2) << project;
        // The whole error text is compared: unlike the errors in the table of the test above, this
        // one is not followed by the usage lines.
        EXPECT_EQ(r.err, "pelimar-cli: --project names no project file\n") << project;
        EXPECT_EQ(Snapshot(), before) << project;
    }
}

TEST_F(CliTest, AcceptedUpdateNamesRunUpToThirtyOneCharacters) {
    const std::string project = (dir / "Sales.dpr").string();
    // 31 letters is the longest accepted name. "_09AZaz" begins with an underscore and holds both
    // ends of the digit, capital and small letter ranges.
    for (const std::string& name : {std::string(31, 'u'), std::string("_09AZaz")}) {
        // Sales.dpr is not restored between the rounds, so the second name is applied to a project
        // the first round has already rewritten.
        const Result r = Run({"--project", project, "--net-dir", kNet, "--update-name", name});
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err;
        EXPECT_EQ(r.out, "Done!\nPlease compile " + name + ".dpr and recompile Sales.dpr\n");
        EXPECT_TRUE(Slurp(dir / (name + ".dpr")).starts_with("{created ")) << name;
    }
}

// Each way a step fails: exit 1, what failed and why on two lines of standard error, and the
// project as it was.
TEST_F(CliTest, EachFailedStepSaysWhatAndWhyOnTwoLines) {
    // The unmodified source is copied into a folder of its own for each case, so permissions and
    // leftovers of one case cannot reach the next.
    const std::string sales = ReadGolden("usual/Sales.dpr");
    const struct {
        const char* name;
        // Runs after Sales.dpr is in place, so a case can change the project's permissions as well
        // as add files.
        std::function<void(const fs::path&)> setUp;
        std::string project;  // inside the case's folder
        // Arguments that follow the common --project and --net-dir ones.
        std::vector<std::string> more;
        const char* what;
        const char* why;  // nullptr: the rewriter's own words
    } cases[] = {
        {"update program of the user's", [](const fs::path& at) { Spill(at / "Update.dpr", "program Update;\r\n"); },
         "Sales.dpr", {}, "Could not create Update", "Update.dpr exists and was not written by Pelimar"},
        {"update program read-only",
         [](const fs::path& at) {
             // The "{created" line marks the file as Pelimar's own. Without it the run would be
             // refused for the reason in the case above, and the read-only check would not be
             // reached.
             Spill(at / "Update.dpr", "{created 1.12.2026 by Pelimar}\r\nold\r\n");
             fs::permissions(at / "Update.dpr", fs::perms::owner_read | fs::perms::group_read);
         },
         "Sales.dpr", {}, "Could not create Update", "Update.dpr: the file is read-only"},
        {"update program is a folder", [](const fs::path& at) { fs::create_directory(at / "Update.dpr"); },
         "Sales.dpr", {}, "Could not create Update", "Update.dpr exists and cannot be read: Is a directory"},
        {"update name is the project's", [](const fs::path&) {}, "Sales.dpr", {"--update-name", "Sales"},
         "Could not create Sales", "Sales.dpr is the project itself"},
        {"update name no identifier", [](const fs::path&) {}, "Sales.dpr", {"--update-name", "Sales Update"},
         "Could not create Sales Update", "an update name is a Pascal identifier: a letter or _, then letters, digits or _"},
        {"no project folder", [](const fs::path&) {}, "missing/Sales.dpr", {}, "Could not create Update",
         "Update.dpr: No such file or directory"},
        {"no project file", [](const fs::path&) {}, "Other.dpr", {}, "Could not modify Other.dpr",
         "Other.dpr: No such file or directory"},
        {"project read-only",
         [](const fs::path& at) { fs::permissions(at / "Sales.dpr", fs::perms::owner_read | fs::perms::group_read); },
         "Sales.dpr", {}, "Could not modify Sales.dpr", "Sales.dpr: the file is read-only"},
        {"source the rewriter refuses", [](const fs::path& at) { Spill(at / "Bad.dpr", "program Bad;\r\nbegin\r\nend.\r\n"); },
         "Bad.dpr", {}, "Could not modify Bad.dpr", nullptr},
    };
    for (const auto& c : cases) {
        // The case name doubles as the folder name, so paths with spaces and an apostrophe are
        // tried too. Run passes arguments without a shell, so they need no quoting.
        const fs::path at = dir / c.name;
        fs::create_directory(at);
        Spill(at / "Sales.dpr", sales);
        c.setUp(at);
        // Taken after setUp, so the files a case prepares count as part of the state that must
        // survive.
        const auto before = Snapshot(at);
        std::vector<std::string> args = {"--project", (at / c.project).string(), "--net-dir", kNet};
        args.insert(args.end(), c.more.begin(), c.more.end());

        const Result r = Run(args);

        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        const std::size_t firstEnd = r.err.find('\n');
        // Stops the test here because the split below relies on a line break: with npos, firstEnd
        // + 1 would wrap to 0 and the whole text would pass for the second line.
        ASSERT_NE(firstEnd, std::string::npos) << c.name;
        EXPECT_EQ(r.err.substr(0, firstEnd), c.what) << c.name;
        const std::string why = r.err.substr(firstEnd + 1);
        if (c.why != nullptr) {
            // The exact match with one closing line break also proves that there is no third line.
            EXPECT_EQ(why, std::string(c.why) + "\n") << c.name;
        } else {
            // The wording is left open, but it must be one line that is not empty: "x\n" passes,
            // since its first break is its last character, while "\n" and "a\nb\n" fail.
            EXPECT_TRUE(why.size() > 1 && why.find('\n') == why.size() - 1) << c.name << ": " << why;
        }
        // Not const, because the files a late failure is expected to leave are checked and then
        // taken out before the comparison.
        auto after = Snapshot(at);
        // Only the project step's failures to read or write come after the update program is
        // written; a source the rewriter refuses leaves every file as it was.
        if (std::string_view(c.what).starts_with("Could not modify") && c.why != nullptr) {
            // If the file is missing, operator[] adds an empty entry, so the check fails with the
            // case's name and does not throw.
            EXPECT_TRUE(after["Update.dpr"].starts_with("{created ")) << c.name;
            EXPECT_EQ(after["Update.res"], ReadGolden("usual/Update.expected.res")) << c.name;
            after.erase("Update.dpr");
            after.erase("Update.res");
        }
        // What remains must equal the earlier state, which for the failures to create the update
        // program means that nothing new was left behind.
        EXPECT_EQ(after, before) << c.name;
    }
}

TEST_F(CliTest, CompilerThatCannotBeStartedIsSaidAndTheExitStatusIsOne) {
    // The third argument replaces PATH as a whole with a folder that does not exist, so a
    // dcc32.exe installed on the machine cannot be found. The program itself still starts, since
    // posix_spawn takes its path and does not search PATH.
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet, "--compile-update"}, "",
                         (dir / "nowhere").string());
    EXPECT_EQ(r.exitCode, 1);
    // Writing the files has succeeded by now, so "Done!" is still printed. The failed compile
    // appears on standard error and in the exit code.
    EXPECT_EQ(r.out, "Done!\nPlease recompile Sales.dpr\n");
    EXPECT_EQ(r.err, "pelimar-cli: dcc32.exe on Update.dpr could not be started: No such file or directory\n");
    // A compiler that does not start must not undo the changes to the project.
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Sales.dpr")), WithoutFirstLine(ReadGolden("usual/Sales.expected.dpr")));
}

// What becomes of a resource file already beside the update program, in a run and in a dry
// run: Pelimar's own is written, the developer's stays, with a line on standard error when it
// asks for no asInvoker.
TEST_F(CliTest, ResourceFileOfTheDevelopersStaysWithANoteOnStandardError) {
    // Starts from Pelimar's own manifest so that the requested level is the one thing that differs
    // in the developer's file.
    std::string manifest = pelimar::UpdateProgramManifest();
    // 9 is the length of "asInvoker". Should the manifest stop containing that word, find returns
    // npos and replace throws, so the test cannot go on with an unchanged manifest.
    manifest.replace(manifest.find("asInvoker"), 9, "requireAdministrator");
    pelimar::ResourceEntry entry;
    entry.type = pelimar::ResourceId::Numbered(24);
    entry.name = pelimar::ResourceId::Numbered(1);
    entry.data = manifest;
    const std::string administrator = pelimar::ResourceFileBytes({entry});
    const std::string ours = ReadGolden("usual/Update.expected.res");
    const std::string note = "pelimar-cli: Update.res's manifest asks for requireAdministrator: the program cannot start "
                             "Update.exe without administrator rights; make the level asInvoker, or delete Update.res and "
                             "run again\n";
    // The before and after fields hold the bytes of Update.res around a real run, dryLine is what
    // a dry run says about it, and err is expected in both modes.
    const struct {
        const char* name;
        std::string before;
        std::string after;
        std::string dryLine;
        std::string err;
    } cases[] = {
        {"the empty one of an earlier version", std::string(pelimar::EmptyResourceFile()), ours,
         "Update.res: would be replaced, 1048 bytes, not shown: a manifest that asks for asInvoker\n", ""},
        {"this version's", ours, ours, "Update.res: would stay as it is\n", ""},
        {"the developer's, asking for requireAdministrator", administrator, administrator,
         "Update.res: would stay as it is\n", note},
    };
    for (const auto& c : cases) {
        for (const bool dry : {true, false}) {
            // Each round starts from the unwired project and the case's resource file, because the
            // real run of the round before has rewritten them.
            Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
            Spill(dir / "Update.res", c.before);
            // Takes away the update program of an earlier real run, so that it is created anew. In
            // the first round there is none, and fs::remove then just returns false.
            fs::remove(dir / "Update.dpr");
            std::vector<std::string> args = {"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet};
            if (dry) args.push_back("--dry-run");
            const Result r = Run(args);
            EXPECT_EQ(r.exitCode, 0) << c.name;
            EXPECT_EQ(r.err, c.err) << c.name;
            if (dry) {
                // The line about the resource file must come directly after an added "end." line,
                // so its place in the output is checked along with its words.
                EXPECT_NE(r.out.find("\n+end.\n" + c.dryLine), std::string::npos) << c.name << "\n" << r.out;
                // A dry run must leave the old bytes even where it announces a replacement.
                EXPECT_EQ(Slurp(dir / "Update.res"), c.before) << c.name;
            } else {
                EXPECT_EQ(r.out, "Done!\nPlease compile Update.dpr and recompile Sales.dpr\n") << c.name;
                EXPECT_EQ(Slurp(dir / "Update.res"), c.after) << c.name;
            }
        }
    }
}

// Where the users' Windows machines look is written into the programs exactly as given.
TEST_F(CliTest, NetDirInWindowsFormIsKeptAsGiven) {
    // A closing backslash is added only when missing: "X:\apps\sales" gains one and "x:\" stays as
    // it is. Letter case, spaces and ".." are kept and not normalised.
    const struct {
        std::vector<std::string> args;
        // A null pointer marks a value that must be refused. In "--net-dir==\\srv\a" the value
        // begins with the second "=", so it is no Windows path.
        const char* written;
    } cases[] = {
        {{"--net-dir", "X:\\apps\\sales"}, "X:\\apps\\sales\\"},
        {{"--net-dir", "x:\\"}, "x:\\"},
        {{"--net-dir", "\\\\server\\share\\sales\\"}, "\\\\server\\share\\sales\\"},
        {{"--net-dir", "\\\\srv\\s"}, "\\\\srv\\s\\"},
        {{"--net-dir", "\\\\srv\\Sales Apps\\..\\x"}, "\\\\srv\\Sales Apps\\..\\x\\"},
        // The value begins after the first "=": the rest belongs to it.
        {{"--net-dir=\\\\srv\\a=b"}, "\\\\srv\\a=b\\"},
        {{"--net-dir==\\\\srv\\a"}, nullptr},
    };
    for (const auto& c : cases) {
        Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        std::vector<std::string> args = {"--project", (dir / "Sales.dpr").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Run(args);
        // A refused case ends here, since there is no written path to look for.
        if (c.written == nullptr) {
            EXPECT_EQ(r.exitCode, 2) << c.args[0] << " is no Windows path";
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << c.args.back() << "\n" << r.err;
        // A std::string is needed because the searches below join it to literals with +, which two
        // char pointers do not allow.
        const std::string written = c.written;
        // The file name follows the folder directly inside the quotes, so a missing or doubled
        // backslash between them would fail the search.
        EXPECT_NE(Slurp(dir / "Update.dpr").find("\r\n  IF CopyFile('" + written + "Sales.exe',"), std::string::npos) << c.args.back();
        EXPECT_NE(Slurp(dir / "Sales.dpr").find("\r\n{*}  IF FileAge('" + written + "Sales.exe') > "), std::string::npos) << c.args.back();
    }
}

TEST_F(CliTest, LocalDirectoryIsRefusedAsUnreachableFromWindows) {
    // The folder really exists, which shows that a local directory is refused for where it is and
    // not for being absent. The last case names one under /srv and expects the same message.
    fs::create_directory(dir / "net");
    // The program reports a relative path from its working directory, which the system gives with
    // symbolic links resolved. Without canonical the expected text would differ wherever the
    // temporary folder is reached through a link.
    const std::string here = fs::canonical(dir).string();
    // Relative names are reported below the working directory, while absolute ones stay as typed,
    // trailing slash included. "C:apps" has no backslash after the colon and counts as a relative
    // local name.
    const struct {
        std::string given;
        std::string absolute;
    } cases[] = {
        {"net", here + "/net"},
        {here + "/net/", here + "/net/"},
        {"/", "/"},
        {"C:apps", here + "/C:apps"},
        {"/srv/no such dir", "/srv/no such dir"},
    };
    const auto before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", c.given});
        EXPECT_EQ(r.exitCode, 2) << c.given;
        EXPECT_EQ(r.out, "") << c.given;
        EXPECT_TRUE(r.err.starts_with("pelimar-cli: --net-dir " + c.absolute +
                                      " is not on a network share: Windows machines cannot reach it\n"
                                      "usage: pelimar-cli --project PATH"))
            << r.err;
        EXPECT_EQ(Snapshot(), before) << c.given;
    }
}

// Linux cannot know the code page the compiler reads an 8-bit source in: a non-ASCII name goes
// only into a UTF-8 source, in every mode.
TEST_F(CliTest, NonAsciiNameIsRefusedForASourceWithoutAByteOrderMark) {
    // The last letter of the folder name takes two bytes in UTF-8, both outside ASCII.
    const std::string cafe = "\\\\srv\\caf\xC3\xA9";
    const std::string ventes = "Ventes\xC3\xA9.dpr";
    // The content is the plain Sales.dpr, so in the last case the project's own name is the one
    // non-ASCII part.
    Spill(dir / ventes, ReadGolden("usual/Sales.dpr"));
    const struct {
        std::vector<std::string> args;
        std::string what;
    } cases[] = {
        {{"--project", "Sales.dpr", "--net-dir", cafe}, "Could not modify Sales.dpr"},
        {{"--project", "Sales.dpr", "--net-dir", cafe, "--dry-run"}, "Could not modify Sales.dpr"},
        {{"--project", "Sales.dpr", "--net-dir", cafe, "--check"}, "Could not check Sales.dpr"},
        {{"--project", ventes, "--net-dir", kNet}, "Could not modify " + ventes},
    };
    const auto before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[1] << " " << c.args.back();
        EXPECT_EQ(r.out, "");
        // Compared as a whole: the first line changes with the mode, the reason stays the same.
        EXPECT_EQ(r.err, c.what +
                             "\na name holds non-ASCII characters and the source has no UTF-8 byte-order mark: "
                             "Linux cannot know the Windows code page the compiler reads it in\n");
        EXPECT_EQ(Snapshot(), before) << c.args[1] << " " << c.args.back();
    }

    // The same source with the three-byte mark in front and the same folder name: the mark alone
    // turns the refusal into success.
    Spill(dir / "Sales.dpr", "\xEF\xBB\xBF" + ReadGolden("usual/Sales.dpr"));
    const Result r = Run({"--project", "Sales.dpr", "--net-dir", cafe});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The name must arrive byte for byte in UTF-8, with the missing backslash added before the
    // file name.
    EXPECT_NE(Slurp(dir / "Sales.dpr").find("\r\n{*}  IF FileAge('" + cafe + "\\Sales.exe') > "), std::string::npos);
}

// The help names every option of the usage line, every exit code, and an example.
TEST_F(CliTest, HelpSaysWhatEachOptionAndExitCodeMeans) {
    const Result r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Run({"-h"}).out, r.out);
    const std::vector<std::string> lines = LinesOf(r.out);
    // The searches below need more than a line or two, so an almost empty help ends the test here.
    ASSERT_GT(lines.size(), 2u);
    // An unknown option prints one line about itself and then the usage. With that first line cut
    // off by its length, the rest must be the beginning of the help.
    EXPECT_TRUE(r.out.starts_with(Run({"--bad"}).err.substr(std::string("pelimar-cli: unknown option --bad\n").size())))
        << "the help begins with the usage lines";
    // A line of its own that names the option and, after a gap, says what it does.
    const auto described = [&](const std::string& option) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // The space after the name keeps an option from being found inside a longer one that
            // begins with it.
            const std::size_t at = line.find(option + ' ');
            // Lines that mention the program belong to the usage or the examples and do not count
            // as a description.
            if (!line.starts_with("  ") || line.find("pelimar-cli") != std::string::npos || at == std::string::npos) return false;
            // Two spaces in a row mark the gap before the description, so single spaces between an
            // option and its value do not end the search early.
            const std::size_t gap = line.find("  ", at);
            return gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos;
        });
    };
    std::vector<std::string> options;
    // The usage is the block up to the first empty line, and the options are collected from it, so
    // a newly added one must also get a description and an example.
    for (auto line = lines.begin(); line != lines.end() && !line->empty(); ++line) {
        std::istringstream words(*line);
        for (std::string word; words >> word;) {
            // Brackets mark optional parts, so "[--dry-run]" is collected as "--dry-run".
            std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
            if (word.starts_with("--")) options.push_back(word);
        }
    }
    // The fixed list guards the collected one: if the usage could not be read, the loops over
    // options would have nothing to check and would pass.
    for (const char* known : {"--project", "--net-dir", "--update-name", "--compile-project", "--compile-update", "--safe-update",
                              "--compiler", "--dry-run", "--check", "--remove", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), known), options.end()) << known << " is missing from the usage";
    for (const std::string& option : options) EXPECT_TRUE(described(option)) << option;
    for (const char* code : {"0  done", "1  a step failed", "2  usage error"})
        EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(std::string("  ") + code); }),
                  lines.end())
            << code;
    // Each option is used in an example: a line of its own that begins with the program's name.
    const auto examples = std::find(lines.begin(), lines.end(), "Examples:");
    // Without the heading the search range below would be empty, so the test stops with this one
    // clear failure.
    ASSERT_NE(examples, lines.end());
    for (const std::string& option : options)
        EXPECT_TRUE(std::any_of(examples, lines.end(), [&](const std::string& line) {
            // The space added to the line lets an option match at its very end, as in "
            // pelimar-cli --help".
            return line.starts_with("  pelimar-cli ") && (line + ' ').find(option + ' ') != std::string::npos;
        })) << option << " has no example";
}

TEST_F(CliTest, Version) {
    const Result r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // The version after the name is left open, so a new release needs no change here.
    EXPECT_TRUE(r.out.starts_with("pelimar-cli ")) << r.out;
}

}  // namespace
