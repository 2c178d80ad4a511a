#include "win32_system.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "win32_test_support.h"

namespace pelimar {
namespace {

using testing::Slurp;
using testing::TempFolder;
using testing::WaitFor;

struct LaunchCase {
    const char* source;
    const char* switches;
    const char* parameters;
};

const LaunchCase kLaunches[] = {
    {R"(C:\Work\Sales\Sales.dpr)", "/Q", R"(C:\Work\Sales\Sales.dpr /Q)"},
    {R"(C:\Work\Sales\Update)", "/Q/CC", R"(C:\Work\Sales\Update /Q/CC)"},
    {R"(C:\My Work\Sales.dpr)", "/Q", R"("C:\My Work\Sales.dpr" /Q)"},
    {R"(C:\My Work\Up date)", "/Q/CC", R"("C:\My Work\Up date" /Q/CC)"},
    {R"(\\server\share\sales\Sales.dpr)", "/Q", R"(\\server\share\sales\Sales.dpr /Q)"},
    {R"(Sales.dpr)", "/Q", R"(Sales.dpr /Q)"},
};

TEST(CompilerLaunch, ParametersQuoteASourceWithABlank) {
    for (const LaunchCase& c : kLaunches)
        EXPECT_EQ(CompilerParameters(c.source, c.switches), c.parameters) << c.source;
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
