// --publish and --rollback run as a process on real files: which options go with them, what is
// printed, and what stands in the share folder afterwards.

#include <sys/stat.h>

#include "cli_process.h"
#include "fake_builds.h"
#include "posix_handles.h"

namespace {

using namespace pelimar::cli_testing;
using pelimar::testing::BuildOf;
using pelimar::testing::FakeProgram;

// Runs the command-line program on real files and compares its exit status, its output and what
// the folders hold afterwards. The fixture wires Sales.dpr before each test, because publishing
// refuses a project that is not wired as a run would wire it now. Tests then write numbered, dated
// builds into the project's folder, publish them to a local folder that plays the share, and read
// the build number back to see which build stands under which name. The path here goes into both
// of Sales's fake programs and tells which program an update program serves.
const std::string kCheck = std::string(kNet) + "\\Sales.exe";

class PublishCliTest : public CliTest {
protected:
    const fs::path share = dir / "share";

    // The run wires the project for the network directory; without it each publish would be
    // refused for its wiring. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        CliTest::SetUp();
        const Result wired = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet});
        ASSERT_EQ(wired.exitCode, 0) << wired.err;
        fs::create_directory(share);
    }

    // Build `n` of both programs in the project's folder, dated `seconds` after the hour before now.
    void Build(int n, long seconds) {
        // The build number is also added to the size, so sizes differ between builds and between
        // the two programs: build 2 gives 8194 bytes for Sales.exe and 4098 for Update.exe, the
        // numbers the dry run test looks for.
        Spill(dir / "Sales.exe", FakeProgram(kCheck, n, 8192 + static_cast<std::size_t>(n)));
        Spill(dir / "Update.exe", FakeProgram(kCheck, n, 4096 + static_cast<std::size_t>(n)));
        // Dated after both files are written, since writing sets the time stamp to the present.
        SetTime(dir / "Sales.exe", seconds);
        SetTime(dir / "Update.exe", seconds);
    }
    // Sets access and modification time alike, counted from base_. As base_ is even, an odd number
    // of seconds falls into the same 2-second step as the even number before it.
    void SetTime(const fs::path& path, long seconds, long nanoseconds = 0) {
        const timespec times[2] = {{base_ + seconds, nanoseconds}, {base_ + seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    timespec Time(const fs::path& path) {
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_mtim;
    }
    // Names the share with --to each time, and `more` comes after the fixed options. Tests that
    // need other options, or no --to, build their own list.
    Result Publish(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--publish", "--project", (dir / "Sales.dpr").string(), "--to", share.string()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

private:
    // An hour ago, on an even second: FileAge counts in 2-second steps.
    const time_t base_ = (time(nullptr) - 3600) / 2 * 2;
};

// Wrong options must be caught before any work: exit status 2, the reason and the usage text on
// standard error, nothing on standard output, and the project's folder unchanged. A publish or
// rollback that is asked for properly but refused ends with 1 instead.
TEST_F(PublishCliTest, OptionsThatGoWithPublishAndRollback) {
    const std::string project = (dir / "Sales.dpr").string();
    const struct {
        std::vector<std::string> args;
        // The complete first line after the program's name: the check below wants a line end and
        // the usage text right behind it.
        const char* reason;
    } cases[] = {
        {{"--publish", "--rollback", "--project", project}, "--rollback makes no sense with --publish"},
        {{"--publish"}, "--project is missing"},
        {{"--rollback", "--to", "x"}, "--project is missing"},
        {{"--publish", "--project", project, "--net-dir", kNet}, "--net-dir makes no sense with --publish"},
        {{"--publish", "--project", project, "--update-name", "Fetch"}, "--update-name makes no sense with --publish"},
        {{"--publish", "--project", project, "--safe-update"}, "--safe-update makes no sense with --publish"},
        {{"--publish", "--project", project, "--compile-project"}, "--compile-project makes no sense with --publish"},
        {{"--rollback", "--project", project, "--compile-update"}, "--compile-update makes no sense with --rollback"},
        {{"--rollback", "--project", project, "--compiler", "dcc64.exe"}, "--compiler makes no sense with --rollback"},
        {{"--publish", "--check", "--project", project}, "--check makes no sense with --publish"},
        {{"--rollback", "--remove", "--project", project}, "--remove makes no sense with --rollback"},
        {{"--rollback", "--project", project, "--exe", "Sales.exe"}, "--exe makes no sense with --rollback"},
        {{"--rollback", "--project", project, "--update-exe", "Update.exe"}, "--update-exe makes no sense with --rollback"},
        {{"--project", project, "--net-dir", kNet, "--to", "share"}, "--to needs --publish or --rollback"},
        {{"--project", project, "--net-dir", kNet, "--exe", "Sales.exe"}, "--exe needs --publish"},
        {{"--check", "--project", project, "--net-dir", kNet, "--update-exe", "U.exe"}, "--update-exe needs --publish"},
        {{"--publish", "--project", project, "--to"}, "--to needs a value"},
        {{"--publish", "--project", project, "--exe="}, "--exe is empty"},
        {{"--publish", "--project", project, "--publish=yes"}, "--publish takes no value"},
    };
    // With both builds in place, a missing file cannot be what stops a publish.
    Build(1, 0);
    const auto before = SnapshotWithTimes(dir);
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.reason;
        EXPECT_TRUE(r.err.starts_with(std::string("pelimar-cli: ") + c.reason + "\nusage: pelimar-cli --project PATH")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(SnapshotWithTimes(dir), before) << c.reason;
    }
    // --to and --dry-run go with both.
    EXPECT_EQ(Run({"--rollback", "--project", project, "--to", share.string(), "--dry-run"}).exitCode, 1);
    // The rollback above gets 1, not 2: its options are accepted, but the empty share has no
    // previous build. This publish finds both builds under the names given and gets 0.
    EXPECT_EQ(Publish({"--dry-run", "--exe", (dir / "Sales.exe").string(), "--update-exe", (dir / "Update.exe").string()}).exitCode, 0);
}

// Four attempts on one share: build 1 goes out, build 2 is refused for its time stamp, build 3 is
// refused while it is held open, and the same build 3 goes out once it is closed.
TEST_F(PublishCliTest, PublishesWithTheBuildsTimeStampsAndTakesARefusedBuildNowhere) {
    Build(1, 0);
    // A fraction of a second that does not fit whole 100 ns units, so that the comparison below
    // shows how finely the stamp is carried over.
    SetTime(dir / "Sales.exe", 0, 123'456'789);
    Result r = Publish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(LinesOf(r.out)[0], "Published to " + share.string() + "/:");
    EXPECT_EQ(Snapshot(share), (std::map<std::string, std::string>{{"Sales.exe", Slurp(dir / "Sales.exe")},
                                                                   {"Update.exe", Slurp(dir / "Update.exe")}}));
    for (const char* name : {"Sales.exe", "Update.exe"}) {
        EXPECT_EQ(Time(share / name).tv_sec, Time(dir / name).tv_sec) << name;
        // Dividing by 100 drops the last two digits: 123456789 ns must arrive as 1234567 units,
        // and the remaining 89 ns may be lost.
        EXPECT_EQ(Time(share / name).tv_nsec / 100, Time(dir / name).tv_nsec / 100) << name << ": to Windows' 100 ns";
    }

    // One second later is the same FileAge: no desk would take it.
    Build(2, 1);
    const auto published = SnapshotWithTimes(share);
    // Build 1 is dated base_ and build 2 base_ + 1. base_ is even, so both lie in one 2-second
    // step and the later one does not count as newer.
    r = Publish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Nothing was published\nSales.exe (")) << r.err;
    EXPECT_NE(r.err.find(") is not newer than the published one ("), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("): desks take only a build with a later time stamp; build it again, or give " +
                                (dir / "Sales.exe").string() + " a new time stamp\n"))
        << r.err;
    EXPECT_EQ(SnapshotWithTimes(share), published);

    // Still being written: held open for writing, as a compiler holds its output.
    Build(3, 10);
    {
        // Open only within this block, so the file is closed again before the last publish.
        // O_CLOEXEC keeps the descriptor out of the program started by Publish, which leaves this
        // test process as the one writer.
        const pelimar::FileDescriptor compiler(open((dir / "Sales.exe").c_str(), O_WRONLY | O_CLOEXEC));
        r = Publish();
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Nothing was published\nthe compiler is still writing " + (dir / "Sales.exe").string() + "\n");
    EXPECT_EQ(SnapshotWithTimes(share), published);

    r = Publish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(BuildOf(Slurp(share / "Sales.exe")), 3);
    // Build 1, not 2: the refused build never reached the share, so build 3 replaced build 1.
    EXPECT_EQ(BuildOf(Slurp(share / "Sales.exe.previous")), 1);
    EXPECT_EQ(BuildOf(Slurp(share / "Update.exe.previous")), 1);
}

TEST_F(PublishCliTest, ADryRunSaysWhatItWouldDoAndWritesNothing) {
    Build(1, 0);
    ASSERT_EQ(Publish().exitCode, 0);
    Build(2, 60);
    // Has the form NAME.<mark>.pelimar-new that a run gives its own copies, which is why the dry
    // run lists it for removal.
    Spill(share / "Sales.exe.8de5f0c0ffee123.pelimar-new", "left by a killed run");
    const auto before = SnapshotWithTimes(dir);
    const Result r = Publish({"--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(SnapshotWithTimes(dir), before);
    const std::vector<std::string> lines = LinesOf(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "Would publish in " + share.string() + "/ (--dry-run: nothing is written):");
    EXPECT_EQ(lines[1], "  remove Sales.exe.8de5f0c0ffee123.pelimar-new");
    // This run's copies: NAME.<its mark>.pelimar-new.
    const std::string copy = lines[2].substr(lines[2].find(' ', 3) + 1, lines[2].find(" (") - lines[2].find(' ', 3) - 1);
    // The search from index 3 skips the two leading blanks and finds the one after "write", so the
    // cut runs from there to " (" and leaves the bare file name. The ASSERT guards the next cut,
    // which relies on this prefix and ending.
    ASSERT_TRUE(copy.starts_with("Update.exe.") && copy.ends_with(".pelimar-new")) << lines[2];
    // "Update.exe." has 11 characters and ".pelimar-new" has 12. From Update.exe.ab12.pelimar-new,
    // 27 characters long, 4 remain: ab12.
    const std::string mark = copy.substr(11, copy.size() - 11 - 12);
    EXPECT_TRUE(lines[2].starts_with("  write Update.exe." + mark + ".pelimar-new (4098 bytes, dated ")) << lines[2];
    // Both copies carry the same mark, and both are written in full before any published name
    // changes.
    EXPECT_TRUE(lines[3].starts_with("  write Sales.exe." + mark + ".pelimar-new (8194 bytes, dated ")) << lines[3];
    // The old file gets its second name by a link, and the rename then replaces it in one step, so
    // Update.exe is never absent from the share. The update program goes first: once the new
    // Sales.exe appears, its Update.exe is already there.
    EXPECT_EQ(lines[4], "  link Update.exe as Update.exe.previous");
    EXPECT_EQ(lines[5], "  rename Update.exe." + mark + ".pelimar-new to Update.exe");
    EXPECT_EQ(lines[6], "  link Sales.exe as Sales.exe.previous");
    EXPECT_EQ(lines[7], "  rename Sales.exe." + mark + ".pelimar-new to Sales.exe");
}

TEST_F(PublishCliTest, RollbackPutsThePreviousBuildBackNewerThanTheOneItReplaces) {
    Build(1, 0);
    ASSERT_EQ(Publish().exitCode, 0);
    // Because this stamp is ahead of the clock, a rollback that merely used the present time would
    // date build 1 earlier than the build it replaces, and desks would not take it.
    Build(2, 2 * 3600);  // dated an hour ahead of this clock
    ASSERT_EQ(Publish().exitCode, 0);
    // Read before the rollback: the update program must stay the same, and the replaced build's
    // time is what the new stamp is counted from.
    const std::string update = Slurp(share / "Update.exe");
    const timespec replaced = Time(share / "Sales.exe");

    const Result r = Run({"--rollback", "--project", (dir / "Sales.dpr").string(), "--to", share.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LinesOf(r.out)[0], "Rolled back in " + share.string() + "/:");
    EXPECT_EQ(BuildOf(Slurp(share / "Sales.exe")), 1);
    EXPECT_EQ(BuildOf(Slurp(share / "Sales.exe.previous")), 2);
    EXPECT_EQ(Time(share / "Sales.exe.previous").tv_sec, replaced.tv_sec);
    // Two seconds is one full FileAge step, the least that makes the build count as newer.
    EXPECT_EQ(Time(share / "Sales.exe").tv_sec, replaced.tv_sec + 2) << "two seconds after the build it replaced";
    EXPECT_EQ(Slurp(share / "Update.exe"), update) << "the update program stays";

    // Once more: the build that was replaced comes back.
    ASSERT_EQ(Run({"--rollback", "--project", (dir / "Sales.dpr").string(), "--to", share.string()}).exitCode, 0);
    EXPECT_EQ(BuildOf(Slurp(share / "Sales.exe")), 2);
    // The first rollback dated build 1 at replaced + 2, and this one must go past that, so build 2
    // returns at replaced + 4 and not with its old stamp.
    EXPECT_EQ(Time(share / "Sales.exe").tv_sec, replaced.tv_sec + 4);
}

// A rollback dates the build it puts back now: a fix built before it needs a later time stamp.
TEST_F(PublishCliTest, AFixBuiltBeforeARollbackGoesOnceItHasALaterTimeStamp) {
    Build(1, 0);
    ASSERT_EQ(Publish().exitCode, 0);
    Build(2, 60);
    ASSERT_EQ(Publish().exitCode, 0);
    // Newer than build 2 but still dated almost an hour ago. The rollback dates build 1 at the
    // present, so build 3 is then the older one.
    Build(3, 120);
    ASSERT_EQ(Run({"--rollback", "--project", (dir / "Sales.dpr").string(), "--to", share.string()}).exitCode, 0);

    const auto rolledBack = SnapshotWithTimes(share);
    Result r = Publish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("desks take only a build with a later time stamp; build it again, or give " + (dir / "Sales.exe").string() +
                         " a new time stamp"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(SnapshotWithTimes(share), rolledBack);

    // base_ lies 3600 or 3601 seconds before the fixture was made, so this is 5 or 6 seconds after
    // that moment. The stamp is later than the rollback's only if the runs above took less time
    // than that.
    SetTime(dir / "Sales.exe", 3600 + 6);  // what touch does, a little later than the rollback
    r = Publish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(BuildOf(Slurp(share / "Sales.exe")), 3);
}

// Two programs wired for one folder: with one update name the second is refused and the share
// stays as it is; with an update name of its own, both are published.
TEST_F(PublishCliTest, TwoProgramsInOneFolderNeedUpdateNamesOfTheirOwn) {
    const fs::path stock = dir / "stock";
    fs::create_directory(stock);
    std::string source = ReadGolden("usual/Sales.dpr");
    // 14 is the length of "program Sales;", so just the program's name changes and the rest of the
    // source stays as in the golden file.
    source.replace(source.find("program Sales;"), 14, "program Stock;");
    Spill(stock / "Stock.dpr", source);
    // Wires Stock.dpr under the given update name and writes its two builds. Both carry
    // Stock.exe's path, and the update program's file name follows `updateName`. A second call
    // wires the same source again under another name.
    const auto wireStock = [&](const std::string& updateName) {
        const Result wired = Run({"--project", (stock / "Stock.dpr").string(), "--net-dir", kNet, "--update-name", updateName});
        ASSERT_EQ(wired.exitCode, 0) << wired.err;
        Spill(stock / "Stock.exe", FakeProgram(std::string(kNet) + "\\Stock.exe", 1, 6000));
        Spill(stock / (updateName + ".exe"), FakeProgram(std::string(kNet) + "\\Stock.exe", 1, 3000));
    };
    const auto publishStock = [&] { return Run({"--publish", "--project", (stock / "Stock.dpr").string(), "--to", share.string()}); };

    Build(1, 0);
    ASSERT_EQ(Publish().exitCode, 0);
    wireStock("Update");
    const auto salesOnly = SnapshotWithTimes(share);
    // The Update.exe on the share carries Sales.exe's path, while this one carries Stock.exe's.
    // The shared name is what gets the publish refused.
    Result r = publishStock();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Nothing was published\n"
                     "Update.exe on the share serves \\\\server\\share\\sales\\Sales.exe, not \\\\server\\share\\sales\\Stock.exe: "
                     "replacing it would have that program's desks run this one's update program\n"
                     "  give Stock.exe an update name of its own: run again with --update-name StockUpdate (in the window, the "
                     "update-name box), build both programs again and publish\n"
                     "  or give Stock.exe a share folder of its own: run again with another --net-dir, build both and publish\n");
    // Stock.exe has no rival on the share, yet it is held back too: a publish goes through for
    // both programs or for neither.
    EXPECT_EQ(SnapshotWithTimes(share), salesOnly) << "the share is byte for byte as it was";

    wireStock("StockUpdate");
    r = publishStock();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Sales publishes once more, 60 seconds newer, to show that Stock's files beside its own do
    // not get in its way.
    Build(2, 60);
    r = Publish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(share / "Update.exe"), Slurp(dir / "Update.exe"));
    EXPECT_EQ(Slurp(share / "StockUpdate.exe"), Slurp(stock / "StockUpdate.exe"));
    EXPECT_EQ(Slurp(share / "Stock.exe"), Slurp(stock / "Stock.exe"));
}

TEST_F(PublishCliTest, RefusalsSayWhyAndWriteNothing) {
    Build(1, 0);
    const std::string project = (dir / "Sales.dpr").string();
    fs::remove(dir / "Update.exe");
    Result r = Publish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Nothing was published\n" + (dir / "Update.exe").string() +
                         " is missing: name the update program's build with --update-exe\n");

    // The publish above was refused, so the share is still empty and holds no Sales.exe.previous.
    r = Run({"--rollback", "--project", project, "--to", share.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Nothing was rolled back\nthere is no previous build to go back to: Sales.exe.previous is not in " +
                         share.string() + "/\n");

    // An inserted line edited by hand: --check's difference is the reason.
    std::string source = Slurp(dir / "Sales.dpr");
    const std::string beep = "{*}              messagebeep(0);";
    // Only the case of two letters changes. Pascal would read both lines alike, but the inserted
    // lines are compared character by character.
    source.replace(source.find(beep), beep.size(), "{*}              MessageBeep(0);");
    Spill(dir / "Sales.dpr", source);
    // Update.exe is still missing from the first step, yet the message names only the wiring, so
    // the wiring is checked before the builds are looked for.
    r = Publish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Nothing was published\n"
                     "Sales.dpr is not wired as a run would wire it now: line 31 of Sales.dpr is not what a run would write\n"
                     "    found:    {*}              MessageBeep(0);\n"
                     "    expected: {*}              messagebeep(0);\n");
    EXPECT_EQ(Snapshot(share), (std::map<std::string, std::string>{}));
}

// No --to: the SMB mount of the network directory's server and share, which this machine lacks.
TEST_F(PublishCliTest, WithoutToLinuxNeedsAMountedShare) {
    Build(1, 0);
    // Having no folder to publish to counts as a mistake in the options: status 2 with the usage
    // text, unlike the refusals above, which end with 1.
    const Result r = Run({"--publish", "--project", (dir / "Sales.dpr").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.starts_with("pelimar-cli: no folder here reaches \\\\server\\share\\sales\\: name the folder where it "
                                  "is mounted with --to\nusage: "))
        << r.err;
}

}  // namespace
