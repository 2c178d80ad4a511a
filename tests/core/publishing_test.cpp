// What a publish and a rollback decide, seen through the recorder (what a dry run says) and
// then done for real on the same machine: the real run makes exactly the recorded changes.

#include <functional>

#include <gtest/gtest.h>

#include "publish_machine.h"

namespace pelimar {
namespace {

using namespace testing;

// One row of a table that RunCases plays out twice, once recorded and once for real. The expected
// values are shared by both passes, so a row cannot describe a dry run that says something other
// than what the real run does.
struct Case {
    const char* name;
    // Runs on a fresh PublishMachine: wired project, build 2 of both programs dated 10:01:00 in
    // the project's folder, nothing on the share. It may change the machine, the request or both,
    // and it runs before the snapshots, so what it writes does not count as a change made by the
    // run.
    std::function<void(PublishMachine&, PublishRequest&)> arrange;
    PublishOutcome outcome;
    // Compared whole, not as a fragment, so a change of wording in a refusal has to be made here
    // too. Empty where the run publishes.
    std::string reason;
    std::vector<std::string> operations;  // what a dry run records, and the real run then does
};

using Action = PublishResult (*)(const PublishRequest&, SystemServices&, PublishFiles&);

// Each case on a machine of its own: first through the recorder, which must leave every file as
// it was, then for real.
void RunCases(const std::vector<Case>& cases, Action action) {
    // A fresh machine for each row keeps the share's clock, its log and leftover files of one row
    // out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublishMachine machine;
        PublishRequest request = ToShare();
        c.arrange(machine, request);
        // Copies, taken after arrange and before the first action. They hold the state the dry run
        // must leave behind, and the real run then starts from that same state without any reset.
        const auto before = machine.share.files;
        const auto projectBefore = machine.system.files;

        // The recorder stands in front of the machine's own share, so the action decides from the
        // same files in both passes, and what it would change ends up in Operations() and not on
        // the share.
        RecordingPublishFiles recorder(machine.share);
        const PublishResult dry = action(request, machine.system, recorder);
        EXPECT_EQ(dry.outcome, c.outcome);
        EXPECT_EQ(dry.reason, c.reason);
        EXPECT_EQ(Described(recorder), c.operations);
        EXPECT_EQ(machine.share.files, before) << "a dry run writes nothing";
        // The log must be empty for two reasons. A change that was made and then undone would
        // leave the file map equal but still show here, and the real run below is compared with
        // the whole log, so one line logged by the dry run would spoil that comparison.
        EXPECT_EQ(machine.share.log, std::vector<std::string>{});

        // Same request, same machine, with nothing put back in between. Only the files argument
        // differs, which is what makes the two results comparable.
        const PublishResult real = action(request, machine.system, machine.share);
        EXPECT_EQ(real.outcome, c.outcome);
        EXPECT_EQ(real.reason, c.reason);
        EXPECT_EQ(machine.share.log, c.operations);
        // The lines told to the user must match as well as the operations, so a message that
        // depends on whether the change was really made fails here.
        EXPECT_EQ(real.done, dry.done);
        EXPECT_EQ(machine.system.files, projectBefore) << "the project and its update program stay as they are";
        // Refusals and successes alike must leave no working files. The names holding ".keep" are
        // passed over because one row plants them as files that have to survive:
        // "Stock.exe.1a.keep.pelimar-new" is skipped, while a remaining
        // "Update.exe.previous.3.pelimar-old" fails the row.
        for (const std::string& name : machine.ShareNames())
            EXPECT_FALSE(name.find(".keep") == std::string::npos && (name.ends_with(".pelimar-new") || name.ends_with(".pelimar-old")))
                << name << " is left";
    }
}

// Changes the first occurrence only; the two texts may differ in length. ASSERT_NE leaves this
// helper and not its caller: if the text is not found, the failure is recorded, the file stays
// unchanged and the row that called it still runs on.
void Replace(std::string& text, std::string_view what, std::string_view with) {
    const std::size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    text.replace(at, what.size(), with);
}

// The steps for an empty share: both copies are complete under names of their own before the first
// rename, and with nothing published there is no link to a previous build. Copy() takes its mark
// from FakeShare's default clock, so this list fits only rows that leave share.now alone.
const std::vector<std::string> kFirstPublish = {
    "write " + Copy("Update.exe") + " 2026-12-15 10:01:00",
    "write " + Copy("Sales.exe") + " 2026-12-15 10:01:00",
    "rename " + Copy("Update.exe") + " -> Update.exe",
    "rename " + Copy("Sales.exe") + " -> Sales.exe",
};

// Both over build 1 on the share, which has no previous build.
const std::vector<std::string> kRepublish = {
    "write " + Copy("Update.exe") + " 2026-12-15 10:01:00",
    "write " + Copy("Sales.exe") + " 2026-12-15 10:01:00",
    "link Update.exe -> Update.exe.previous",
    "rename " + Copy("Update.exe") + " -> Update.exe",
    "link Sales.exe -> Sales.exe.previous",
    "rename " + Copy("Sales.exe") + " -> Sales.exe",
};

// The rows start from a machine that would publish as it stands (the first row of the next test
// changes nothing) and spoil it in one respect. They all expect an empty list of operations, so a
// check that came after the first write would fail here. The locals are captured by reference,
// which holds because RunCases finishes before they go out of scope.
TEST(Publish, RefusesBeforeAnythingIsWritten) {
    const std::string program = kDir + "Sales.exe";
    const std::string update = kDir + "Update.exe";
    RunCases(
        {
            {"a project that was never wired",
             [](PublishMachine& m, PublishRequest&) { m.system.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr"); },
             PublishOutcome::Refused, "Sales.dpr holds no lines inserted by Pelimar: only a wired project says where its builds go", {}},
            {"a project whose update program is not what a run would write",
             [](PublishMachine& m, PublishRequest&) { Replace(m.system.files[kDir + "Update.dpr"], "'Error!'", "'Oops!'"); },
             PublishOutcome::Refused,
             "Sales.dpr is not wired as a run would wire it now: line 28 of Update.dpr is not what a run would write", {}},
            {"a project without its update program's source",
             [](PublishMachine& m, PublishRequest&) { m.system.files.erase(kDir + "Update.dpr"); }, PublishOutcome::Refused,
             "Sales.dpr is not wired as a run would wire it now: Update.dpr is missing", {}},
            {"no program built", [&](PublishMachine& m, PublishRequest&) { m.share.files.erase(program); }, PublishOutcome::Refused,
             program + " is missing: name the build with --exe (a build's output folder, such as Win32\\Release)", {}},
            {"no update program built", [&](PublishMachine& m, PublishRequest&) { m.share.files.erase(update); },
             PublishOutcome::Refused, update + " is missing: name the update program's build with --update-exe", {}},
            {"not a program at all", [&](PublishMachine& m, PublishRequest&) { m.share.files[program].bytes = "Sales.exe\r\n"; },
             PublishOutcome::Refused, program + " is not a Windows program: no MZ header", {}},
            {"an MZ header that points past the file",
             [&](PublishMachine& m, PublishRequest&) { m.share.files[program].bytes.resize(0x80); }, PublishOutcome::Refused,
             program + " is not a Windows program: no PE signature where its header points", {}},
            {"the update program is not a program",
             [&](PublishMachine& m, PublishRequest&) { m.share.files[update].bytes[0x80] = 'X'; }, PublishOutcome::Refused,
             update + " is not a Windows program: no PE signature where its header points", {}},
            {"the compiler still writes the program",
             [&](PublishMachine& m, PublishRequest&) { m.share.beingWritten.insert(program); }, PublishOutcome::Refused,
             "the compiler is still writing " + program, {}},
            {"the compiler still writes the update program",
             [&](PublishMachine& m, PublishRequest&) { m.share.beingWritten.insert(update); }, PublishOutcome::Refused,
             "the compiler is still writing " + update, {}},
            {"a program built from a source wired for another share",
             [&](PublishMachine& m, PublishRequest&) { m.share.files[program].bytes = FakeProgram("\\\\old\\apps\\Sales.exe", 2); },
             PublishOutcome::Refused,
             program + " does not hold its update check: " + kCheck +
                 " appears in it neither as 8-bit text nor as UTF-16 (a build of a source that is not wired, or of an old copy)",
             {}},
            {"a program of another name's check",
             [&](PublishMachine& m, PublishRequest&) { m.share.files[program].bytes = FakeProgram(kNetDir + "Sale.exe", 2); },
             PublishOutcome::Refused,
             program + " does not hold its update check: " + kCheck +
                 " appears in it neither as 8-bit text nor as UTF-16 (a build of a source that is not wired, or of an old copy)",
             {}},
            {"an update program for another program",
             [&](PublishMachine& m, PublishRequest&) { m.share.files[update].bytes = FakeProgram(kNetDir + "Stock.exe", 2); },
             PublishOutcome::Refused,
             update + " does not hold " + kCheck +
                 " as 8-bit text or as UTF-16, letter case aside: it is not the update program for Sales.exe",
             {}},
            {"an update program naming the program but not where it is fetched from",
             [&](PublishMachine& m, PublishRequest&) { m.share.files[update].bytes = FakeProgram("Sales.exe", 2); },
             PublishOutcome::Refused,
             update + " does not hold " + kCheck +
                 " as 8-bit text or as UTF-16, letter case aside: it is not the update program for Sales.exe",
             {}},
            {"a program one second newer than the published one: the same FileAge",
             [](PublishMachine& m, PublishRequest&) {
                 // A FileAge counts in steps of two seconds: 10:00:00 and 10:00:01 both become
                 // 10:00:00, so a desk would see no newer program. The contents differ (build 1
                 // against build 2), so the run cannot pass this off as the same build either.
                 m.OnShare(1, At(0));
                 m.Build(2, At(1));
             },
             PublishOutcome::Refused,
             "Sales.exe (2026-12-15 10:00:00) is not newer than the published one (2026-12-15 10:00:00): desks take only a build "
             "with a later time stamp; build it again, or give " + program + " a new time stamp",
             {}},
            {"a program older than the published one",
             [](PublishMachine& m, PublishRequest&) {
                 // Both files on the share are a minute newer than the builds, 10:02:00 against
                 // 10:01:00, yet the reason names Sales.exe: the program's date is reported ahead
                 // of the update program's.
                 m.OnShare(3, At(120));
                 m.Build(2, At(60));
             },
             PublishOutcome::Refused,
             "Sales.exe (2026-12-15 10:01:00) is not newer than the published one (2026-12-15 10:02:00): desks take only a build "
             "with a later time stamp; build it again, or give " + program + " a new time stamp",
             {}},
            {"a changed update program that is not newer",
             [&](PublishMachine& m, PublishRequest&) {
                 // Sales.exe keeps its date of 10:01:00 and passes; only the update program is set
                 // back to the published date. Equal dates are refused here because the contents
                 // differ. With equal contents the date does not matter, as a row of the next test
                 // shows.
                 m.OnShare(1, At(0));
                 m.share.files[update].time = At(0);
             },
             PublishOutcome::Refused,
             "Update.exe (2026-12-15 10:00:00) is not newer than the published one (2026-12-15 10:00:00): desks take only a build "
             "with a later time stamp; build it again, or give " + update + " a new time stamp",
             {}},
            {"--to a folder this machine knows as another share",
             [](PublishMachine& m, PublishRequest&) { m.system.universalNames["S:\\sales"] = "\\\\server\\other"; },
             PublishOutcome::Refused,
             "--to S:\\sales is \\\\server\\other, not \\\\server\\share\\sales\\, where Sales.dpr looks for its builds", {}},
            {"--to a folder that is not there", [](PublishMachine&, PublishRequest& r) { r.to = "T:\\none"; },
             PublishOutcome::Refused, "T:\\none\\: The system cannot find the path specified", {}},
            {"no --to and no folder known for the network directory", [](PublishMachine&, PublishRequest& r) { r.to.reset(); },
             PublishOutcome::NeedsFolder,
             "no folder here reaches \\\\server\\share\\sales\\: name the folder where it is mounted with --to", {}},
        },
        Publish);
}

// The expected lists fix the order: first the copies, then the update program into place, then the
// program. With the program last, a desk that finds the new Sales.exe on the share finds the
// update program that belongs to it there too. Lists are compared in order, so swapping two steps
// fails.
TEST(Publish, PutsTheUpdateProgramInPlaceFirstThenTheProgram) {
    RunCases(
        {
            {"both, to an empty share", [](PublishMachine&, PublishRequest&) {}, PublishOutcome::Published, "", kFirstPublish},
            {"both, over a published pair with an older previous build",
             [](PublishMachine& m, PublishRequest&) {
                 // Three generations: build 0 as .previous, build 1 published, build 2 to come. A
                 // link cannot take a name that exists, so the old .previous is first renamed
                 // aside, and it is removed only once the new build has its name. Afterwards build
                 // 2 is published, build 1 is .previous and build 0 is gone.
                 m.OnShare(1, At(0));
                 m.OnShare(0, At(-60), ".previous");
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Update.exe") + " 2026-12-15 10:01:00",
                 "write " + Copy("Sales.exe") + " 2026-12-15 10:01:00",
                 "rename Update.exe.previous -> Update.exe.previous.1.pelimar-old",
                 "link Update.exe -> Update.exe.previous",
                 "rename " + Copy("Update.exe") + " -> Update.exe",
                 "remove Update.exe.previous.1.pelimar-old",
                 "rename Sales.exe.previous -> Sales.exe.previous.1.pelimar-old",
                 "link Sales.exe -> Sales.exe.previous",
                 "rename " + Copy("Sales.exe") + " -> Sales.exe",
                 "remove Sales.exe.previous.1.pelimar-old",
             }},
            {"the update program only: the program on the share is this build",
             [](PublishMachine& m, PublishRequest&) {
                 // OnShare comes first because it writes both files; the next line then puts this
                 // very build over Sales.exe. The program is left out of the run and not refused
                 // for an equal date, and only the update program gets a copy, a link and a
                 // rename.
                 m.OnShare(1, At(0));
                 m.share.files[kShare + "Sales.exe"] = m.share.files[kDir + "Sales.exe"];
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Update.exe") + " 2026-12-15 10:01:00",
                 "link Update.exe -> Update.exe.previous",
                 "rename " + Copy("Update.exe") + " -> Update.exe",
             }},
            {"the program only: the update program on the share is this build, whatever its date",
             [](PublishMachine& m, PublishRequest&) {
                 // The update program on the share has the build's contents but the date 10:10:00,
                 // later than the build's 10:01:00. Were dates looked at before contents, this
                 // would be refused as not newer; equal contents mean there is nothing to replace.
                 m.OnShare(1, At(0));
                 m.share.files[kShare + "Update.exe"] = {m.share.files[kDir + "Update.exe"].bytes, At(600)};
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Sales.exe") + " 2026-12-15 10:01:00",
                 "link Sales.exe -> Sales.exe.previous",
                 "rename " + Copy("Sales.exe") + " -> Sales.exe",
             }},
            {"nothing to do: the share holds these builds",
             [](PublishMachine& m, PublishRequest&) {
                 // Both files match in contents and date, so no step remains. This is an outcome
                 // of its own, with a reason, and neither a refusal nor a publish with an empty
                 // list.
                 m.share.files[kShare + "Sales.exe"] = m.share.files[kDir + "Sales.exe"];
                 m.share.files[kShare + "Update.exe"] = m.share.files[kDir + "Update.exe"];
             },
             PublishOutcome::NothingToDo, "Sales.exe and Update.exe on the share are these builds already", {}},
            {"a program two seconds newer: the next FileAge",
             [](PublishMachine& m, PublishRequest&) {
                 // The smallest difference that counts: 10:00:58 and 10:01:00 are neighbouring
                 // FileAge steps. It is the counterpart of the refused row above, where one second
                 // fell within a single step.
                 m.OnShare(1, At(58));
                 m.Build(2, At(60));
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Update.exe") + " 2026-12-15 10:01:00",
                 "write " + Copy("Sales.exe") + " 2026-12-15 10:01:00",
                 "link Update.exe -> Update.exe.previous",
                 "rename " + Copy("Update.exe") + " -> Update.exe",
                 "link Sales.exe -> Sales.exe.previous",
                 "rename " + Copy("Sales.exe") + " -> Sales.exe",
             }},
            {"a check kept in UTF-16, as Delphi 2009 and later keep literals",
             [](PublishMachine& m, PublishRequest&) {
                 // In UTF-16 a character of this path takes two bytes, so a search for the 8-bit
                 // text alone would miss it. Only the bytes are replaced; the files keep the date
                 // 10:01:00, which is why the usual list of steps still fits.
                 m.share.files[kDir + "Sales.exe"].bytes = FakeProgram(Utf16(kCheck), 2);
                 m.share.files[kDir + "Update.exe"].bytes = FakeProgram(Utf16(kCheck), 2);
             },
             PublishOutcome::Published, "", kFirstPublish},
            {"builds named with --exe and --update-exe",
             [](PublishMachine& m, PublishRequest& r) {
                 // The builds are copied to the output folder and then erased from the project's
                 // folder. A run that ignored the two options would therefore be refused for a
                 // missing program and could not succeed by accident. The file names stay the
                 // same, so the share gets the usual names.
                 m.share.files[kDir + "Win32\\Release\\Sales.exe"] = m.share.files[kDir + "Sales.exe"];
                 m.share.files[kDir + "Win32\\Release\\Update.exe"] = m.share.files[kDir + "Update.exe"];
                 m.share.files.erase(kDir + "Sales.exe");
                 m.share.files.erase(kDir + "Update.exe");
                 r.exe = kDir + "Win32\\Release\\Sales.exe";
                 r.updateExe = kDir + "Win32\\Release\\Update.exe";
             },
             PublishOutcome::Published, "", kFirstPublish},
            {"the folder the platform knows for the network directory, without --to",
             [](PublishMachine& m, PublishRequest& r) {
                 // The counterpart of the row that ends in NeedsFolder: again no folder in the
                 // request, but here the share's side knows one. It is given without a closing
                 // backslash, and the run still writes to the same folder.
                 r.to.reset();
                 m.share.reachable = "S:\\sales";
             },
             PublishOutcome::Published, "", kFirstPublish},
            {"over the same program's update program, wired in another letter case",
             [](PublishMachine& m, PublishRequest&) {
                 // OnShare gives the pair its date and build number; the next line changes only
                 // the text in the update program. Windows paths ignore letter case, so this still
                 // serves the same Sales.exe and is replaced as usual, its old build kept as
                 // .previous.
                 m.OnShare(1, At(0));
                 m.share.files[kShare + "Update.exe"].bytes = FakeProgram("\\\\SERVER\\Share\\SALES\\sales.EXE", 1, 2048);
             },
             PublishOutcome::Published, "", kRepublish},
            {"over the same program's update program, kept in UTF-16",
             [](PublishMachine& m, PublishRequest&) {
                 // The published file is searched in both encodings too. If only the 8-bit text
                 // were looked for, the project's own update program would be taken for one that
                 // serves nobody, and the publish would be refused.
                 m.OnShare(1, At(0));
                 m.share.files[kShare + "Update.exe"].bytes = FakeProgram(Utf16(kCheck), 1, 2048);
             },
             PublishOutcome::Published, "", kRepublish},
            {"an update program built from a source wired in another letter case",
             [](PublishMachine& m, PublishRequest&) {
                 // Here it is the build to be published that differs in letter case, and in UTF-16
                 // at that. This is the tolerance the refusal words as "letter case aside"; the
                 // refusal for the program's own check has no such words.
                 m.share.files[kDir + "Update.exe"].bytes = FakeProgram(Utf16("\\\\Server\\SHARE\\Sales\\SALES.exe"), 2, 2048);
             },
             PublishOutcome::Published, "", kFirstPublish},
            {"--to naming the wired share in another letter case",
             [](PublishMachine& m, PublishRequest&) { m.system.universalNames["S:\\sales"] = "\\\\SERVER\\Share\\SALES"; },
             PublishOutcome::Published, "", kFirstPublish},
            {"copies and set-aside files left by a publish that was killed",
             [](PublishMachine& m, PublishRequest&) {
                 // Two leftovers in the form a run gives its names: a copy marked with an earlier
                 // start, and a set-aside file with the number 3. They are removed before the
                 // first copy is written, and the removals are part of the recorded list, so a dry
                 // run announces them.
                 m.share.files[kShare + Copy("Sales.exe", At(-100))] = {"part", At(0)};
                 m.share.files[kShare + "Update.exe.previous.3.pelimar-old"] = {"old", At(0)};
                 // Not ours: another program's, and a name no run of ours gives.
                 m.share.files[kShare + "Stock.exe.1a.keep.pelimar-new"] = {"stays", At(0)};
                 // These have a word where a run puts its mark or number. That they survive is
                 // shown by the log: removing one would add a line the expected list does not
                 // have. The ".keep" in their names is what lets them past RunCases' check for
                 // working files.
                 m.share.files[kShare + "Sales.exe.keep.pelimar-new"] = {"stays", At(0)};
                 m.share.files[kShare + "Sales.exe.previous.x1.keep.pelimar-old"] = {"stays", At(0)};
             },
             PublishOutcome::Published, "",
             {
                 "remove " + Copy("Sales.exe", At(-100)),
                 "remove Update.exe.previous.3.pelimar-old",
                 "write " + Copy("Update.exe") + " 2026-12-15 10:01:00",
                 "write " + Copy("Sales.exe") + " 2026-12-15 10:01:00",
                 "rename " + Copy("Update.exe") + " -> Update.exe",
                 "rename " + Copy("Sales.exe") + " -> Sales.exe",
             }},
        },
        Publish);
}

// Steps rounded to a FileAge, as the texts show them, cannot prove that the exact time is kept.
// This test compares the stored files themselves, after a real run without a recorder.
TEST(Publish, PublishedFilesCarryTheBuildsTimeStamps) {
    PublishMachine machine;
    machine.OnShare(1, At(0));
    // An odd second with a fraction on top, neither of which a FileAge can hold: the text below
    // shows 10:01:00 for it. A publish that set the date from the FileAge would lose more than a
    // second, and the comparison of the files would fail.
    machine.Build(2, At(61) + 1234567);
    const PublishResult result = Publish(ToShare(), machine.system, machine.share);
    ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    for (const char* name : {"Sales.exe", "Update.exe"}) {
        // Compares the whole entry, date included. A name missing from the share yields an empty
        // entry through operator[], which differs from the build and so still fails.
        EXPECT_EQ(machine.share.files[kShare + name], machine.share.files[kDir + name]) << name;
        EXPECT_EQ(machine.BuildOnShare(std::string(name) + ".previous"), 1) << name;
    }
    // The request says "S:\sales"; the result gives the folder with its closing backslash, ready
    // for a file name to be added.
    EXPECT_EQ(result.folder, kShare);
    // The program's rename is the last line because the program goes in last and the share had no
    // earlier .previous, whose set-aside file would otherwise be removed after it.
    EXPECT_EQ(result.done.back(),
              "renamed " + Copy("Sales.exe") + " to Sales.exe, replacing it in one step: the new build (2026-12-15 10:01:00)");
}

// Each file goes into place in one step where the share allows it, else by two renames; the
// output says which, and the share ends the same either way.
TEST(Publish, SaysWhichWayEachFileWentIntoPlace) {
    const std::string copy = Copy("Sales.exe");
    const std::string label = "the new build (2026-12-15 10:01:00)";
    // The system's text for a file in use, which the run quotes in its own message in the row
    // where the replace never succeeds.
    const std::string held = "The process cannot access the file because it is being used by another process";
    // The rows differ in what the share allows for Sales.exe. With a link, the name Sales.exe
    // leads to a complete program throughout. With two renames there is a moment between them when
    // the share has no Sales.exe, so that way is taken only after a link or the replace has
    // failed, and the output gives the cause.
    const struct {
        const char* name;
        std::function<void(FakeShare&)> arrange;
        std::vector<std::string> log;   // after the copy is written
        std::vector<std::string> done;  // after the copy is written, before the update program is said
        // Waits between tries, none after the last one: 20 tries make 19 waits, which at 250 ms is
        // 4.75 seconds. In that row the link already holds the name .previous when the run turns
        // to two renames, so the link is set aside first and removed at the end. A refused link
        // costs no wait.
        int pauses;
    } cases[] = {
        {"in one step", [](FakeShare&) {},
         {"link Sales.exe -> Sales.exe.previous", "rename " + copy + " -> Sales.exe"},
         {"linked Sales.exe as Sales.exe.previous", "renamed " + copy + " to Sales.exe, replacing it in one step: " + label}, 0},
        {"a share without hard links", [](FakeShare& s) { s.linkRefused = FileStatus::Unsupported; },
         {"rename Sales.exe -> Sales.exe.previous", "rename " + copy + " -> Sales.exe"},
         {"Sales.exe goes into place by two renames: the share makes no hard links (The request is not supported)",
          "renamed Sales.exe to Sales.exe.previous", "renamed " + copy + " to Sales.exe, the second of two renames: " + label},
         0},
        {"a link refused otherwise", [](FakeShare& s) { s.linkRefused = FileStatus::Failed; },
         {"rename Sales.exe -> Sales.exe.previous", "rename " + copy + " -> Sales.exe"},
         {"Sales.exe goes into place by two renames: linking it as Sales.exe.previous failed: Access is denied",
          "renamed Sales.exe to Sales.exe.previous", "renamed " + copy + " to Sales.exe, the second of two renames: " + label},
         0},
        {"the program held through every try of the replace",
         [&](FakeShare& s) { s.renameFaults.push_back({copy, "Sales.exe", FileStatus::InUse, -1, true}); },
         {"link Sales.exe -> Sales.exe.previous", "rename Sales.exe.previous -> Sales.exe.previous.1.pelimar-old",
          "rename Sales.exe -> Sales.exe.previous", "rename " + copy + " -> Sales.exe", "remove Sales.exe.previous.1.pelimar-old"},
         {"linked Sales.exe as Sales.exe.previous",
          "Sales.exe goes into place by two renames: another process held it through 19 waits of 250 ms (" + held + ")",
          "renamed the link Sales.exe.previous to Sales.exe.previous.1.pelimar-old", "renamed Sales.exe to Sales.exe.previous",
          "renamed " + copy + " to Sales.exe, the second of two renames: " + label, "removed Sales.exe.previous.1.pelimar-old"},
         kReplaceTries - 1},
        {"nothing published yet: nothing to replace", [](FakeShare& s) { s.files.erase(kShare + "Sales.exe"); },
         {"rename " + copy + " -> Sales.exe"}, {"renamed " + copy + " to Sales.exe: " + label}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishMachine machine;
        machine.OnShare(1, At(0));
        // With this build of Update.exe already on the share, the log holds steps for Sales.exe
        // alone. It has to follow OnShare, which writes build 1 under both names.
        machine.share.files[kShare + "Update.exe"] = machine.share.files[kDir + "Update.exe"];
        c.arrange(machine.share);
        // Asked after arrange, which erases the program in the last row, and before Publish, which
        // puts one there in any case.
        const bool published = machine.share.files.count(kShare + "Sales.exe") != 0;
        const PublishResult result = Publish(ToShare(), machine.system, machine.share);
        ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;

        // The copy is written in the same way in all rows, so the tables leave it out and it is
        // put in front here. The size in the first output line is that of the fake program, 4,096
        // bytes.
        std::vector<std::string> log = {"write " + copy + " 2026-12-15 10:01:00"};
        log.insert(log.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(machine.share.log, log);
        std::vector<std::string> done = {"wrote " + copy + " (4,096 bytes, dated 2026-12-15 10:01:00) and read it back: same size and hash"};
        done.insert(done.end(), c.done.begin(), c.done.end());
        // The file left alone is mentioned last, although an update program that is replaced goes
        // in before the program.
        done.push_back("Update.exe left as it was: the share holds this build already");
        EXPECT_EQ(result.done, done);
        EXPECT_EQ(machine.share.pauses, c.pauses);

        EXPECT_EQ(machine.BuildOnShare("Sales.exe"), 2);
        // Whichever way was taken, build 1 must be what .previous holds, and the replaced file
        // must not be lost. With nothing published before there is no .previous, which
        // BuildOnShare reports as -1.
        EXPECT_EQ(machine.BuildOnShare("Sales.exe.previous"), published ? 1 : -1);
        // The full list of names, so a leftover copy or set-aside file fails here under whatever
        // name. Erasing the second entry takes out Sales.exe.previous for the row that had nothing
        // to replace.
        std::vector<std::string> names = {"Sales.exe", "Sales.exe.previous", "Update.exe"};
        if (!published) names.erase(names.begin() + 1);
        EXPECT_EQ(machine.ShareNames(), names);
    }
}

// Two entries, not three: the first two literals have no comma between them and form one string.
// The next test compares this with a refusal's detail, and the note told to a run joins the two
// entries with "; ". The suggested name is the program's name followed by Update.
const std::vector<std::string> kWaysOut = {
    "give Sales.exe an update name of its own: run again with --update-name SalesUpdate (in the window, the update-name box), "
    "build both programs again and publish",
    "or give Sales.exe a share folder of its own: run again with another --net-dir, build both and publish",
};

// Two programs wired for one folder with one update name: the one published second would have
// the first one's desks fetch its update program, which copies in and starts the wrong program.
TEST(Publish, NeverReplacesAnotherProgramsUpdateProgram) {
    const std::string serves = "Update.exe on the share serves ";
    const std::string replacing = ", not " + kCheck + ": replacing it would have that program's desks run this one's update program";
    // The reason quotes the path as the file spells it, so the row in another letter case expects
    // "\\SERVER" back. In the row with three paths, separated by zero characters, readme.txt is
    // passed over because it is no .exe, and the next because a quotation mark cannot stand in a
    // Windows file name; that leaves Stock.exe to be named.
    const struct {
        const char* name;
        std::string published;  // the text in the update program on the share
        std::string reason;
    } cases[] = {
        {"another program's", kNetDir + "Stock.exe", serves + kNetDir + "Stock.exe" + replacing},
        {"another program's, kept in UTF-16", Utf16(kNetDir + "Stock.exe"), serves + kNetDir + "Stock.exe" + replacing},
        {"another program's, wired in another letter case", "\\\\SERVER\\share\\Sales\\Stock.exe",
         serves + "\\\\SERVER\\share\\Sales\\Stock.exe" + replacing},
        {"the first program it names: a file that is no program comes first",
         kNetDir + "readme.txt" + std::string(1, '\0') + kNetDir + "\"x.exe" + std::string(1, '\0') + kNetDir + "Stock.exe",
         serves + kNetDir + "Stock.exe" + replacing},
        {"one that names only the program, as older builds did", "Sales.exe",
         "Update.exe on the share does not serve " + kCheck + ", and it names no program it serves (no " + kNetDir +
             "NAME.exe in it): it is no update program wired for this folder, and replacing it would have whatever runs it "
             "run this one's update program"},
        {"not an update program of ours", "setup helper",
         "Update.exe on the share does not serve " + kCheck + ", and it names no program it serves (no " + kNetDir +
             "NAME.exe in it): it is no update program wired for this folder, and replacing it would have whatever runs it "
             "run this one's update program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishMachine machine;
        // The published file is older than the build, 10:00:00 against 10:01:00, so its date would
        // allow the replacement. The text in it is the only ground left for a refusal.
        machine.share.files[kShare + "Update.exe"] = {FakeProgram(c.published, 1, 2048), At(0)};
        const auto before = machine.share.files;
        RecordingPublishFiles recorder(machine.share);
        const PublishResult dry = Publish(ToShare(), machine.system, recorder);
        EXPECT_EQ(dry.outcome, PublishOutcome::Refused);
        EXPECT_EQ(dry.reason, c.reason);
        EXPECT_EQ(dry.detail, kWaysOut);
        // Not even the copies may be recorded: whom the file on the share serves has to be settled
        // before the first step.
        EXPECT_TRUE(recorder.Operations().empty());

        const PublishResult real = Publish(ToShare(), machine.system, machine.share);
        EXPECT_EQ(real.outcome, PublishOutcome::Refused);
        EXPECT_EQ(real.reason, c.reason);
        EXPECT_EQ(machine.share.log, std::vector<std::string>{});
        EXPECT_EQ(machine.share.files, before);
    }

    PublishMachine machine;
    machine.share.files[kShare + "Update.exe"] = {FakeProgram(kNetDir + "Stock.exe", 1, 2048), At(0)};
    // The file cannot be read, so the run cannot tell whom it serves. It refuses with the system's
    // error and does not go on as if the name were free. The wording differs from that for a build
    // in the project's folder, where the compiler is named as the one still writing.
    machine.share.beingWritten.insert(kShare + "Update.exe");
    const PublishResult held = Publish(ToShare(), machine.system, machine.share);
    EXPECT_EQ(held.outcome, PublishOutcome::Refused);
    EXPECT_EQ(held.reason, kShare + "Update.exe: The process cannot access the file because it is being used by another process");
    EXPECT_EQ(machine.share.log, std::vector<std::string>{});
}

// The way out names an update name the program could take: NAME where that would be too long,
// no program name, or the name it has.
TEST(Publish, TheWayOutNamesAnUpdateNameTheProgramCanTake) {
    // The suggestion is the program's name plus Update unless that cannot serve. For the second
    // row it is the name already in use; for the third it would be 37 characters long; for the
    // fourth it would be Sales-2Update, and a hyphen cannot stand in a Pascal identifier. Then the
    // placeholder NAME is shown.
    const struct {
        const char* exeName;
        const char* updateName;
        const char* suggested;
    } cases[] = {
        {"Sales.exe", "Update", "SalesUpdate"},
        {"Sales.exe", "SalesUpdate", "NAME"},
        {"AVeryLongProgramNameOfTwentySix.exe", "Update", "NAME"},
        {"Sales-2.exe", "Update", "NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeName);
        FakeSystem system;
        // Filled by hand and passed straight to the function, because the machine's project is
        // wired as Sales.exe and could not supply the other program names. The file on the share
        // serves Stock.exe in all rows, so an answer is due each time.
        JobFields fields;
        fields.NetDir = kNetDir;
        fields.ExeName = c.exeName;
        fields.UpdateName = c.updateName;
        const std::optional<AnotherProgramsUpdate> another =
            ServesAnotherProgram(FakeProgram(kNetDir + "Stock.exe", 1), fields, false, system);
        ASSERT_TRUE(another);
        // Asserted, not merely expected: the next check reads the first entry, which must exist.
        ASSERT_EQ(another->waysOut.size(), 2u);
        // The space at the end of the searched text makes it match a whole name, so a longer name
        // that merely begins with the suggested one does not pass.
        EXPECT_NE(another->waysOut[0].find("--update-name " + std::string(c.suggested) + " "), std::string::npos)
            << another->waysOut[0];
    }
}

// A run and --check say what a publish would refuse, where this machine reaches the share.
TEST(Publish, ARunIsToldOfAnotherProgramsUpdateProgramOnTheShare) {
    // The same finding as the refusal's reason, but told ahead of time to someone who is not
    // publishing yet. It therefore announces the refusal and carries both ways out in one line.
    const std::string another = "Update.exe on the share serves " + kNetDir + "Stock.exe, not " + kCheck +
                                ": replacing it would have that program's desks run this one's update program; --publish will "
                                "refuse to replace it: " + kWaysOut[0] + "; " + kWaysOut[1];
    // An empty reachable means no folder leads to the share, an empty published means it has no
    // Update.exe, and an empty note means nothing is said. The last row has another program's file
    // in place and still expects silence: what cannot be reached cannot be judged, and that is no
    // error for a run.
    const struct {
        const char* name;
        std::optional<std::string> reachable;
        std::optional<std::string> published;
        std::optional<std::string> note;
    } cases[] = {
        {"another program's update program", "S:\\sales", kNetDir + "Stock.exe", another},
        {"this program's", "S:\\sales\\", kCheck, std::nullopt},
        {"none there", "S:\\sales", std::nullopt, std::nullopt},
        {"the share out of reach", std::nullopt, kNetDir + "Stock.exe", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishMachine machine;
        machine.share.reachable = c.reachable;
        // The machine starts with an empty share, so leaving this out is all the row without an
        // update program needs.
        if (c.published) machine.share.files[kShare + "Update.exe"] = {FakeProgram(*c.published, 1), At(0)};
        JobFields fields;
        fields.ProjectDir = kDir;
        fields.ProjectFile = "Sales.dpr";
        fields.ExeName = "Sales.exe";
        fields.NetDir = kNetDir;
        fields.UpdateName = "Update";
        EXPECT_EQ(SharedUpdateProgramNote(fields, machine.system, machine.share), c.note);
    }
}

// The safe update program is wired as the safe one: the check that the project is wired as a
// run would wire it asks for the kind the project has.
TEST(Publish, AProjectWiredWithTheSafeUpdateProgramIsConsistent) {
    // The request is the ordinary one and does not mention the kind of update program. The publish
    // can succeed only if it learns the kind from the project; comparing with the plain one would
    // report a difference in Update.dpr.
    PublishMachine machine(true);
    EXPECT_EQ(Publish(ToShare(), machine.system, machine.share).outcome, PublishOutcome::Published);
}

// Which update program the project should have is what its check says: an update program of the
// other kind is the difference, whichever way round.
TEST(Publish, TakesTheWiringFromTheProjectsCheck) {
    for (const bool safe : {false, true}) {
        PublishMachine machine(safe);
        // A second project wired the other way, used only as the source of its Update.dpr. Being
        // const, it is read with at(), since operator[] could insert an entry.
        const PublishMachine other(!safe);
        // Only the update program's source is exchanged; Sales.dpr stays wired for its own kind.
        // The two now contradict each other, and the refusal must name Update.dpr as the file that
        // differs.
        machine.system.files[kDir + "Update.dpr"] = other.system.files.at(kDir + "Update.dpr");
        const PublishResult result = Publish(ToShare(), machine.system, machine.share);
        EXPECT_EQ(result.outcome, PublishOutcome::Refused) << safe;
        // The text is checked in two parts, around the line number, so the test does not depend on
        // where the two kinds of update program first differ.
        EXPECT_TRUE(result.reason.starts_with("Sales.dpr is not wired as a run would wire it now: line ")) << result.reason;
        EXPECT_NE(result.reason.find(" of Update.dpr is not what a run would write"), std::string::npos) << result.reason;
    }
}

// A rollback works on the program alone, through a copy, a link and a rename as a publish does.
// The row that leaves share.now alone gets 10:30:00, the fake share's default time. The others set
// the clock and must hand the same time to Copy(), or the marks in the names would not match.
TEST(Rollback, PutsThePreviousBuildBackDatedForEveryDesk) {
    RunCases(
        {
            {"the previous build back, dated now",
             [](PublishMachine& m, PublishRequest&) {
                 // Build 1 was made at 10:00:00, before the build it replaces, and desks take only
                 // a later time stamp. It therefore goes back dated with the share's clock,
                 // 11:00:00. The two builds change places: build 2 becomes .previous, where a
                 // second rollback would find it.
                 m.OnShare(2, At(60));
                 m.OnShare(1, At(0), ".previous");
                 m.share.now = At(3600);
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Sales.exe", At(3600)) + " 2026-12-15 11:00:00",
                 "rename Sales.exe.previous -> Sales.exe.previous.1.pelimar-old",
                 "link Sales.exe -> Sales.exe.previous",
                 "rename " + Copy("Sales.exe", At(3600)) + " -> Sales.exe",
                 "remove Sales.exe.previous.1.pelimar-old",
             }},
            {"a replaced build dated ahead of this clock: two seconds after it",
             [](PublishMachine& m, PublishRequest&) {
                 // The build to be replaced is dated 10:00:00 on the next day, while the clock
                 // says 11:00:00 today. Dating the old build now would make it older and no desk
                 // would take it, so it gets the replaced date plus one FileAge step: 10:00:02 on
                 // the 16th.
                 m.OnShare(2, At(86400));
                 m.OnShare(1, At(0), ".previous");
                 m.share.now = At(3600);
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Sales.exe", At(3600)) + " 2026-12-16 10:00:02",
                 "rename Sales.exe.previous -> Sales.exe.previous.1.pelimar-old",
                 "link Sales.exe -> Sales.exe.previous",
                 "rename " + Copy("Sales.exe", At(3600)) + " -> Sales.exe",
                 "remove Sales.exe.previous.1.pelimar-old",
             }},
            {"no program on the share: the previous build takes its name",
             [](PublishMachine& m, PublishRequest&) { m.OnShare(1, At(0), ".previous"); },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Sales.exe") + " 2026-12-15 10:30:00",
                 "rename Sales.exe.previous -> Sales.exe.previous.1.pelimar-old",
                 "rename " + Copy("Sales.exe") + " -> Sales.exe",
                 "remove Sales.exe.previous.1.pelimar-old",
             }},
            {"another program's update program on the share: a rollback does not look at it",
             [](PublishMachine& m, PublishRequest&) {
                 m.OnShare(2, At(60));
                 m.OnShare(1, At(0), ".previous");
                 // A publish over this file would be refused. The rollback replaces only
                 // Sales.exe, so whom Update.exe serves does not stop it, and no step in the list
                 // touches that file.
                 m.share.files[kShare + "Update.exe"].bytes = FakeProgram(kNetDir + "Stock.exe", 1);
                 m.share.now = At(3600);
             },
             PublishOutcome::Published, "",
             {
                 "write " + Copy("Sales.exe", At(3600)) + " 2026-12-15 11:00:00",
                 "rename Sales.exe.previous -> Sales.exe.previous.1.pelimar-old",
                 "link Sales.exe -> Sales.exe.previous",
                 "rename " + Copy("Sales.exe", At(3600)) + " -> Sales.exe",
                 "remove Sales.exe.previous.1.pelimar-old",
             }},
            {"no previous build", [](PublishMachine& m, PublishRequest&) { m.OnShare(2, At(60)); }, PublishOutcome::Refused,
             "there is no previous build to go back to: Sales.exe.previous is not in S:\\sales\\", {}},
            {"a project that was never wired",
             [](PublishMachine& m, PublishRequest&) {
                 // The previous build is there, so the missing wiring is the only thing left that
                 // can stop the rollback.
                 m.OnShare(1, At(0), ".previous");
                 m.system.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr");
             },
             PublishOutcome::Refused, "Sales.dpr holds no lines inserted by Pelimar: only a wired project says where its builds go", {}},
        },
        Rollback);
}

TEST(Rollback, TheRolledBackFileIsNewerThanTheOneItReplacedAndTheUpdateProgramStays) {
    // With the clock at 60 seconds past the first date, the values cover both sides of the choice.
    // For 60 and 61 the clock is later and wins with 120. For 7200 and for 400 days the replaced
    // build is ahead of the clock, and its date plus two seconds is used, 7202 in the first of
    // these.
    for (const std::int64_t replacedAt : {std::int64_t{60}, std::int64_t{61}, std::int64_t{7200}, std::int64_t{400 * 86400}}) {
        SCOPED_TRACE(replacedAt);
        PublishMachine machine;
        machine.OnShare(2, At(replacedAt));
        machine.OnShare(1, At(0), ".previous");
        machine.share.now = At(120);
        // A copy taken before the rollback, so the comparison at the end covers both the contents
        // and the date of the update program.
        const auto update = machine.share.files[kShare + "Update.exe"];
        const PublishResult result = Rollback(ToShare(), machine.system, machine.share);
        ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
        const FakeShare::File& back = machine.share.files[kShare + "Sales.exe"];
        const FakeShare::File& replaced = machine.share.files[kShare + "Sales.exe.previous"];
        EXPECT_EQ(BuildOf(back.bytes), 1);
        EXPECT_EQ(BuildOf(replaced.bytes), 2);
        EXPECT_EQ(replaced.time, At(replacedAt)) << "the replaced build keeps its date";
        // Compares the ages and not the exact times, because desks go by the age. A build one
        // second later could share the age of the one it replaced and would never be fetched.
        EXPECT_GT(machine.share.AgeOf(back.time), machine.share.AgeOf(replaced.time));
        // Two seconds, not one: after a build dated 12:00:00, the time 12:00:01 still packs to the
        // same age, while 12:00:02 is the next.
        EXPECT_EQ(back.time, std::max(At(120), At(replacedAt + 2)));
        EXPECT_EQ(machine.share.files[kShare + "Update.exe"], update);
        EXPECT_EQ(result.done.back(), "the build it replaced (" + AgeText(machine.share.AgeOf(At(replacedAt))) +
                                          ") is now Sales.exe.previous");
    }
}

// The publish and rollback rules rest on two properties shown here: ages compared as plain
// integers follow the order of time, and two times within one two-second step are equal.
TEST(FileAge, PacksTheLocalTimeAsDosDoesInTwoSecondSteps) {
    // The first day the format can hold. Years count from 1980 and add nothing here, the month
    // starts at bit 21 and the day at bit 16, and midnight leaves the lower 16 bits zero.
    EXPECT_EQ(DosFileAge(1980, 1, 1, 0, 0, 0), (1 << 21) | (1 << 16));
    // Seconds are stored halved: 59 becomes 29, which reads back as 58.
    EXPECT_EQ(AgeText(DosFileAge(2026, 12, 15, 10, 30, 59)), "2026-12-15 10:30:58");
    EXPECT_EQ(DosFileAge(2026, 12, 15, 10, 30, 58), DosFileAge(2026, 12, 15, 10, 30, 59));
    EXPECT_LT(DosFileAge(2026, 12, 15, 10, 30, 59), DosFileAge(2026, 12, 15, 10, 31, 0));
    // The year sits above the month and the day, so the step to January outweighs the fall of all
    // the lower fields.
    EXPECT_LT(DosFileAge(2026, 12, 31, 23, 59, 59), DosFileAge(2027, 1, 1, 0, 0, 0));
    // Years before 1980 would need a negative offset, which the format has no room for. They give
    // kNoAge, which is shown as "none" and not as a date.
    EXPECT_EQ(DosFileAge(1979, 12, 31, 23, 59, 59), kNoAge);
    EXPECT_EQ(AgeText(kNoAge), "none");
    // Half a second before 1970 belongs to second -1. Plain integer division would cut towards
    // zero and give 0, so this pins rounding down; the next line shows that a fraction just short
    // of a full second is not rounded up.
    EXPECT_EQ(UnixSecondsOf(FileTimeFromUnix(-1, 500'000'000)), -1);
    EXPECT_EQ(UnixSecondsOf(FileTimeFromUnix(1'797'325'200, 999'999'999)), 1'797'325'200);
}

}  // namespace
}  // namespace pelimar
