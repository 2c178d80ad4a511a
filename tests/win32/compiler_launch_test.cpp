#include "win32_system.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "win32_test_support.h"

namespace pelimar {
namespace {

using testing::Slurp;
using testing::TempFolder;
using testing::WaitFor;

// What a compile is given, as the window starts it (the shell's parameters) and as pelimar-cli
// starts it (the whole command line, here for a compiler in a folder with a blank).
struct LaunchCase {
    const char* source;
    const char* switches;
    const char* parameters;
    const char* commandLine;
};

const LaunchCase kLaunches[] = {
    {R"(C:\Work\Sales\Sales.dpr)", "/Q", R"(C:\Work\Sales\Sales.dpr /Q)",
     R"("C:\Delphi 7\Bin\dcc32.exe" C:\Work\Sales\Sales.dpr /Q)"},
    {R"(C:\Work\Sales\Update)", "/Q/CC", R"(C:\Work\Sales\Update /Q/CC)",
     R"("C:\Delphi 7\Bin\dcc32.exe" C:\Work\Sales\Update /Q/CC)"},
    {R"(C:\My Work\My Sales.dpr)", "/Q", R"("C:\My Work\My Sales.dpr" /Q)",
     R"("C:\Delphi 7\Bin\dcc32.exe" "C:\My Work\My Sales.dpr" /Q)"},
    {R"(C:\My Work\Update)", "/Q/CC", R"("C:\My Work\Update" /Q/CC)", R"("C:\Delphi 7\Bin\dcc32.exe" "C:\My Work\Update" /Q/CC)"},
    {R"(\\server\share\sales\Sales.dpr)", "/Q", R"(\\server\share\sales\Sales.dpr /Q)",
     R"("C:\Delphi 7\Bin\dcc32.exe" \\server\share\sales\Sales.dpr /Q)"},
};

TEST(CompilerLaunch, WindowAndCommandLineQuoteASourceWithABlank) {
    for (const LaunchCase& c : kLaunches) {
        EXPECT_EQ(CompilerParameters(c.source, c.switches), c.parameters) << c.source;
        std::string error;
        const std::optional<ProcessStart> start = StartOf(R"(C:\Delphi 7\Bin\dcc32.exe)", {c.source, c.switches}, "C:\\W", error);
        ASSERT_TRUE(start) << error;
        EXPECT_EQ(start->application, R"(C:\Delphi 7\Bin\dcc32.exe)");
        EXPECT_EQ(start->commandLine, c.commandLine) << c.source;
    }
}

// The C runtime's rules: blanks, tabs and quotes need quoting; backslashes count only before a
// quote, where each is doubled.
TEST(CompilerLaunch, CommandLineArgumentsReadBackAsTheyWereGiven) {
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"", R"("")"},
        {R"(C:\Work\Sales.dpr)", R"(C:\Work\Sales.dpr)"},
        {R"(C:\My Work\Sales.dpr)", R"("C:\My Work\Sales.dpr")"},
        {"tab\there", "\"tab\there\""},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(C:\My Work\)", R"("C:\My Work\\")"},
        {R"(\\server\my share\\)", R"("\\server\my share\\\\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLineArgument(c.argument), c.quoted) << c.argument;
}

// A batch file runs through cmd.exe, which reads the line itself: every word that is not a
// plain path is quoted, and % or " (which cmd.exe reads even between quotes) is refused.
TEST(CompilerLaunch, BatchFilesRunThroughCmdWithNothingItWouldReadAsItsOwn) {
    const struct {
        const char* program;
        const char* source;
        const char* application;
        const char* commandLine;  // nullptr: refused with `error`
        const char* error;
    } cases[] = {
        {R"(C:\Tools\build.cmd)", R"(C:\Work\Sales.dpr)", R"(C:\W\cmd.exe)",
         R"(C:\W\cmd.exe /d /v:off /s /c "C:\Tools\build.cmd C:\Work\Sales.dpr /Q")", ""},
        {R"(C:\My Tools\BUILD IT.BAT)", R"(C:\R&D (old)\Sales.dpr)", R"(C:\W\cmd.exe)",
         R"(C:\W\cmd.exe /d /v:off /s /c ""C:\My Tools\BUILD IT.BAT" "C:\R&D (old)\Sales.dpr" /Q")", ""},
        {R"(C:\Tools\build.cmd)", R"(C:\Wow!^\Sales.dpr)", R"(C:\W\cmd.exe)",
         R"(C:\W\cmd.exe /d /v:off /s /c "C:\Tools\build.cmd "C:\Wow!^\Sales.dpr" /Q")", ""},
        {R"(C:\Tools\build.cmd)", R"(C:\100%\Sales.dpr)", "", nullptr,
         R"(cmd.exe, which runs batch files, would read the % in C:\100%\Sales.dpr)"},
        {R"(C:\%TEMP%\build.bat)", R"(C:\Work\Sales.dpr)", "", nullptr,
         R"(cmd.exe, which runs batch files, would read the % in C:\%TEMP%\build.bat)"},
        {R"(C:\Tools\build.cmd.exe)", R"(C:\100%\Sales.dpr)", R"(C:\Tools\build.cmd.exe)",
         R"(C:\Tools\build.cmd.exe C:\100%\Sales.dpr /Q)", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<ProcessStart> start = StartOf(c.program, {c.source, "/Q"}, "C:\\W", error);
        if (c.commandLine == nullptr) {
            EXPECT_FALSE(start) << c.program;
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(start) << c.program << ": " << error;
        EXPECT_EQ(start->application, c.application);
        EXPECT_EQ(start->commandLine, c.commandLine) << c.program;
    }
}

// The records the fake compiler left in `folder`, sorted.
std::vector<std::string> Records(const TempFolder& folder) {
    std::vector<std::string> records;
    for (const std::string& name : folder.Names())
        if (name.ends_with(".txt")) records.push_back(Slurp(folder / name));
    std::sort(records.begin(), records.end());
    return records;
}

// The shell finds our dcc32.exe beside this program and starts it hidden in our current
// directory, with the parameter string as its command line.
TEST(CompilerLaunch, ShellStartsTheCompilerHiddenInTheCurrentDirectory) {
    TempFolder folder;
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    Win32System system;
    std::string error;
    EXPECT_TRUE(system.LaunchCompiler("dcc32.exe", R"(C:\My Work\Sales.dpr)", "/Q", error)) << error;
    EXPECT_TRUE(system.LaunchCompiler("dcc32.exe", R"(C:\Work\Sales\Update)", "/Q/CC", error)) << error;
    SetCurrentDirectoryA(previous);

    ASSERT_TRUE(WaitFor([&] { return Records(folder).size() == 2; })) << "dcc32.exe was not started twice";
    const std::vector<std::string> expected = {
        "show=0\nargs=\"C:\\My Work\\Sales.dpr\" /Q\n",
        "show=0\nargs=C:\\Work\\Sales\\Update /Q/CC\n",
    };
    EXPECT_EQ(Records(folder), expected);
}

}  // namespace
}  // namespace pelimar
