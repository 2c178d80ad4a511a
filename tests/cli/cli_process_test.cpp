#include <filesystem>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "golden.h"
#include "temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pelimar::testing::ReadGolden;
using pelimar::testing::Slurp;
using pelimar::testing::Spill;
using pelimar::testing::TempFolder;

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    TempFolder folder;
    const fs::path dir{folder.Path()};

    void SetUp() override { Spill(dir / "Sales.dpr", ReadGolden("usual/Sales.dpr")); }

    // Runs pelimar-cli in `dir` with `args`; `pathPrefix` goes in front of PATH.
    Result Run(std::vector<std::string> args, const std::string& pathPrefix = "") {
        args.insert(args.begin(), PELIMAR_CLI);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string_view(*e).starts_with("PATH=")) env.push_back("PATH=" + pathPrefix + (*e + 5));
            else env.push_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const fs::path out = fs::temp_directory_path() / ("pelimar-out-" + std::to_string(getpid()));
        const fs::path err = out.string() + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        pid_t pid = 0;
        Result result;
        if (posix_spawn(&pid, PELIMAR_CLI, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = Slurp(out);
        result.err = Slurp(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = Slurp(entry.path());
        return files;
    }

    // A stand-in compiler that records its arguments, one per line and a blank line per call,
    // in a single write so that two compilers running at once do not interleave.
    std::string StandInCompiler() {
        const fs::path bin = dir / "bin";
        fs::create_directory(bin);
        Spill(bin / "dcc32.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" '' >> \"" + (dir / "launches.log").string() + "\"\n");
        fs::permissions(bin / "dcc32.exe", fs::perms::owner_all);
        return bin.string() + ":";
    }

    // Waits (bounded) until `calls` compiler calls are recorded.
    std::string Launches(std::size_t calls) {
        std::string log;
        for (int i = 0; i < 500; ++i) {
            log = Slurp(dir / "launches.log");
            std::size_t found = 0;
            for (std::size_t at = log.find("\n\n"); at != std::string::npos; at = log.find("\n\n", at + 2)) ++found;
            if (found >= calls) break;
            usleep(10000);
        }
        return log;
    }
};

std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n')); }

const char* kNet = "\\\\server\\share\\sales";

TEST_F(CliTest, WiresTheProjectLikeTheWindow) {
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\nPlease compile Update.dpr and recompile Sales.dpr\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Sales.dpr")), WithoutFirstLine(ReadGolden("usual/Sales.expected.dpr")));
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Update.dpr")), WithoutFirstLine(ReadGolden("usual/Update.expected.dpr")));
    EXPECT_TRUE(Slurp(dir / "Sales.dpr").starts_with("(* Lines beginning with {*} were inserted by Pelimar "));
}

TEST_F(CliTest, SafeUpdateWritesTheSafeUpdateProgram) {
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet, "--safe-update"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\nPlease compile Update.dpr and recompile Sales.dpr\n");
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Update.dpr")), WithoutFirstLine(ReadGolden("safe/Update.expected.dpr")));
    EXPECT_EQ(WithoutFirstLine(Slurp(dir / "Sales.dpr")), WithoutFirstLine(ReadGolden("usual/Sales.expected.dpr")));
}

TEST_F(CliTest, RelativeProjectAndOtherUpdateName) {
    const Result r = Run({"--project=Sales.dpr", "--net-dir", kNet, "--update-name", "O'Brien ~1", "--compile-project"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\nPlease compile O'Brien ~1.dpr\n");
    EXPECT_NE(Slurp(dir / "O'Brien ~1.dpr").find("program O'Brien ~1;\r\n"), std::string::npos);
    EXPECT_NE(Slurp(dir / "Sales.dpr").find("+'O''Brien ~1.exe';\r\n"), std::string::npos);
}

TEST_F(CliTest, CompileOptionsStartTheCompilerWithPathAndSwitches) {
    const std::string path = StandInCompiler();
    const Result r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet, "--compile-update", "--compile-project"}, path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Done!           \n");
    const std::string log = Launches(2);
    // The two compilers run independently; either may record first.
    const std::string update = (dir / "Update").string() + "\n/Q/CC\n\n";
    const std::string project = (dir / "Sales.exe").string() + "\n/Q\n\n";
    EXPECT_TRUE(log == update + project || log == project + update) << log;
}

TEST_F(CliTest, UsageErrorsExitTwoAndTouchNothing) {
    const std::string project = (dir / "Sales.dpr").string();
    const struct {
        std::vector<std::string> args;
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
        {{"--project", project, "--net-dir", kNet, "--update-name", std::string(32, 'u')}, "--update-name is longer than 31 characters"},
        {{"--project", project, "--project", project, "--net-dir", kNet}, "--project is given twice"},
        {{"--project", project, "--net-dir", kNet, "--compile-update=yes"}, "--compile-update takes no value"},
    };
    const auto before = Snapshot();
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.reason;
        EXPECT_TRUE(r.err.starts_with(std::string("pelimar-cli: ") + c.reason + "\nusage: pelimar-cli --project PATH")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Snapshot(), before) << c.reason;
    }
}

TEST_F(CliTest, AFailedStepExitsOneWithTheErrorText) {
    Spill(dir / "Bad.dpr", "program Bad;\r\nbegin\r\nend.\r\n");
    Result r = Run({"--project", (dir / "Bad.dpr").string(), "--net-dir", kNet});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("Could not modify Bad.dpr\n")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(dir / "Bad.dpr"), "program Bad;\r\nbegin\r\nend.\r\n");

    const std::string old = "{created 1.12.2026 by Pelimar}\r\nold\r\n";
    Spill(dir / "Update.dpr", old);
    fs::permissions(dir / "Update.dpr", fs::perms::owner_read | fs::perms::group_read);
    r = Run({"--project", (dir / "Sales.dpr").string(), "--net-dir", kNet});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Could not create Update\nUpdate.dpr: the file is read-only\n");
    EXPECT_EQ(Slurp(dir / "Sales.dpr"), ReadGolden("usual/Sales.dpr"));
    EXPECT_EQ(Slurp(dir / "Update.dpr"), old);
}

TEST_F(CliTest, HelpAndVersion) {
    Result r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("usage: pelimar-cli --project PATH --net-dir DIR")) << r.out;
    r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("pelimar-cli ")) << r.out;
}

}  // namespace
