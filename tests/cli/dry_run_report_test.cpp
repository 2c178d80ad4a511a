// What a dry run prints for each kind of file a run writes, on the in-memory machine.

#include <gtest/gtest.h>

#include "cli_dry_run.h"
#include "fake_system.h"

namespace pelimar {
namespace {

// Lets a recorder take in five writes and a compiler start on top of a fake machine, then compares
// the whole report with fixed text. The recorder holds the writes back, so the fake machine keeps
// its two files and sees no launch. The report begins with the project, though it was written
// fifth; the other files follow in the order written, then the start.
TEST(DryRunReport, ProjectFirstThenEachFileAsTextOrDescribedThenTheStarts) {
    testing::FakeSystem real;
    real.folders.insert("C:\\P");
    real.files["C:\\P\\Sales.dpr"] = "program Sales;\nbegin\nend.\n";
    real.files["C:\\P\\Old.res"] = std::string("\0\0\0\0", 4);
    RecordingSystem recorder(real);
    std::string error;
    ASSERT_TRUE(recorder.WriteFileAtomically("C:\\P\\Update.dpr", "program Update;\r\n", error));
    ASSERT_TRUE(recorder.WriteFileAtomically("C:\\P\\Update.res", std::string(32, '\0'), error));
    ASSERT_TRUE(recorder.WriteFileAtomically("C:\\P\\Empty.txt", "", error));
    // The new content is text but the old is four NUL bytes, and the report gives only a size: 8
    // characters and CR LF make 10 bytes.
    ASSERT_TRUE(recorder.WriteFileAtomically("C:\\P\\Old.res", "now text\r\n", error));
    ASSERT_TRUE(recorder.WriteFileAtomically("C:\\P\\Sales.dpr", "program Sales;\r\nbegin\r\n  Run;\r\nend.\r\n", error));
    ASSERT_TRUE(recorder.LaunchCompiler("dcc64.exe", "C:\\P\\Update", "/Q/CC", error));
    // No such folder exists, so the write fails and leaves no entry in the report.
    EXPECT_FALSE(recorder.WriteFileAtomically("C:\\Nowhere\\Update.dpr", "x", error));
    EXPECT_EQ(error, "The system cannot find the file specified");

    EXPECT_EQ(DryRunReport(recorder, "C:\\P\\Sales.dpr", "C:\\P\\"),
              "Sales.dpr: every line would end CR LF\n"
              "--- a/Sales.dpr\n+++ b/Sales.dpr\n@@ -1,3 +1,4 @@\n program Sales;\n begin\n+  Run;\n end.\n"
              "--- /dev/null\n+++ b/Update.dpr\n@@ -0,0 +1 @@\n+program Update;\n"
              "Update.res: would be created, 32 bytes, not shown\n"
              "Empty.txt: would be created, 0 bytes, not shown\n"
              "Old.res: would be replaced, 10 bytes, not shown\n"
              "dcc64.exe: would be started on C:\\P\\Update /Q/CC\n");
    EXPECT_TRUE(real.launches.empty());
    EXPECT_EQ(real.files.size(), 2u);
}

}  // namespace
}  // namespace pelimar
