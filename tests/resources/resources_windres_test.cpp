#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_folder.h"
#include "update_manifest.h"

namespace pelimar {
namespace {

using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

constexpr const char* kWindres = "x86_64-w64-mingw32-windres";

bool Installed(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Windows refuses to start a program whose manifest resource it cannot parse, so the resource
// must be what the toolchain's own resource compiler makes of the same XML, byte for byte.
TEST(UpdateResourcesAgainstWindres, SameBytesAsWindresMakesOfTheManifest) {
    if (!Installed(kWindres)) GTEST_SKIP() << kWindres << " is not installed (binutils-mingw-w64)";
    TempFolder folder;
    Spill(folder / "manifest.xml", UpdateProgramManifest());
    Spill(folder / "update.rc", "1 24 \"manifest.xml\"\n");
    const std::string command = "cd '" + folder.Path() + "' && " + kWindres + " -i update.rc -O res -o update.res";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string windres = Slurp(folder / "update.res");
    ASSERT_FALSE(windres.empty());
    EXPECT_EQ(UpdateProgramResourceFile(), windres);
}

TEST(UpdateResourcesAgainstXmllint, ManifestIsWellFormed) {
    if (!Installed("xmllint")) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
    TempFolder folder;
    Spill(folder / "manifest.xml", UpdateProgramManifest());
    const std::string command = "xmllint --noout '" + (folder / "manifest.xml") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace pelimar
