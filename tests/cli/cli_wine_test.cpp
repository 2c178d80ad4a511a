// pelimar-cli.exe as a process, with the stand-in compiler built for Windows; run under Wine.

#include <filesystem>

#include <gtest/gtest.h>

#include "compile_cases.h"
#include "fake_builds.h"
#include "golden.h"
#include "win32_system.h"
#include "win32_test_support.h"

namespace pelimar::cli_testing {
namespace {

namespace fs = std::filesystem;
using testing::ReadGolden;
using testing::Setting;
using testing::Slurp;
using testing::Spill;
using testing::TempFolder;
using testing::WithoutCarriageReturns;

constexpr const char* kNet = R"(\\server\share\sales)";

struct Result {
    DWORD exitCode = 999;
    std::string out;
    std::string err;
};

// The project, Sales.dpr, lies in a folder with a blank in its name, "My Sales", below the
// folder pelimar-cli.exe is started in.
class WineCliTest : public ::testing::Test {
protected:
    TempFolder folder{"My Sales"};
    const fs::path root = fs::path(folder.Path()).parent_path();
    const std::string project = folder.Path();

    void SetUp() override { Spill(folder / "Sales.dpr", ReadGolden("usual/Sales.dpr")); }

    // The stand-in compiler as `at`.
    std::string StandInAt(const fs::path& at) const {
        fs::create_directories(at.parent_path());
        fs::copy_file(FullPathName(PELIMAR_STAND_IN), at, fs::copy_options::overwrite_existing);
        return at.string();
    }

