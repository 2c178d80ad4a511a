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

const std::string kDir = "C:\\Work\\Sales\\";

// Sales.dpr, wired by a run with `safe` and `updateName`.
void Wire(FakeSystem& system, bool safe, const std::string& updateName = "Update") {
    RunRequest run;
    run.project = kDir + "Sales.dpr";
    run.netDir = kSalesNetDir;
    run.updateName = updateName;
    run.safeUpdate = safe;
    Job job(system);
    ASSERT_EQ(job.Run(run).outcome, RunOutcome::Done);
}

TEST(SafeChoice, FollowsWhatStandsInTheProjectsFolder) {
    const struct {
        const char* name;
        std::function<void(FakeSystem&)> arrange;
        std::string updateBox;
        bool safe;
    } cases[] = {
        {"wired with the safe update program", [](FakeSystem& s) { Wire(s, true); }, "Update", true},
        {"wired with the default one", [](FakeSystem& s) { Wire(s, false); }, "Update", false},
        {"never wired", [](FakeSystem&) {}, "Update", false},
        {"the update program the check names, not the box's",
         [](FakeSystem& s) {
             Wire(s, true, "Fetch");
             s.files[kDir + "Update.dpr"] = s.files[kDir + "Fetch.dpr"];
             Wire(s, false, "Fetch");
         },
         "Update", false},
        {"safe under the name the check gives, whatever the box says", [](FakeSystem& s) { Wire(s, true, "Fetch"); }, "Update",
         true},
        {"not wired: the update program the box names", [](FakeSystem& s) {
             Wire(s, true, "Fetch");
             s.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr");
         },
         "Fetch", true},
        {"a safe-looking update program Pelimar did not write",
         [](FakeSystem& s) {
             Wire(s, true);
             std::string& update = s.files[kDir + "Update.dpr"];
             update = "{ mine }" + update.substr(update.find("\r\n"));
         },
         "Update", false},
        {"no project file", [](FakeSystem& s) { s.files.erase(kDir + "Sales.dpr"); }, "Update", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.folders.insert("C:\\Work\\Sales");
        system.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr");
        c.arrange(system);
        EXPECT_EQ(StandsWiredSafe(kDir + "Sales.dpr", c.updateBox, system), c.safe);
        EXPECT_EQ(StandsWiredSafe("\"" + kDir + "Sales.dpr\"", c.updateBox, system), c.safe) << "as a box shows it, quoted";
    }
}

}  // namespace
}  // namespace pelimar
