// A write that the platform layer refuses, seen through the whole run on the real file system.

#include <gtest/gtest.h>

#include "golden.h"
#include "native_system.h"
#include "project_folder.h"

namespace pelimar {
namespace {

using namespace testing;

// The machine's own services, except that replacing the file whose name ends in `failing`
// fails and compiler launches are only recorded.
class FailingWrites final : public SystemServices {
public:
    // The name is matched against the end of a path, so a bare file name such as "Update.res" is
    // enough and the temporary folder need not be known.
    explicit FailingWrites(std::string failing) : failing_(std::move(failing)) {}

    std::vector<Launch> launches;
    // Refused paths in the order of the attempts. The test wants exactly one, so a run that tried
    // the same file twice would show up here.
    std::vector<std::string> refused;

    std::string TimeStamp() override { return native_.TimeStamp(); }
    bool LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                        std::string&) override {
        // The record takes source, switches, compiler, which is not the order of the parameters.
        launches.push_back({source, switches, compiler});
        return true;
    }
    CompilerRun RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                            const std::string& folder) override {
        launches.push_back({source, switches, compiler, folder});
        // Reports a successful end though nothing was started, so the test needs no compiler on
        // the machine.
        return {CompilerRun::End::Succeeded, {}};
    }
    PathStyle Paths() const override { return native_.Paths(); }
    std::string FullPath(const std::string& path) override { return native_.FullPath(path); }
    NetworkFamily Network() const override { return native_.Network(); }
    std::optional<std::string> UniversalName(const std::string& path) override { return native_.UniversalName(path); }
    std::optional<std::vector<ConnectedResource>> ConnectedDiskResources() override { return native_.ConnectedDiskResources(); }
    bool PathExists(const std::string& path) override { return native_.PathExists(path); }
    bool IsFolder(const std::string& path) override { return native_.IsFolder(path); }
    bool SameFile(const std::string& a, const std::string& b) override { return native_.SameFile(a, b); }
    std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) override {
        return native_.ReadWholeFile(path, error);
    }
    bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) override {
        // The refusal comes before the native layer is called, so nothing of the refused file
        // reaches the disk. With `failing_` set to "Update.res", a write of "/tmp/x/Update.dpr"
        // goes through and one of "/tmp/x/Update.res" is refused.
        if (path.ends_with(failing_)) {
            refused.push_back(path);
            error = "refused";
            return false;
        }
        return native_.WriteFileAtomically(path, content, error);
    }
    std::string AnsiToUtf8(const std::string& text) override { return native_.AnsiToUtf8(text); }

private:
    NativeSystem native_;
    std::string failing_;
};

TEST(FailingPlatformWrite, TheRunStopsAtTheFailedStepAndTheProjectKeepsEveryByte) {
    // The rows follow the order of the run's writes: update program, its resources, project.
    // `names` is what the steps ahead of the refused one leave behind: a refused "Update.res"
    // still leaves "Update.dpr", and a refused "Sales.dpr" leaves both.
    const struct {
        const char* failing;
        RunOutcome outcome;
        const char* message;
        std::vector<std::string> names;
    } cases[] = {
        {"Update.dpr", RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr"}},
        {"Update.res", RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "Update.dpr"}},
        {"Sales.dpr", RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    };
    const std::string source = ReadGolden("usual/Sales.dpr");
    for (const auto& c : cases) {
        TempFolder folder;
        Spill(folder / "Sales.dpr", source);
        // Each row gets a new folder and a new object, so the counts of refusals and launches
        // belong to one run.
        FailingWrites system(c.failing);
        const JobRun run = RunJob(system, folder / "Sales.dpr", true);
        EXPECT_EQ(run.outcome, c.outcome) << c.failing;
        // RunJob keeps a message just when the result has a text, so a run that said nothing fails
        // here as well.
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message}) << c.failing;
        EXPECT_EQ(system.refused.size(), 1u) << c.failing;
        EXPECT_EQ(Slurp(folder / "Sales.dpr"), source) << c.failing;
        EXPECT_EQ(folder.Names(), c.names) << c.failing;
        // The update program is compiled once written with its resources; the project never, as
        // it was not rewritten.
        const bool updateWritten = c.outcome == RunOutcome::ModifyFailed;
        EXPECT_EQ(system.launches.size(), updateWritten ? 1u : 0u) << c.failing;
        // `launches` is empty in the two create rows, so this loop tests the one launch of the
        // modify row.
        for (const Launch& launch : system.launches) EXPECT_EQ(launch.switches, "/Q/CC") << c.failing;
    }
}

}  // namespace
}  // namespace pelimar
