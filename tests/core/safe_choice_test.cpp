// Which wiring the window's safe choice starts from when it learns of a project.

#include <functional>

#include <gtest/gtest.h>

#include "fake_system.h"
#include "golden.h"
#include "safe_choice.h"
#include "wired_sales.h"

namespace pelimar {
namespace {

using namespace testing;

// Ends in a backslash so that file names can be appended directly.
const std::string kDir = "C:\\Work\\Sales\\";

// Sales.dpr, wired by a run with `safe` and `updateName`.
void Wire(FakeSystem& system, bool safe, const std::string& updateName = "Update") {
    // Sales.dpr has to be in the system already. ASSERT_EQ needs a function returning void, and
    // when it fails it leaves only this helper, not the test that called it.
    RunRequest run;
    run.project = kDir + "Sales.dpr";
    run.netDir = kSalesNetDir;
    run.updateName = updateName;
    run.safeUpdate = safe;
    Job job(system);
    ASSERT_EQ(job.Run(run).outcome, RunOutcome::Done);
}

// The update program a run with `safe` writes as `name`, on a machine of its own.
std::string UpdateProgramOf(bool safe, const std::string& name) {
    // The run gets its own fake system, so the project and other files it writes do not land in
    // the case being arranged; only the text of the update program is handed back.
    FakeSystem system;
    system.folders.insert("C:\\Work\\Sales");
    system.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr");
    Wire(system, safe, name);
    return system.files[kDir + name + ".dpr"];
}
std::string SafeUpdateProgram(const std::string& name = "Update") { return UpdateProgramOf(true, name); }
std::string DefaultUpdateProgram() { return UpdateProgramOf(false, "Update"); }

TEST(SafeChoice, FollowsWhatStandsInTheProjectsFolder) {
    // arrange changes a system that already holds an unwired Sales.dpr. updateBox is the name in
    // the window's box, which may differ from the name the project was wired with, and safe is the
    // expected answer.
    const struct {
        const char* name;
        std::function<void(FakeSystem&)> arrange;
        std::string updateBox;
        bool safe;
    } cases[] = {
        {"wired safe", [](FakeSystem& s) { Wire(s, true); }, "Update", true},
        {"wired with the default wiring", [](FakeSystem& s) { Wire(s, false); }, "Update", false},
        {"never wired", [](FakeSystem&) {}, "Update", false},
        {"the safe check, its update program gone",
         [](FakeSystem& s) {
             Wire(s, true);
             s.files.erase(kDir + "Update.dpr");
         },
         "Update", true},
        {"the safe check beside a default update program",
         [](FakeSystem& s) {
             Wire(s, true);
             s.files[kDir + "Update.dpr"] = DefaultUpdateProgram();
         },
         "Update", true},
        {"the default check beside the safe update program, as earlier versions wired it",
         [](FakeSystem& s) {
             Wire(s, false);
             s.files[kDir + "Update.dpr"] = SafeUpdateProgram();
         },
         "Update", true},
        {"the update program the check names, not the box's",
         [](FakeSystem& s) {
             // The project's check names Fetch, whose program is the default one. The safe
             // Update.dpr must not count, although the box says Update.
             Wire(s, false, "Fetch");
             s.files[kDir + "Update.dpr"] = SafeUpdateProgram();
         },
         "Update", false},
        {"the safe one under the name the check gives, whatever the box says",
         [](FakeSystem& s) {
             Wire(s, false, "Fetch");
             s.files[kDir + "Fetch.dpr"] = SafeUpdateProgram("Fetch");
         },
         "Update", true},
        {"not wired: the update program the box names", [](FakeSystem& s) { s.files[kDir + "Fetch.dpr"] = SafeUpdateProgram("Fetch"); },
         "Fetch", true},
        {"a safe-looking update program Pelimar did not write",
         [](FakeSystem& s) {
             Wire(s, false);
             const std::string update = SafeUpdateProgram();
             // Replaces only the first line and keeps the safe text from its line end on. The
             // answer turns to false, so the body alone does not make a file Pelimar's.
             s.files[kDir + "Update.dpr"] = "{ mine }" + update.substr(update.find("\r\n"));
         },
         "Update", false},
        {"no project file, a safe update program beside it",
         [](FakeSystem& s) {
             s.files.erase(kDir + "Sales.dpr");
             // With no project to read a name from, the name in the box decides which update
             // program is looked at.
             s.files[kDir + "Update.dpr"] = SafeUpdateProgram();
         },
         "Update", true},
        {"no project file", [](FakeSystem& s) { s.files.erase(kDir + "Sales.dpr"); }, "Update", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        // Folder and project are set up before arrange runs, because Wire needs both for its job
        // to finish.
        system.folders.insert("C:\\Work\\Sales");
        system.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr");
        c.arrange(system);
        EXPECT_EQ(StandsWiredSafe(kDir + "Sales.dpr", c.updateBox, system), c.safe);
        // The same path in double quotes must give the same answer.
        EXPECT_EQ(StandsWiredSafe("\"" + kDir + "Sales.dpr\"", c.updateBox, system), c.safe) << "as a box shows it, quoted";
    }
}

}  // namespace
}  // namespace pelimar
