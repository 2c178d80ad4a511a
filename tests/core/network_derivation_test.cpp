/*
 * Checks how a folder is turned into the network name other machines can use. The path is made
 * absolute first, then the system is asked for its universal name, then the drive's connected
 * resource is tried, and if nothing answers the absolute path stays. FakeSystem supplies the
 * answers to each of these steps.
 */
#include <gtest/gtest.h>

#include "fake_system.h"
#include "network_derivation.h"

namespace pelimar {
namespace {

using testing::FakeSystem;

TEST(NetworkDerivation, DriveLetterPathsAskForTheUniversalName) {
    FakeSystem system;
    system.universalNames["X:\\apps\\sales"] = "\\\\server\\share\\apps\\sales";
    EXPECT_EQ(DeriveNetDir("X:\\apps\\sales", system), "\\\\server\\share\\apps\\sales");
    // The fake's entry is keyed with a capital X, so this request goes unanswered.
    EXPECT_EQ(DeriveNetDir("x:\\apps\\sales", system), "x:\\apps\\sales") << "no universal name: absolute path stays";
    EXPECT_EQ(DeriveNetDir("C:\\local", system), "C:\\local");
    EXPECT_EQ(DeriveNetDir("\\\\server\\share\\x", system), "\\\\server\\share\\x");
    EXPECT_EQ(DeriveNetDir("rel", system), "C:\\Current\\rel") << "made absolute first";
}

TEST(NetworkDerivation, UncAndShortPathsAreNotAskedAbout) {
    FakeSystem system;
    // Planted answers: if either path were asked about, "wrong" would come back in place of the
    // path.
    system.universalNames["\\\\server\\share"] = "wrong";
    system.universalNames["X:"] = "wrong";
    EXPECT_EQ(DeriveNetDir("\\\\server\\share", system), "\\\\server\\share");
    EXPECT_EQ(DeriveNetDir("X:", system), "X:");
}

// A provider may list its connections without answering the universal-name request.
TEST(NetworkDerivation, UnansweredDriveLetterPathFallsBackToTheFirstConnectedResourceOfItsDrive) {
    FakeSystem system;
    system.resources = std::vector<ConnectedResource>{
        {"Y:", "\\\\other\\disk"}, {"x:", "\\\\server\\share"}, {"X:", "\\\\second\\match"}};
    system.universalNames["Y:\\answered"] = "\\\\asked\\share";
    EXPECT_EQ(DeriveNetDir("Y:\\answered", system), "\\\\asked\\share") << "an answered request comes first";
    // The drive matches "x:" in any letter case and the first match wins over the later "X:". What
    // follows the drive, "\apps\sales", is appended to the resource's name.
    EXPECT_EQ(DeriveNetDir("X:\\apps\\sales", system), "\\\\server\\share\\apps\\sales");
    EXPECT_EQ(DeriveNetDir("x:\\", system), "\\\\server\\share\\");
    EXPECT_EQ(DeriveNetDir("Z:\\apps", system), "Z:\\apps");
    EXPECT_EQ(DeriveNetDir("X:apps", system), "X:apps") << "third character must be a backslash";
    // An empty optional stands for an enumeration that failed, as distinct from a list with no
    // entries.
    system.resources.reset();
    EXPECT_EQ(DeriveNetDir("X:\\apps", system), "X:\\apps") << "failed enumeration keeps the path";
}

TEST(NetworkDerivation, WithoutDriveLettersAnyAbsolutePathIsAsked) {
    FakeSystem system;
    system.family = NetworkFamily::NoDriveLetters;
    system.currentDirectory = "/home/dev/";
    system.universalNames["/mnt/share/apps"] = "\\\\server\\share\\apps";
    EXPECT_EQ(DeriveNetDir("/mnt/share/apps", system), "\\\\server\\share\\apps");
    EXPECT_EQ(DeriveNetDir("local", system), "/home/dev/local");
}

}  // namespace
}  // namespace pelimar
