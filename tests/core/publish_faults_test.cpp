// Faults injected through the share: in each, the share holds what the result says it holds,
// and no copy of ours is left on it.

#include <functional>

#include <gtest/gtest.h>

#include "publish_machine.h"
#include "share_swap.h"

namespace pelimar {
namespace {

using namespace testing;

// Build 1 published over build 0; build 2 to be published.
PublishMachine Republishing() {
    PublishMachine machine;
    machine.OnShare(1, At(0));
    // The suffix puts build 0 under the names that keep a replaced build. Both calls place
    // Sales.exe as well as Update.exe, and the cases below count on all four files.
    machine.OnShare(0, At(-60), ".previous");
    return machine;
}

// The publisher's own names end in ".pelimar-new" for a copy on its way in and in ".pelimar-old"
// for a build or link set aside. The result keeps the order of ShareNames().
std::vector<std::string> OursLeft(PublishMachine& machine) {
    std::vector<std::string> left;
    for (const std::string& name : machine.ShareNames())
        if (name.ends_with(".pelimar-new") || name.ends_with(".pelimar-old")) left.push_back(name);
    return left;
}

// The cases break a publish at successive steps. The copies are written and checked before any
// name changes, so a fault there leaves all four builds as they were. Update.exe then takes its
// name first, so a fault at Sales.exe finds Update.exe already at build 2.
TEST(PublishFaults, EachLeavesWhatItSaysOnTheShareAndNoCopyOfOurs) {
    const struct {
        const char* name;
        // Changes the share after the old builds are in place and before Publish runs. With 3,048
        // bytes left, the copy of Update.exe fits and the space ends within the 4,096 bytes of
        // Sales.exe; with 0 left, the copy of Update.exe already fails.
        std::function<void(FakeShare&)> fault;
        std::string reason;
        // What the result claims about the share; `builds` below is what is found there, so a
        // wrong claim and a wrong state show up separately.
        std::vector<std::string> onShare;
        std::map<std::string, int> builds;  // what stands on the share: name -> build, -1 for none
    } cases[] = {
        {"the share full half way through the program's copy",
         [](FakeShare& s) { s.spaceLeft = 2048 + 1000; },
         "writing " + Copy("Sales.exe") + " failed: There is not enough space on the disk",
         {"nothing on the share changed"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 1}, {"Update.exe.previous", 0}}},
        {"the share full at once", [](FakeShare& s) { s.spaceLeft = 0; },
         "writing " + Copy("Update.exe") + " failed: There is not enough space on the disk",
         {"nothing on the share changed"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 1}, {"Update.exe.previous", 0}}},
        {"the program's copy reads back otherwise", [](FakeShare& s) { s.readBackDiffers.insert(Copy("Sales.exe")); },
         Copy("Sales.exe") + " read back is not what was written: 4,096 bytes for 4,096 bytes, another hash",
         {"nothing on the share changed"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 1}, {"Update.exe.previous", 0}}},
        {"the server stamps the copy when it closes it", [](FakeShare& s) { s.timeNotKept.insert(Copy("Update.exe")); },
         Copy("Update.exe") + " did not keep its time stamp: 2026-12-15 10:30:00 instead of 2026-12-15 10:01:00",
         {"nothing on the share changed"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 1}, {"Update.exe.previous", 0}}},
        {"no links here, and the published program cannot be renamed",
         [](FakeShare& s) {
             // Without links the program itself has to be renamed to keep it as the previous
             // build. When that is refused, build 0, set aside earlier, must come back as
             // Sales.exe.previous.
             s.linkRefused = FileStatus::Unsupported;
             s.renameFaults.push_back({"Sales.exe", "Sales.exe.previous"});
         },
         "renaming Sales.exe to Sales.exe.previous failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 2}, {"Update.exe.previous", 1}}},
        {"the copy cannot replace the program: the link goes as the previous build comes back",
         [](FakeShare& s) { s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe"}); },
         "renaming " + Copy("Sales.exe") + " to Sales.exe failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 2}, {"Update.exe.previous", 1}}},
        {"the copy cannot replace the program, and the previous build cannot come back",
         [](FakeShare& s) {
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe"});
             // Blocks the way back as well. The link then stays as Sales.exe.previous, a second
             // name of build 1, and build 0 stays under its set-aside name. Both have to be
             // reported, since neither is what its name suggests.
             s.renameFaults.push_back({"Sales.exe.previous.1.pelimar-old", "Sales.exe.previous"});
         },
         "renaming " + Copy("Sales.exe") + " to Sales.exe failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was", "Sales.exe.previous: a second name of Sales.exe",
          "Sales.exe.previous.1.pelimar-old: the build that was Sales.exe.previous (renaming it back failed: Access is denied)"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 1}, {"Sales.exe.previous.1.pelimar-old", 0}, {"Update.exe", 2},
          {"Update.exe.previous", 1}}},
        {"a first publish of the program over nothing previous: the link goes when the copy cannot replace it",
         [](FakeShare& s) {
             // With no previous build, nothing is renamed over the link, so the link has to be
             // removed by itself. The case therefore expects no Sales.exe.previous afterwards.
             s.files.erase(kShare + "Sales.exe.previous");
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe"});
         },
         "renaming " + Copy("Sales.exe") + " to Sales.exe failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", -1}, {"Update.exe", 2}, {"Update.exe.previous", 1}}},
        {"no links here, the copy refused its name, and renamed back",
         [](FakeShare& s) {
             s.linkRefused = FileStatus::Unsupported;
             // By the time this is refused, the program has already been renamed to
             // Sales.exe.previous and nothing is called Sales.exe. Renaming it back restores the
             // name, and the result says so.
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe"});
         },
         "renaming " + Copy("Sales.exe") + " to Sales.exe failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was (renamed back)"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 2}, {"Update.exe.previous", 1}}},
        {"the replace held for good, then the second of the two renames refused, and renamed back",
         [](FakeShare& s) {
             // The -1 makes the refusal last, and `true` ties it to the replace. The plain rename
             // of the same pair, tried once the program is out of the way, meets the next entry
             // and fails with "Access is denied" instead.
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, -1, true});
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::Failed, -1, false});
         },
         "renaming " + Copy("Sales.exe") + " to Sales.exe failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was (renamed back)"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 2}, {"Update.exe.previous", 1}}},
        {"no links here, the copy refused its name, and the rename back refused",
         [](FakeShare& s) {
             s.linkRefused = FileStatus::Unsupported;
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe"});
             // With the way back refused too, Sales.exe stays missing and build 1 exists only as
             // Sales.exe.previous. Build 0 therefore keeps its set-aside name: renaming it back
             // would overwrite build 1.
             s.renameFaults.push_back({"Sales.exe.previous", "Sales.exe"});
         },
         "renaming " + Copy("Sales.exe") + " to Sales.exe failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)",
          "Sales.exe: missing; the build that stood there is Sales.exe.previous (renaming it back failed: Access is denied)",
          "Sales.exe.previous.1.pelimar-old: the build that was Sales.exe.previous"},
         {{"Sales.exe", -1}, {"Sales.exe.previous", 1}, {"Sales.exe.previous.1.pelimar-old", 0}, {"Update.exe", 2},
          {"Update.exe.previous", 1}}},
        {"the update program refused its name: the program is not tried",
         [](FakeShare& s) { s.renameFaults.push_back({Copy("Update.exe"), "Update.exe"}); },
         "renaming " + Copy("Update.exe") + " to Update.exe failed: Access is denied",
         {"Update.exe: as it was", "Sales.exe: as it was"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 1}, {"Update.exe.previous", 0}}},
        {"a desk holds the program for good: neither replaced nor renamed",
         [](FakeShare& s) {
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, -1, true});
             // The replace gives up first, then the rename that should move the program out of the
             // way is held as well. The reason names this second step, the last one tried.
             s.renameFaults.push_back({"Sales.exe", "Sales.exe.previous", FileStatus::InUse});
         },
         "renaming Sales.exe to Sales.exe.previous failed: The process cannot access the file because it is being used by "
         "another process",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Update.exe", 2}, {"Update.exe.previous", 1}}},
        {"the program held, and its link cannot be renamed aside",
         [](FakeShare& s) {
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, -1, true});
             // Once the replace has given up, the link has to clear the name Sales.exe.previous
             // for the program itself. It goes to ".2" because ".1" already holds build 0. Refused
             // here, it stays where it is, and so does build 0.
             s.renameFaults.push_back({"Sales.exe.previous", "Sales.exe.previous.2.pelimar-old"});
         },
         "renaming the link Sales.exe.previous to Sales.exe.previous.2.pelimar-old failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was", "Sales.exe.previous: a second name of Sales.exe",
          "Sales.exe.previous.1.pelimar-old: the build that was Sales.exe.previous"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 1}, {"Sales.exe.previous.1.pelimar-old", 0}, {"Update.exe", 2},
          {"Update.exe.previous", 1}}},
        {"the program held, its link set aside, then the program cannot be renamed: the set-aside link goes",
         [](FakeShare& s) {
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, -1, true});
             // Fails after the link has gone to ".2". Cleaning up means removing that link and
             // bringing build 0 back from ".1", so the share looks untouched for Sales.exe.
             s.renameFaults.push_back({"Sales.exe", "Sales.exe.previous"});
         },
         "renaming Sales.exe to Sales.exe.previous failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Sales.exe.previous.2.pelimar-old", -1}, {"Update.exe", 2},
          {"Update.exe.previous", 1}}},
        {"the program running from the share: its set-aside link cannot be removed after a failure, and is said",
         [](FakeShare& s) {
             s.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, -1, true});
             s.renameFaults.push_back({"Sales.exe", "Sales.exe.previous"});
             // The set-aside link is another name of build 1, so ".2" is expected to hold build 1.
             // The file outlives a failed publish and therefore has to be named in the result.
             s.removeRefused.insert("Sales.exe.previous.2.pelimar-old");
         },
         "renaming Sales.exe to Sales.exe.previous failed: Access is denied",
         {"Update.exe: the new build (2026-12-15 10:01:00)", "Sales.exe: as it was",
          "Sales.exe.previous.2.pelimar-old: a second name of the build that was Sales.exe before this publish (Access is denied); a "
          "later publish removes it"},
         {{"Sales.exe", 1}, {"Sales.exe.previous", 0}, {"Sales.exe.previous.2.pelimar-old", 1}, {"Update.exe", 2},
          {"Update.exe.previous", 1}}},
    };
    for (const auto& c : cases) {
        // Adds the case's name to the messages of all checks below in this round of the loop.
        SCOPED_TRACE(c.name);
        PublishMachine machine = Republishing();
        c.fault(machine.share);
        const PublishResult result = Publish(ToShare(), machine.system, machine.share);
        EXPECT_EQ(result.outcome, PublishOutcome::Failed);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.onShare, c.onShare);
        for (const auto& [name, build] : c.builds) EXPECT_EQ(machine.BuildOnShare(name), build) << name;
        // Ours that stay are said, and are those the case names with a build.
        std::vector<std::string> said;
        // Names ending in ".pelimar-new" are not collected here, so a copy left behind makes the
        // comparison fail.
        for (const auto& [name, build] : c.builds)
            if (build >= 0 && name.ends_with(".pelimar-old")) said.push_back(name);
        EXPECT_EQ(OursLeft(machine), said);
    }
}

