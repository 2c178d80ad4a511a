#include <cstdlib>

#include "cli_process.h"
#include "compile_cases.h"

namespace {

using namespace pelimar::cli_testing;

// An environment variable set for as long as this lives: pelimar-cli and its compilers inherit it.
class Setting {
public:
    Setting(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~Setting() { unsetenv(name_); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    const char* name_;
};

// The project lies in a folder of its own, with a blank in its name, below the one pelimar-cli
// is started in.
class CliCompileTest : public CliTest {
protected:
    const fs::path project = dir / "My Sales";
    const std::string folder = project.string();

    void SetUp() override {
        fs::create_directories(project);
        Spill(project / "Sales.dpr", ReadGolden("usual/Sales.dpr"));
    }

    // The stand-in compiler as `at`; the answer is its folder and ":", to put in front of PATH.
    std::string StandInAt(const fs::path& at) {
        fs::create_directories(at.parent_path());
        fs::copy_file(PELIMAR_STAND_IN, at, fs::copy_options::overwrite_existing);
        return at.parent_path().string() + ":";
    }

    static std::vector<std::string> Wired(const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--project", "My Sales/Sales.dpr", "--net-dir", kNet};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// Each compile ends before the next step begins: the compilers' lines come in order and before
// the "Results" text, the project compiles whatever became of the update program, and every
// failed compile is named and makes the exit status 1.
TEST_F(CliCompileTest, EachCompileRunsToItsEndInTheProjectsFolderAndDecidesTheExitStatus) {
    const std::string path = StandInAt(dir / "bin" / "dcc32.exe");
    const Setting slow("STAND_IN_SLEEP_MS", "300");
    for (const CompileCase& c : CompileCases()) {
        SCOPED_TRACE(c.name);
        const Setting update("STAND_IN_EXIT_Update", c.updateStatus);
        const Setting sales("STAND_IN_EXIT_Sales", c.projectStatus);
        const Result r = Run(Wired(CompileOptions(c)), path);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, ExpectedOutput(c, {folder + "/Update", "/Q/CC"}, {folder + "/Sales.dpr", "/Q"}, folder));
        EXPECT_EQ(r.err, ExpectedErrors(c, "dcc32.exe"));
        EXPECT_TRUE(Slurp(project / "Sales.dpr").starts_with("(* Lines beginning with {*} were inserted by Pelimar "));
    }
}

// A relative --compiler means what it means where pelimar-cli was started, though the compiler
// then runs in the project's folder, where a program of the same relative name fails.
TEST_F(CliCompileTest, ARelativeCompilerPathIsMeantFromTheCurrentFolder) {
    StandInAt(dir / "My Tools" / "fake dcc32");
    fs::create_directories(project / "My Tools");
    Spill(project / "My Tools" / "fake dcc32", "#!/bin/sh\nexit 9\n");
    fs::permissions(project / "My Tools" / "fake dcc32", fs::perms::owner_all);
    const Result r = Run(Wired({"--compile-project", "--compiler", "My Tools/fake dcc32"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, StandInLines({folder + "/Sales.dpr", "/Q"}, folder, "Sales") + "Done!\nPlease compile Update.dpr\n");
}

}  // namespace