    static std::vector<std::string> Wired(const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--project", R"(My Sales\Sales.dpr)", "--net-dir", kNet};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Runs pelimar-cli.exe in `root` with `args`, its standard output and error each into a file.
    Result Run(const std::vector<std::string>& args) const {
        const std::string cli = FullPathName(PELIMAR_CLI);
        std::string line = CommandLineArgument(cli);
        for (const std::string& arg : args) line += ' ' + CommandLineArgument(arg);
        const std::string outPath = (root / "out.txt").string();
        const std::string errPath = (root / "err.txt").string();
        Result result;
        {
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            const auto create = [&](const std::string& path) {
                return FileHandle(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            };
            const FileHandle out = create(outPath);
            const FileHandle err = create(errPath);
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = out.Get();
            startup.hStdError = err.Get();
            PROCESS_INFORMATION info{};
            if (!CreateProcessA(cli.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, root.string().c_str(), &startup,
                                &info)) {
                ADD_FAILURE() << cli << " could not be started: " << SystemErrorText(GetLastError());
                return result;
            }
            const ObjectHandle process(info.hProcess);
            const ObjectHandle thread(info.hThread);
            EXPECT_EQ(WaitForSingleObject(process.Get(), 120000), WAIT_OBJECT_0) << "pelimar-cli.exe did not end";
            GetExitCodeProcess(process.Get(), &result.exitCode);
        }
        result.out = WithoutCarriageReturns(Slurp(outPath));
        result.err = WithoutCarriageReturns(Slurp(errPath));
        return result;
    }
};

// As on Linux: each compile ends before the next step begins, its output comes in order before
// the "Results" text, the project compiles whatever became of the update program, and each
// failed compile is named and makes the exit status 1. The compiler is found on PATH, in a
// quoted folder with a blank.
TEST_F(WineCliTest, EachCompileRunsToItsEndInTheProjectsFolderAndDecidesTheExitStatus) {
    StandInAt(root / "My Bin" / "dcc32.exe");
    char path[32768];
    const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    const Setting searched("PATH", (root / "nowhere").string() + ";\"" + (root / "My Bin").string() + "\";" +
                                       std::string(path, length < sizeof path ? length : 0));
    const Setting slow("STAND_IN_SLEEP_MS", "300");
    for (const CompileCase& c : CompileCases()) {
        SCOPED_TRACE(c.name);
        const Setting update("STAND_IN_EXIT_Update", c.updateStatus);
        const Setting sales("STAND_IN_EXIT_Sales", c.projectStatus);
        const Result r = Run(Wired(CompileOptions(c)));
        EXPECT_EQ(r.exitCode, static_cast<DWORD>(c.exitCode));
        EXPECT_EQ(r.out, ExpectedOutput(c, {project + "\\Update", "/Q/CC"}, {project + "\\Sales.dpr", "/Q"}, project));
        EXPECT_EQ(r.err, ExpectedErrors(c, "dcc32.exe"));
        EXPECT_TRUE(Slurp(folder / "Sales.dpr").starts_with("(* Lines beginning with {*} were inserted by Pelimar "));
    }
}

// --compiler as a path with blanks, a bare name found on PATH with ".exe" added, and a wrapper
// batch file with blanks in its name: each gets the sources as the stand-in reads them back,
// and the update compile's failure is said under the name given.
TEST_F(WineCliTest, CompilerGivenByPathWithBlanksByBareNameOrAsABatchFile) {
    const std::string withBlanks = StandInAt(root / "My Tools" / "fake dcc32.exe");
    StandInAt(root / "My Bin" / "fake64.exe");
    const std::string wrapper = (root / "My Tools" / "build it.cmd").string();
    Spill(wrapper, "@\"" + withBlanks + "\" %*\r\n@exit /b %errorlevel%\r\n");
    const Setting searched("PATH", (root / "My Bin").string());
    const Setting update("STAND_IN_EXIT_Update", "2");
    const std::string expected = StandInLines({project + "\\Update", "/Q/CC"}, project, "Update") +
                                 StandInLines({project + "\\Sales.dpr", "/Q"}, project, "Sales") + "Done!           \n";
    for (const std::string& compiler : {withBlanks, std::string("fake64"), wrapper}) {
        SCOPED_TRACE(compiler);
        const Result r = Run(Wired({"--compile-update", "--compile-project", "--compiler", compiler}));
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "pelimar-cli: " + compiler + " on Update.dpr exited with status 2\n");
    }
}

TEST_F(WineCliTest, CompilerThatCannotBeStartedIsNamedForEachSource) {
    const std::string missing = (root / "nowhere" / "dcc32.exe").string();
    const Result r = Run(Wired({"--compile-update", "--compile-project", "--compiler", missing}));
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.out, "Done!           \n");
    const std::string why = " could not be started: " + SystemErrorText(ERROR_FILE_NOT_FOUND) + "\n";
    EXPECT_EQ(r.err, "pelimar-cli: " + missing + " on Update.dpr" + why + "pelimar-cli: " + missing + " on Sales.dpr" + why);
}

// Where this machine reads the network directory (here a local folder, which Windows reads as
// it reads a share), a run and --check say that the update program there serves another
// program, which --publish would refuse to replace; the exit status stays what it was.
TEST_F(WineCliTest, ARunAndCheckNoteAnotherProgramsUpdateProgramInTheNetworkDirectory) {
    const std::string net = (root / "share").string();
    fs::create_directories(net);
    const std::vector<std::string> wire = {"--project", R"(My Sales\Sales.dpr)", "--net-dir", net};
    const auto with = [&](const std::string& option) {
        std::vector<std::string> args = wire;
        args.push_back(option);
        return args;
    };
    const std::string note = "pelimar-cli: Update.exe on the share serves " + net + "\\Stock.exe, not " + net +
                             "\\Sales.exe: replacing it would have that program's desks run this one's update program; "
                             "--publish will refuse to replace it: give Sales.exe an update name of its own: run again with "
                             "--update-name SalesUpdate (in the window, the update-name box), build both programs again and "
                             "publish; or give Sales.exe a share folder of its own: run again with another --net-dir, build "
                             "both and publish\n";
    Spill(fs::path(net) / "Update.exe", testing::FakeProgram(net + "\\Stock.exe", 1));

    Result r = Run(wire);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.err, note);
    r = Run(with("--check"));
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out, "wired\n");
    EXPECT_EQ(r.err, note);
    r = Run(with("--safe-update"));
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    r = Run(with("--check"));
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_TRUE(r.err.starts_with(note + "not wired: ")) << r.err;

    // This program's own update program, in another letter case: nothing to say.
    std::string upper = net + "\\SALES.EXE";
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    Spill(fs::path(net) / "Update.exe", testing::FakeProgram(testing::Utf16(upper), 1));
    r = Run(with("--safe-update"));
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace pelimar::cli_testing