// A desk copying the program holds it for a while: the replace, or a rename, waits, and then
// goes through; held for good, the replace gives up after kReplaceTries and two renames follow.
TEST(PublishFaults, ARefusalAsInUseIsTriedAgainForABoundedTime) {
    PublishMachine machine = Republishing();
    // Five refusals and then success on the sixth try, which makes five pauses.
    machine.share.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, 5});
    PublishResult result = Publish(ToShare(), machine.system, machine.share);
    EXPECT_EQ(result.outcome, PublishOutcome::Published);
    EXPECT_EQ(machine.share.pauses, 5);
    EXPECT_NE(std::find(result.done.begin(), result.done.end(), "Sales.exe was held by another process: replaced after 5 waits of 250 ms"),
              result.done.end());
    EXPECT_EQ(machine.BuildOnShare("Sales.exe"), 2);

    PublishMachine noLinks = Republishing();
    noLinks.share.linkRefused = FileStatus::Unsupported;
    // Without links the step that a desk can hold up is the renaming of the program itself, so the
    // message says "renamed" and not "replaced".
    noLinks.share.renameFaults.push_back({"Sales.exe", "Sales.exe.previous", FileStatus::InUse, 5});
    result = Publish(ToShare(), noLinks.system, noLinks.share);
    EXPECT_EQ(result.outcome, PublishOutcome::Published);
    EXPECT_EQ(noLinks.share.pauses, 5);
    EXPECT_NE(std::find(result.done.begin(), result.done.end(), "Sales.exe was held by another process: renamed after 5 waits of 250 ms"),
              result.done.end());

    PublishMachine held = Republishing();
    held.share.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::InUse, -1, true});
    held.share.renameFaults.push_back({"Sales.exe", "Sales.exe.previous", FileStatus::InUse});
    EXPECT_EQ(Publish(ToShare(), held.system, held.share).outcome, PublishOutcome::Failed);
    // No pause follows the last try of either step. With pauses of 250 ms, the totals below mean
    // 20 tries for the replace and 120 for the rename, so 19 + 119 = 138 pauses.
    EXPECT_EQ(held.share.pauses, (kReplaceTries - 1) + (kRenameTries - 1));
    EXPECT_EQ(kRenameTries * kRenamePauseMilliseconds, 30'000);
    // The replace gets the shorter time, as two renames are still to be tried after it.
    EXPECT_EQ(kReplaceTries * kRenamePauseMilliseconds, 5'000);

    PublishMachine refused = Republishing();
    refused.share.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe", FileStatus::Failed});
    EXPECT_EQ(Publish(ToShare(), refused.system, refused.share).outcome, PublishOutcome::Failed);
    EXPECT_EQ(refused.share.pauses, 0) << "only an in-use refusal is tried again";
}

// An older previous build still running from the share cannot be removed: it stays aside, under
// a name of ours, until a later publish can remove it.
TEST(PublishFaults, APreviousBuildStillRunningIsSetAsideAndRemovedLater) {
    PublishMachine machine = Republishing();
    // Build 0 receives this name when it is set aside. Failing to remove it must not fail the
    // publish, which is complete by then.
    machine.share.removeRefused.insert("Sales.exe.previous.1.pelimar-old");
    PublishResult result = Publish(ToShare(), machine.system, machine.share);
    ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    EXPECT_EQ(machine.BuildOnShare("Sales.exe.previous.1.pelimar-old"), 0);
    EXPECT_NE(std::find(result.done.begin(), result.done.end(),
                        "Sales.exe.previous.1.pelimar-old stays: Access is denied; a later publish removes it"),
              result.done.end());

    // Still running at the next publish: it stays, and the previous build goes aside under the
    // next free name, and away.
    machine.Build(3, At(120));
    result = Publish(ToShare(), machine.system, machine.share);
    ASSERT_EQ(result.outcome, PublishOutcome::Published) << result.reason;
    // ".1" is still taken by build 0, so build 1 went aside as ".2". That name can be removed,
    // which leaves ".1" as the only one.
    EXPECT_EQ(OursLeft(machine), std::vector<std::string>{"Sales.exe.previous.1.pelimar-old"});
    EXPECT_NE(std::find(result.done.begin(), result.done.end(), "renamed Sales.exe.previous to Sales.exe.previous.2.pelimar-old"),
              result.done.end());

    // Ended: the next publish removes both.
    machine.share.removeRefused.clear();
    machine.Build(4, At(180));
    ASSERT_EQ(Publish(ToShare(), machine.system, machine.share).outcome, PublishOutcome::Published);
    // This publish sets build 2 aside and removes it together with build 0 from the first one,
    // leaving build 4 with build 3 as its previous build.
    EXPECT_EQ(OursLeft(machine), std::vector<std::string>{});
    EXPECT_EQ(machine.BuildOnShare("Sales.exe"), 4);
    EXPECT_EQ(machine.BuildOnShare("Sales.exe.previous"), 3);
}

TEST(PublishFaults, ARollbackThatFailsKeepsThePreviousBuild) {
    PublishMachine machine;
    machine.OnShare(2, At(60));
    machine.OnShare(1, At(0), ".previous");
    // The refused rename starts from the copy's name: a rollback also brings its build in through
    // a copy. Sales.exe.previous is not moved for it, so after the failure builds 2 and 1 stand
    // where they stood.
    machine.share.renameFaults.push_back({Copy("Sales.exe"), "Sales.exe"});
    const PublishResult result = Rollback(ToShare(), machine.system, machine.share);
    EXPECT_EQ(result.outcome, PublishOutcome::Failed);
    // Only the program is listed, unlike after a failed publish, where Update.exe has a line of
    // its own.
    EXPECT_EQ(result.onShare, std::vector<std::string>{"Sales.exe: as it was"});
    EXPECT_EQ(machine.BuildOnShare("Sales.exe"), 2);
    EXPECT_EQ(machine.BuildOnShare("Sales.exe.previous"), 1);
    EXPECT_EQ(OursLeft(machine), std::vector<std::string>{});
}

}  // namespace
}  // namespace pelimar
