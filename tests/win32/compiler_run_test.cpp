#include "win32_system.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "win32_test_support.h"

namespace pelimar {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::Spill;
using testing::CurrentDirectory;
using testing::Setting;
using testing::TempFolder;
using testing::WithoutCarriageReturns;

// The name as given first (from the current folder), then PATH's folders in order for a name
// without a folder, ".exe" added to a name without an extension; folders are never programs.
TEST(ProgramSearch, FindsTheProgramAsACommandLineWould) {
    TempFolder folder;
    const fs::path root = folder.Path();
    // The same name in several places shows which one wins: dcc32.exe is in the current folder and
    // both bins, brcc32.exe in both bins only.
    for (const char* file : {R"(here\dcc32.exe)", R"(bin one\dcc32.exe)", R"(bin one\sub\tool.exe)", R"(bin one\brcc32.exe)",
                             R"(bin two\dcc64.exe)", R"(bin two\wrap.cmd)", R"(bin two\dcc32.exe)", R"(bin two\brcc32.exe)"}) {
        fs::create_directories((root / file).parent_path());
        Spill(root / file, "MZ");
    }
    // A folder named like a program sits earlier on the path than the real dcc64.exe, so the
    // search must pass over it and go on to "bin two".
    fs::create_directories(root / "bin one" / "dcc64.exe");
    // The path holds a folder that does not exist, an empty entry, a quoted folder with a blank
    // and one ending in a backslash; the search has to cope with each.
    const std::string path = (root / "nowhere").string() + ";;\"" + (root / "bin one").string() + "\";" +
                             (root / "bin two").string() + "\\";
    const CurrentDirectory here((root / "here").string());
    // "wrap" finds nothing because only ".exe" is added, never ".cmd". "sub\tool.exe" exists under
    // "bin one", but a name with a folder is not looked up along the path.
    const struct {
        std::string name;
        std::string found;  // empty: none
    } cases[] = {
        {"dcc32.exe", (root / "here" / "dcc32.exe").string()},
        {"dcc32", (root / "here" / "dcc32.exe").string()},
        {"DCC64", (root / "bin two" / "DCC64.exe").string()},
        {"wrap.cmd", (root / "bin two" / "wrap.cmd").string()},
        {"brcc32", (root / "bin one" / "brcc32.exe").string()},
        {"wrap", ""},
        {(root / "bin two" / "dcc32.exe").string(), (root / "bin two" / "dcc32.exe").string()},
        {R"(..\bin one\dcc32)", (root / "bin one" / "dcc32.exe").string()},
        {R"(sub\tool.exe)", ""},
        {"missing.exe", ""},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> found = FindProgram(c.name, path);
        if (c.found.empty()) {
            EXPECT_FALSE(found) << c.name << " found as " << found.value_or("");
        } else {
            ASSERT_TRUE(found) << c.name;
            // Compared without regard to case, since "DCC64" may come back spelled as asked or as
            // the file is named on disk.
            EXPECT_TRUE(lstrcmpiA(found->c_str(), c.found.c_str()) == 0) << c.name << " found as " << *found;
        }
    }
}

// Our standard output and error go to `file` for as long as this lives.
class OutputToFile {
public:
    explicit OutputToFile(const std::string& file) {
        // The handle is not inheritable, so a child process can write to the log only if
        // RunCompiler arranges for it to get the handle.
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
        file_ = FileHandle(CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        SetStdHandle(STD_OUTPUT_HANDLE, file_.Get());
        SetStdHandle(STD_ERROR_HANDLE, file_.Get());
    }
    ~OutputToFile() {
        // This body runs before file_ is destroyed, so the standard handles are back in place
        // before the log's handle closes.
        SetStdHandle(STD_OUTPUT_HANDLE, output_);
        SetStdHandle(STD_ERROR_HANDLE, errors_);
    }
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;

private:
    // Member initializers run before the constructor's body, so these two hold the handles from
    // before the swap.
    HANDLE output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE errors_ = GetStdHandle(STD_ERROR_HANDLE);
    FileHandle file_;
};

// The compiler (the stand-in, or a batch file that runs it) works in the folder it is given, on
// our standard handles, and its exit status says whether it succeeded. The project's folder
// holds what cmd.exe would read outside quotes.
TEST(CompilerRun, RunsInTheFolderOnOurStandardHandlesAndSaysHowItEnded) {
    TempFolder folder("R&D (my sales)");
    // The tools and the log lie beside the project's folder, not in it.
    const fs::path root = fs::path(folder.Path()).parent_path();
    const std::string standIn = (root / "My Tools" / "fake dcc32.exe").string();
    fs::create_directories(root / "My Tools");
    fs::copy_file(FullPathName(PELIMAR_STAND_IN), standIn);
    const std::string wrapper = (root / "My Tools" / "build it.cmd").string();
    Spill(wrapper, "@\"" + standIn + "\" %*\r\n@exit /b %errorlevel%\r\n");
    const std::string source = folder / "Sales.dpr";
    const std::string ran = "stand-in: [" + source + "] [/Q]\nstand-in: in " + folder.Path() + "\nstand-in: Sales done\n";
    const struct {
        std::string compiler;
        const char* status;  // the stand-in's
        CompilerRun::End end;
        std::string detail;
        std::string output;
    } cases[] = {
        {standIn, "0", CompilerRun::End::Succeeded, "", ran},
        {standIn, "2", CompilerRun::End::Failed, "exited with status 2", ran},
        {standIn, "0xC0000005", CompilerRun::End::Failed, "exited with status 0xC0000005", ran},
        {wrapper, "0", CompilerRun::End::Succeeded, "", ran},
        {wrapper, "3", CompilerRun::End::Failed, "exited with status 3", ran},
        {(root / "nowhere" / "dcc32.exe").string(), "0", CompilerRun::End::NotStarted,
         SystemErrorText(ERROR_FILE_NOT_FOUND), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compiler + " " + c.status);
        const Setting status("STAND_IN_EXIT_Sales", c.status);
        const std::string log = (root / "log.txt").string();
        CompilerRun run;
        {
            const OutputToFile output(log);
            run = Win32ConsoleSystem().RunCompiler(c.compiler, source, "/Q", folder.Path() + "\\");
        }
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.detail, c.detail);
        EXPECT_EQ(WithoutCarriageReturns(Slurp(log)), c.output);
    }
}

}  // namespace
}  // namespace pelimar
