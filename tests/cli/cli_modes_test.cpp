// --dry-run, --check, --remove and --compiler, run as a process.

#include <cstdlib>

#include "cli_process.h"
#include "removal_layouts.h"
#include "update_manifest.h"

namespace {

using namespace pelimar::cli_testing;

using pelimar::testing::Lines;

// LF line ends, and the time stamps of the header and of the update program's first line masked.
std::string Masked(const std::string& text) {
    // Two runs write different time stamps, so comparing their files needs those lines replaced by
    // fixed words. Erasing CR also makes a file with CR LF ends equal to its patched copy with LF
    // ends.
    std::string masked;
    for (std::string& line : LinesOf(text)) {
        std::erase(line, '\r');
        if (line.starts_with("(* Lines beginning with {*} were inserted by Pelimar ")) line = "(header)";
        if (line.starts_with("{created ")) line = "(created)";
        masked += line + "\n";
    }
    return masked;
}

// Used on the copies that patch(1) works on, so that their context lines match the diff whatever
// line ends the project had. Unlike Masked it keeps the time stamps, as the diff names the old
// header line exactly.
std::string WithLf(std::string text) {
    std::erase(text, '\r');
    return text;
}

class CliModesTest : public CliTest {
protected:
    // The two required options come first and `more` follows. A case that wants another network
    // directory may have to build its own list, as this one already holds `--net-dir`.
    std::vector<std::string> Wire(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // The assertion leaves only this function when it fails, not the calling test, which goes on
    // with a project that may not be wired; the message carries what the program wrote to standard
    // error.
    void RunOnce(std::vector<std::string> more = {}) {
        const Result r = Run(Wire(std::move(more)));
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Nothing compiled: a stand-in compiler would have written its log by now.
    bool NothingStarted() {
        // An absence can't be waited for, so this gives a compiler started by mistake 300 ms to
        // write its log. Call it after the last run of a test: one wait then covers the runs
        // before it.
        usleep(300000);
        return !fs::exists(dir / "launches.log");
    }
};

// The diff a dry run prints is what the run then does: applied with patch(1) to the files as
// they were, it gives what the run wrote (time stamps and line ends aside).
TEST_F(CliModesTest, DryRunPrintsThePatchTheRunWouldApply) {
    // The three cases cover a diff against an unwired project, one that changes lines inserted
    // earlier, and one that also rewrites an existing update program under another name.
    const struct {
        const char* name;
        std::vector<std::string> before;  // a run first, with these options; empty: none
        std::vector<std::string> options;
    } cases[] = {
        {"a new project", {}, {}},
        {"a project wired for another share", {"--net-dir", "\\\\srv\\old"}, {}},
        {"the safe update program replaces the default", {"--update-name", "Fetch"}, {"--update-name", "Fetch", "--safe-update"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder; an update program or resource file left by the
        // case before would change which files the dry run reports as new.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        if (!c.before.empty()) {
            std::vector<std::string> args = {"--project", (dir / "Sales.dpr").string()};
            args.insert(args.end(), c.before.begin(), c.before.end());
            // The first run needs a network directory. The second case names its own, `\\srv\old`,
            // and the later run with `kNet` then has that to replace; the third gets `kNet` here.
            if (std::find(c.before.begin(), c.before.end(), "--net-dir") == c.before.end()) args.insert(args.end(), {"--net-dir", kNet});
            ASSERT_EQ(Run(args).exitCode, 0);
        }
        // The state before the run is copied out of the project, so that the diff can be applied
        // to the copy while the real run works on the original. The copy must be taken before the
        // real run below.
        const TempFolder scratchFolder;
        const fs::path scratch(scratchFolder.Path());
        for (const auto& entry : fs::directory_iterator(dir))
            Spill(scratch / entry.path().filename(), WithLf(Slurp(entry.path())));

        std::vector<std::string> options = c.options;
        options.push_back("--dry-run");
        if (!c.before.empty()) sleep(1);  // the time stamps differ from the earlier run's
        const Result dry = Run(Wire(options));
        ASSERT_EQ(dry.exitCode, 0) << dry.err;
        EXPECT_EQ(dry.err, "");
        // A rewrite within the same second as the last one leaves every line as it was.
        EXPECT_TRUE(dry.out.starts_with("--- a/Sales.dpr\n+++ b/Sales.dpr\n@@ ") ||
                    (!c.before.empty() && dry.out.starts_with("Sales.dpr: its lines would stay as they are\n")))
            << dry.out;
        Spill(scratch / "dry-run.diff", dry.out);
        // `-p1` strips the `a/` and `b/` in front of the names, and the single quotes keep the
        // shell from splitting the paths. A status of 0 says that patch could apply the diff.
        ASSERT_EQ(std::system(("patch -s -p1 -d '" + scratch.string() + "' < '" + (scratch / "dry-run.diff").string() + "'").c_str()), 0);

        // A new resource file is said, not patched in: it has no lines.
        const bool newResources = !fs::exists(dir / "Update.res") && !fs::exists(dir / "Fetch.res");
        EXPECT_EQ(dry.out.find(".res: would be created, 1048 bytes, not shown: a manifest that asks for asInvoker\n") !=
                      std::string::npos,
                  newResources);
        EXPECT_EQ(dry.out.find(".res: would stay as it is\n") != std::string::npos, !newResources);
        // The same options without `--dry-run`, now on the real project, which the dry run must
        // have left alone.
        ASSERT_EQ(Run(Wire(c.options)).exitCode, 0);
        // The walk goes over the folder the run wrote, so a source file that the run creates but
        // the diff leaves out shows up as a difference. Resource files are skipped because the
        // diff does not carry their bytes.
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".res") continue;
            EXPECT_EQ(Masked(Slurp(scratch / entry.path().filename())), Masked(Slurp(entry.path()))) << entry.path().filename();
        }
    }
}

TEST_F(CliModesTest, DryRunShowsANewUpdateProgramInFullAndTheCompilersItWouldStart) {
    const std::string path = StandInCompiler();
    // The source has seven lines with LF ends. That is why the output must first announce CR LF,
    // and why the first hunk reads `-1,7 +1,33`: 26 lines come in and none of the seven is lost
    // from the count.
    Spill(dir / "Sales.dpr", Lines({"program Sales;", "uses", "  Forms;", "{$R *.RES}", "", "begin", "end."}, "\n"));
    const Result r = Run(Wire({"--dry-run", "--compile-project", "--compile-update"}), path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string update = Slurp(dir / "Sales.dpr");  // unchanged
    EXPECT_TRUE(r.out.starts_with("Sales.dpr: every line would end CR LF\n--- a/Sales.dpr\n+++ b/Sales.dpr\n@@ -1,7 +1,33 @@\n+(* Lines"))
        << r.out;
    // A file that does not exist yet is compared with /dev/null, so its 31 lines appear as
    // additions. The position is kept and asserted because the header has to stand in the output
    // before anything about its content means much.
    const std::size_t updateAt = r.out.find("--- /dev/null\n+++ b/Update.dpr\n@@ -0,0 +1,31 @@\n+{created ");
    ASSERT_NE(updateAt, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n+program Update;\n+\n+uses\n+  Forms,\n"), std::string::npos);
    // The update program is listed before the project although the options were given the other
    // way round. It is passed without an extension and with `/Q/CC`, the project with its
    // extension and `/Q`.
    EXPECT_TRUE(r.out.ends_with("+end.\n"
                                "Update.res: would be created, 1048 bytes, not shown: a manifest that asks for asInvoker\n"
                                "dcc32.exe: would be started on " + (dir / "Update").string() + " /Q/CC\n"
                                "dcc32.exe: would be started on " + (dir / "Sales.dpr").string() + " /Q\n"))
        << r.out;
    EXPECT_TRUE(NothingStarted());
    EXPECT_FALSE(fs::exists(dir / "Update.dpr"));
}

// Contents and modification times of every file, in each state a project can be in, and
// whether the run would succeed or fail.
TEST_F(CliModesTest, DryRunAndCheckChangeNothingOnDisk) {
    const std::string path = StandInCompiler();
    const struct {
        const char* name;
        std::function<void()> setUp;
    } states[] = {
        {"never wired", [] {}},
        {"wired", [this] { RunOnce(); }},
        {"wired, update program read-only", [this] {
             RunOnce();
             fs::permissions(dir / "Update.dpr", fs::perms::owner_read);
         }},
        {"project read-only", [this] { fs::permissions(dir / "Sales.dpr", fs::perms::owner_read); }},
        {"update program of the user's", [this] { Spill(dir / "Update.dpr", "program Update;\r\n"); }},
    };
    // Five ways of running that may only report. The second asks for an update program that no
    // state has, the compile options must name compilers without starting them, and the removal
    // has to leave even a wired project as it is.
    const std::vector<std::vector<std::string>> modes = {
        {"--dry-run", "--compile-project", "--compile-update"},
        {"--dry-run", "--safe-update", "--update-name", "Fetch"},
        {"--check"},
        {"--check", "--safe-update"},
        {"--remove", "--dry-run"},
    };
    for (const auto& state : states) {
        // The read-only state leaves Sales.dpr write-protected, so the permission is given back
        // before the file is written again for the next state.
        fs::permissions(dir / "Sales.dpr", fs::perms::owner_read | fs::perms::owner_write);
        Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        fs::remove(dir / "Update.dpr");
        state.setUp();
        // Without the pause a write by the program could carry the same modification time as the
        // setup's own, and the snapshots would not tell them apart.
        usleep(20000);  // a write now would show in the times
        for (const auto& mode : modes) {
            const auto before = SnapshotWithTimes(dir);
            std::vector<std::string> args = Wire();
            // Keeps `--project` and its path and drops `--net-dir` with its value, which is a
            // usage error together with `--remove`.
            if (mode[0] == "--remove") args.resize(2);
            args.insert(args.end(), mode.begin(), mode.end());
            const Result r = Run(args, path);
            // Status 2 is a usage error: the program would have stopped at its options and the
            // unchanged files would prove nothing. Both 0 and 1 are accepted, since some states
            // make a mode fail.
            EXPECT_NE(r.exitCode, 2) << state.name << " " << mode[0] << "\n" << r.err;
            EXPECT_EQ(SnapshotWithTimes(dir), before) << state.name << " " << mode[0];
        }
    }
    // Checked once after the loops, so a single wait covers the states and modes together.
    EXPECT_TRUE(NothingStarted());
}

// A dry run fails where the run would, with the same two lines.
TEST_F(CliModesTest, DryRunFailsAsTheRunWould) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> setUp;
        std::string project;  // inside the case's folder
    } cases[] = {
        {"update program of the user's", [](const fs::path& at) { Spill(at / "Update.dpr", "program Update;\r\n"); }, "Sales.dpr"},
        {"update program read-only", [](const fs::path& at) {
             // The file begins as a generated update program does, so the refusal comes from its
             // permissions and not from the file being the user's, which is the case above.
             Spill(at / "Update.dpr", "{created 1.12.2026 by Pelimar}\r\nold\r\n");
             fs::permissions(at / "Update.dpr", fs::perms::owner_read | fs::perms::group_read);
         }, "Sales.dpr"},
        {"project read-only", [](const fs::path& at) { fs::permissions(at / "Sales.dpr", fs::perms::owner_read); }, "Sales.dpr"},
        {"no project folder", [](const fs::path&) {}, "missing/Sales.dpr"},
        {"no project file", [](const fs::path&) {}, "Other.dpr"},
        {"source the rewriter refuses", [](const fs::path& at) { Spill(at / "Bad.dpr", "program Bad;\r\nbegin\r\nend.\r\n"); }, "Bad.dpr"},
    };
    for (const auto& c : cases) {
        // Prepares a folder of its own for each of the two runs, so that the real run cannot spoil
        // the dry one. The setup is repeated in each, and the snapshot is taken after it and just
        // before the program starts.
        const auto result = [&](const std::string& copy, bool dry) {
            const fs::path at = dir / copy;
            fs::create_directory(at);
            Spill(at / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
            c.setUp(at);
            std::vector<std::string> args = {"--project", (at / c.project).string(), "--net-dir", kNet};
            if (dry) args.push_back("--dry-run");
            const auto before = SnapshotWithTimes(at);
            const Result r = Run(args);
            if (dry) {
                EXPECT_EQ(SnapshotWithTimes(at), before) << c.name;
            }
            return r;
        };
        // The two folders differ by ` (dry)` in their names, yet standard error must be equal
        // below. A message that held the full path of the project would therefore fail the
        // comparison.
        const Result dry = result(std::string(c.name) + " (dry)", true);
        const Result real = result(c.name, false);
        EXPECT_EQ(real.exitCode, 1) << c.name;
        EXPECT_EQ(dry.exitCode, real.exitCode) << c.name;
        EXPECT_EQ(dry.err, real.err) << c.name;
        // A dry run that is going to fail must not first print part of a diff.
        EXPECT_EQ(dry.out, "") << c.name;
    }
}

// The command line is explicit: a run without --safe-update writes the default update program,
// and says so where that replaces the safe one.
TEST_F(CliModesTest, ARunThatReplacesTheSafeUpdateProgramSaysSo) {
    // Expected whole, not as a prefix: the runs that do not replace a safe update program must
    // leave standard error empty. The dry-run case has its own wording, `would write` for `wrote`.
    const std::string note = "pelimar-cli: Update.dpr was the safe update program; this run wrote the default one in its place "
                             "(--safe-update keeps the safe one)\n";
    const struct {
        const char* name;
        std::vector<std::string> before;  // a run first with these options; none: no run
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"safe, then without --safe-update", {"--safe-update"}, {}, note},
        {"safe, then a dry run without it", {"--safe-update"}, {"--dry-run"},
         "pelimar-cli: Update.dpr was the safe update program; this run would write the default one in its place "
         "(--safe-update keeps the safe one)\n"},
        {"safe, then safe again", {"--safe-update"}, {"--safe-update"}, ""},
        {"default, then default", {""}, {}, ""},
        {"no update program yet", {}, {}, ""},
        {"safe under another update name", {"--safe-update", "--update-name", "Fetch"}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case must go, because the note depends on which update program is
        // found. In the last case the safe one is called `Fetch`, so writing `Update.dpr` replaces
        // nothing and no note is due.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        if (!c.before.empty()) {
            std::vector<std::string> before = c.before;
            // Whether an earlier run takes place is decided by `before` being non-empty. The
            // placeholder that stands for a run without extra options is dropped here, as the
            // program would otherwise receive it as an argument.
            std::erase(before, "");
            RunOnce(before);
        }
        const Result r = Run(Wire(c.options));
        // The note does not count as a failure: the run still ends with 0.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

// Each case brings a fresh project into some state and then runs `--check` on it. Wired gives
// status 0 and one word on standard output; a difference gives status 1, nothing on standard
// output and the reason on standard error.
TEST_F(CliModesTest, CheckSaysWiredOrTheFirstDifference) {
    const std::string bad = "program Bad;\r\nbegin\r\nend.\r\n";
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::vector<std::string> options;
        int exitCode;
        const char* out;
        std::string err;  // what standard error begins with
    } cases[] = {
        {"never wired", [] {}, {}, 1, "", "not wired: Sales.dpr holds no lines inserted by Pelimar\n"},
        {"wired", [this] { RunOnce(); }, {}, 0, "wired\n", ""},
        {"wired, then saved with LF line ends", [this] {
             // Both files are rewritten with LF ends, as an editor might save them; a check must
             // not take line ends for a difference.
             RunOnce();
             for (const char* name : {"Sales.dpr", "Update.dpr"}) {
                 std::string text = Slurp(dir / name);
                 std::erase(text, '\r');
                 Spill(dir / name, text);
             }
         }, {}, 0, "wired\n", ""},
        {"wired for another share", [this] { RunOnce(); }, {"--net-dir", "\\\\srv\\other"}, 1, "",
         "not wired: Sales.dpr is wired for the network directory \\\\server\\share\\sales\\, not \\\\srv\\other\\\n"},
        {"wired for another update program", [this] { RunOnce(); }, {"--update-name", "Fetch"}, 1, "",
         "not wired: Sales.dpr is wired for the update program Update, not Fetch\n"},
        {"wired the default way", [this] { RunOnce(); }, {"--safe-update"}, 1, "",
         "not wired: Sales.dpr holds the default check; a run with the safe update inserts the safe one\n"},
        {"an inserted line removed by hand", [this] {
             RunOnce();
             std::string text = Slurp(dir / "Sales.dpr");
             text.erase(text.find("{*}          TSI.CB"), text.find("{*}          IF CreateProcess") - text.find("{*}          TSI.CB"));
             Spill(dir / "Sales.dpr", text);
         }, {}, 1, "", "not wired: line 25 of Sales.dpr is not what a run would write\n"
                       "  found:    {*}          IF CreateProcess(PChar(Fn),nil,nil,nil,False,\n"
                       "  expected: {*}          TSI.CB := SizeOf(TSI);\n"},
        {"update program deleted", [this] {
             RunOnce();
             fs::remove(dir / "Update.dpr");
         }, {}, 1, "", "not wired: Update.dpr is missing\n"},
        {"update program of the user's", [this] {
             // Replaces the generated program after the run; without the `{created ` line at its
             // start the file no longer counts as written by Pelimar.
             RunOnce();
             Spill(dir / "Update.dpr", "program Update;\r\n");
         }, {}, 1, "", "not wired: Update.dpr exists and was not written by Pelimar\n"},
        {"resources an earlier version wrote, empty", [this] {
             RunOnce();
             Spill(dir / "Update.res", std::string(pelimar::EmptyResourceFile()));
         }, {}, 1, "", "not wired: Update.res is the empty one an earlier Pelimar wrote: run again to add the manifest\n"},
        {"resources deleted", [this] {
             RunOnce();
             fs::remove(dir / "Update.res");
         }, {}, 1, "", "not wired: Update.res is missing\n"},
        {"the developer's resources, without a manifest", [this] {
             // Written before the run, unlike in the two cases above, to show that the run keeps a
             // resource file it finds. The added text makes it unreadable as resources, which
             // gives a warning but still status 0.
             Spill(dir / "Update.res", std::string(pelimar::EmptyResourceFile()) + "no resource file");
             RunOnce();
         }, {}, 0, "wired\n", "pelimar-cli: Update.res cannot be read as a resource file: Windows may take Update.exe for "
                              "an installer, which the program cannot start without administrator rights; add a manifest "
                              "asking for asInvoker to Update.res, or delete it and run again\n"},
        {"a UTF-8 update program without its byte-order mark, as earlier versions wrote it", [this] {
             Spill(dir / "Sales.dpr", "\xEF\xBB\xBF" + ReadGolden("usual/Sales.dpr"));
             // Called directly because RunOnce would pass `kNet` as the network directory. The
             // name ends in an e with an acute accent, written as its two UTF-8 bytes, C3 A9.
             ASSERT_EQ(Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", "\\\\srv\\caf\xC3\xA9"}).exitCode, 0);
             const std::string update = Slurp(dir / "Update.dpr");
             ASSERT_TRUE(update.starts_with("\xEF\xBB\xBF{created "));
             // Drops the three bytes of the byte-order mark, EF BB BF, and leaves the rest of the
             // text as the run wrote it.
             Spill(dir / "Update.dpr", update.substr(3));
         }, {"--net-dir", "\\\\srv\\caf\xC3\xA9"}, 1, "",
         "not wired: Update.dpr has no UTF-8 byte-order mark, which a run would write\n"},
        {"a source the rewriter refuses", [&] { Spill(dir / "Sales.dpr", bad); }, {}, 1, "",
         "Could not check Sales.dpr\nno line \"uses\"\n"},
        {"no project file", [this] { fs::remove(dir / "Sales.dpr"); }, {}, 1, "",
         "Could not check Sales.dpr\nSales.dpr: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        // Undoes what the previous case did to the three files. The last case deletes Sales.dpr
        // itself, and most others leave an update program and its resources behind.
        Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        fs::remove(dir / "Update.dpr");
        fs::remove(dir / "Update.res");
        c.setUp();
        std::vector<std::string> args = {"--check", "--project", (dir / "Sales.dpr").string()};
        // A case that tests another network directory brings its own; adding `kNet` as well would
        // give the option twice.
        if (std::find(c.options.begin(), c.options.end(), "--net-dir") == c.options.end()) args.insert(args.end(), {"--net-dir", kNet});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_TRUE(r.err.starts_with(c.err)) << c.name << "\n" << r.err;
        // The prefix test above holds for every text when the expected prefix is empty, so silence
        // has to be checked by equality.
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << c.name;
        }
    }
}

// Removing after a run gives back the project as it was, with CR LF line ends.
TEST_F(CliModesTest, RemoveAfterARunGivesBackTheOriginal) {
    for (const pelimar::testing::RemovalLayout& c : pelimar::testing::RemovalLayouts()) {
        Spill(dir / "Sales.dpr", c.source);
        RunOnce();
        // Guards against a run that inserted nothing, after which a removal that does nothing
        // would pass as well.
        ASSERT_NE(Slurp(dir / "Sales.dpr"), c.source) << c.layout;
        // The project is named relative to the folder the program runs in, while the output
        // expected below names the remaining files by their full paths.
        const Result r = Run({"--remove", "--project", "Sales.dpr"});
        EXPECT_EQ(r.exitCode, 0) << c.layout << "\n" << r.err;
        EXPECT_EQ(r.out, "Removed from Sales.dpr\nThe update program's files stay where they are:\n  " + (dir / "Update.dpr").string() +
                             "\n  " + (dir / "Update.res").string() + "\n")
            << c.layout;
        EXPECT_EQ(r.err, "") << c.layout;
        // A layout stored with LF ends comes back with CR LF, so the comparison is with the
        // converted source and not with the source itself.
        EXPECT_EQ(Slurp(dir / "Sales.dpr"), pelimar::testing::WithCrLf(c.source)) << c.layout;
        EXPECT_TRUE(Slurp(dir / "Update.dpr").starts_with("{created ")) << c.layout;
    }
}

TEST_F(CliModesTest, RemoveNamesOnlyTheUpdateProgramsFilesThatStillExist) {
    RunOnce();
    fs::remove(dir / "Update.res");
    // A dry run, so that Sales.dpr keeps its inserted lines for the real removal further down.
    const Result one = Run({"--remove", "--dry-run", "--project", "Sales.dpr"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(one.out.ends_with("\nThe update program's files would stay where they are:\n  " + (dir / "Update.dpr").string() + "\n"))
        << one.out;

    fs::remove(dir / "Update.dpr");
    const Result none = Run({"--remove", "--project", "Sales.dpr"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    // Compared whole: once both files are gone, the heading that introduces the list must be gone
    // too.
    EXPECT_EQ(none.out, "Removed from Sales.dpr\n");
}

TEST_F(CliModesTest, RemoveOfNothingOrThatFailsChangesNothing) {
    // The snapshot holds modification times, so rewriting the project with the same text would be
    // noticed as well.
    const auto before = SnapshotWithTimes(dir);
    const Result nothing = Run({"--remove", "--project", "Sales.dpr"});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_EQ(nothing.out, "Sales.dpr holds no lines inserted by Pelimar\n");
    EXPECT_EQ(SnapshotWithTimes(dir), before);

    RunOnce();
    Spill(dir / "Update.res", std::string(32, '\0'));
    // The project is wired by now, so there is something to remove and the read-only file is what
    // stops it. The snapshot is taken after this change, as that is the state the failed removal
    // must leave.
    fs::permissions(dir / "Sales.dpr", fs::perms::owner_read);
    const auto wired = SnapshotWithTimes(dir);
    const Result failed = Run({"--remove", "--project", "Sales.dpr"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Could not modify Sales.dpr\nSales.dpr: the file is read-only\n");
    EXPECT_EQ(SnapshotWithTimes(dir), wired);

    const Result dry = Run({"--remove", "--dry-run", "--project", "Sales.dpr"});
    EXPECT_EQ(dry.exitCode, 1) << "the removal would fail as well";
    EXPECT_EQ(dry.err, failed.err);

    // With write access back, the same dry run succeeds. The project is still wired, since the
    // failed removal changed nothing.
    fs::permissions(dir / "Sales.dpr", fs::perms::owner_read | fs::perms::owner_write);
    const Result shown = Run({"--remove", "--dry-run", "--project", "Sales.dpr"});
    EXPECT_EQ(shown.exitCode, 0);
    // The hunk goes from 38 lines to 12, the same 26 lines that wiring adds.
    EXPECT_TRUE(shown.out.starts_with("--- a/Sales.dpr\n+++ b/Sales.dpr\n@@ -1,38 +1,12 @@\n-(* Lines beginning with {*}")) << shown.out;
    EXPECT_TRUE(shown.out.ends_with("\nThe update program's files would stay where they are:\n  " + (dir / "Update.dpr").string() +
                                    "\n  " + (dir / "Update.res").string() + "\n"))
        << shown.out;
}

// --compiler names what the compile options start: a path, or a bare name found on PATH.
TEST_F(CliModesTest, CompilerGivenByPathOrNameIsStartedWithTheUsualParameters) {
    const std::string onPath = StandInCompiler("dcc64.exe", "bin");
    StandInCompiler("dcc32.exe", "Delphi 7/Bin");
    const std::string update = (dir / "Update").string() + "\n/Q/CC\n\n";
    const std::string project = (dir / "Sales.dpr").string() + "\n/Q\n\n";
    const struct {
        const char* name;
        std::string compiler;
        std::string path;  // PATH, all of it
    } cases[] = {
        {"a path outside PATH", (dir / "Delphi 7/Bin/dcc32.exe").string(), (dir / "nowhere").string()},
        {"a relative path", "Delphi 7/Bin/dcc32.exe", (dir / "nowhere").string()},
        {"a bare name on PATH", "dcc64.exe", onPath + "/usr/bin"},
    };
    for (const auto& c : cases) {
        // The log of the previous case would otherwise count towards the two launches awaited
        // here.
        fs::remove(dir / "launches.log");
        const Result r = Run(Wire({"--compile-update", "--compile-project", "--compiler", c.compiler}), "", c.path);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        const std::string log = Launches(2);
        EXPECT_TRUE(log == update + project || log == project + update) << c.name << "\n" << log;
    }
}

TEST_F(CliModesTest, CompilerThatCannotBeStartedIsNamedInALineForEachSource) {
    const std::string missing = (dir / "nowhere" / "dcc64.exe").string();
    // The failed start for the update program must not keep the project's from being tried, so two
    // messages are expected, the update program's first although its option comes second. The
    // files themselves were written, hence `Done!` together with status 1.
    const Result r = Run(Wire({"--compile-project", "--compile-update", "--compiler", missing}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Done!           \n");
    const std::string note = " could not be started: No such file or directory\n";
    EXPECT_EQ(r.err, "pelimar-cli: " + missing + " on Update.dpr" + note + "pelimar-cli: " + missing + " on Sales.dpr" + note);
}

// Which options go together: a table of command lines and what each gives.
TEST_F(CliModesTest, OptionsThatMakeNoSenseTogetherAreUsageErrors) {
    const std::string project = (dir / "Sales.dpr").string();
    const std::vector<std::string> wire = {"--project", project, "--net-dir", kNet};
    // `netDir` is false for the removals, which refuse `--net-dir`, and for the one check that is
    // meant to lack it.
    const auto with = [&](std::vector<std::string> more, bool netDir = true) {
        std::vector<std::string> args = {"--project", project};
        if (netDir) args.insert(args.end(), {"--net-dir", kNet});
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The project is never wired here, so a valid `--check` gives 1 and a valid `--remove` finds
    // nothing to do and gives 0. `--check` with `--remove` is listed in both orders, and the
    // reason must be the same. `reason` is read for status 2 alone, so the other rows leave it
    // null.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* reason;  // exit 2: the first line of standard error, after "pelimar-cli: "
    } cases[] = {
        {with({"--dry-run"}), 0, nullptr},
        {with({"--dry-run", "--safe-update", "--update-name", "Fetch"}), 0, nullptr},
        {with({"--dry-run", "--compile-project", "--compile-update", "--compiler", "dcc64.exe"}), 0, nullptr},
        {with({"--check"}), 1, nullptr},
        {with({"--check", "--safe-update", "--update-name", "Fetch"}), 1, nullptr},
        {with({"--remove"}, false), 0, nullptr},
        {with({"--remove", "--dry-run", "--update-name", "Fetch"}, false), 0, nullptr},
        {with({"--check", "--dry-run"}), 2, "--dry-run makes no sense with --check"},
        {with({"--check", "--remove"}), 2, "--remove makes no sense with --check"},
        {with({"--remove", "--check"}, false), 2, "--remove makes no sense with --check"},
        {with({"--check", "--compile-project"}), 2, "--compile-project makes no sense with --check"},
        {with({"--check", "--compile-update"}), 2, "--compile-update makes no sense with --check"},
        {with({"--check", "--compiler", "dcc64.exe"}), 2, "--compiler makes no sense with --check"},
        {with({"--remove"}), 2, "--net-dir makes no sense with --remove"},
        {with({"--remove", "--safe-update"}, false), 2, "--safe-update makes no sense with --remove"},
        {with({"--remove", "--compile-project"}, false), 2, "--compile-project makes no sense with --remove"},
        {with({"--remove", "--compile-update"}, false), 2, "--compile-update makes no sense with --remove"},
        {with({"--remove", "--compiler", "dcc64.exe"}, false), 2, "--compiler makes no sense with --remove"},
        {with({"--compiler", "dcc64.exe"}), 2, "--compiler needs --compile-project or --compile-update"},
        {with({"--compiler", "", "--compile-project"}), 2, "--compiler is empty"},
        {with({"--compile-project", "--compiler"}), 2, "--compiler needs a value"},
        {with({"--check"}, false), 2, "--net-dir is missing"},
        {{"--remove"}, 2, "--project is missing"},
        {with({"--dry-run=yes"}), 2, "--dry-run takes no value"},
    };
    for (const auto& c : cases) {
        Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
        const auto before = SnapshotWithTimes(dir);
        const Result r = Run(c.args);
        // The command line as text, to tell from a failure message which row of the table it
        // belongs to.
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.err;
        if (c.exitCode == 2) {
            // The reason comes first and the usage text directly after it, both on standard error;
            // standard output stays empty, so a script reading it gets no usage text.
            EXPECT_TRUE(r.err.starts_with(std::string("pelimar-cli: ") + c.reason + "\nusage: pelimar-cli ")) << line << "\n" << r.err;
            EXPECT_EQ(r.out, "") << line;
        }
        // Only a removal that is not a dry run writes (and, on this unwired project, not even that).
        EXPECT_EQ(SnapshotWithTimes(dir), before) << line;
    }
}

}  // namespace
