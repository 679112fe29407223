/*
 * Checks the values the monitor starts with: its version number, its title, whether it runs in LIN
 * mode, where its window opens and what it has stored from earlier runs. Most of these are
 * calculated from arguments alone, so the tests pass in screens, names and version texts and need
 * no window. The stored values are written and read back through the application's profile. That
 * test looks at the defaults before it saves anything, so it relies on a profile that starts out
 * empty.
 */
#include "shell/app_profile.h"
#include "shell/lin_mode.h"
#include "shell/program_version.h"
#include "shell/window_placement.h"
#include "shell/window_title.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramVersion, ReadsOneDigitPerFieldOfTheFileVersion)
{
    // The second and third fields become the digits of the minor number and the fourth is ignored:
    // "8, 7, 3, 0" gives 7 * 10 + 3 = 73. Commas and dots both separate, and text without numbers
    // gives 0.
    const struct {
        const char* text;
        std::uint32_t major;
        std::uint32_t minor;
    } cases[] = {
        {"8, 7, 3, 0", 8, 73}, {"3.1.0.12", 3, 10}, {"2,0,5,0", 2, 5}, {"", 0, 0}, {"no version", 0, 0},
    };
    for (const auto& c : cases) {
        const ProgramVersion version = ParseFileVersion(c.text);
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
    }
    EXPECT_EQ(GetProgramVersion().major, ParseFileVersion(FileVersionText()).major);
}

TEST(WindowTitle, NumbersEveryMonitorAfterTheFirst)
{
    EXPECT_EQ(FormatWindowTitle(0u, false), "Lumora");
    EXPECT_EQ(FormatWindowTitle(1u, false), "Lumora (1)");
    EXPECT_EQ(FormatWindowTitle(12u, true), "Lumora/LIN (12)");
    EXPECT_EQ(FormatWindowTitle(0u, true), "Lumora/LIN");
    EXPECT_EQ(FormatWindowTitle(std::nullopt, false), "Lumora") << "an unusable counter gives the plain title";
}

// The name counts when it contains "_lin" in either case, with or without text after it; "lin"
// without the underscore does not.
TEST(LinMode, ChosenByOptionOrProgramName)
{
    EXPECT_TRUE(SelectsLinMode(true, "Lumora"));
    EXPECT_TRUE(SelectsLinMode(false, "Lumora_LIN"));
    EXPECT_TRUE(SelectsLinMode(false, "lumora_lin2"));
    EXPECT_FALSE(SelectsLinMode(false, "Lumora"));
    EXPECT_FALSE(SelectsLinMode(false, "linmonitor"));
}

// A 700 x 500 window on a single screen with nothing stored; tests change just what they are
// about.
StartPlacementInput screenOf(int width, int height)
{
    StartPlacementInput input;
    input.window = QRect(100, 50, 700, 500);
    input.primaryScreen = QRect(0, 0, width, height);
    input.virtualScreen = input.primaryScreen;
    return input;
}

TEST(WindowPlacement, GeometryOptionWins)
{
    StartPlacementInput input = screenOf(1280, 1024);
    input.geometryComplete = true;
    // The option's order is top, left, height, width, the reverse of QRect's pairs. The stored
    // placement has the maximized bit set, and the option overrides that too.
    input.geometry = {10, 20, 300, 400};
    input.stored = {640, 480, 0x18, 5, 5};
    const StartPlacement placement = ComputeStartPlacement(input);
    EXPECT_EQ(placement.window, QRect(20, 10, 400, 300));
    EXPECT_FALSE(placement.maximized);
}

TEST(WindowPlacement, FirstStartOnAWideScreenIsAtLeast863Wide)
{
    const StartPlacement wide = ComputeStartPlacement(screenOf(1280, 1024));
    // The window gains 863 - 700 = 163 pixels, and half of that, rounded down, is 81, so the left
    // edge moves from 100 to 19. Starting at 0 the same step would give -81, which is held at 0.
    EXPECT_EQ(wide.window, QRect(100 - 81, 50, 863, 500)) << "the left edge moves by half the width gained";
    const StartPlacement narrow = ComputeStartPlacement(screenOf(800, 600));
    EXPECT_EQ(narrow.window, QRect(100, 50, 700, 500));
    StartPlacementInput atTheEdge = screenOf(1280, 1024);
    atTheEdge.window.moveLeft(0);
    EXPECT_EQ(ComputeStartPlacement(atTheEdge).window, QRect(0, 50, 863, 500)) << "never off the screen";
    StartPlacementInput wideLayout = screenOf(1280, 1024);
    wideLayout.window.setWidth(1012);
    EXPECT_EQ(ComputeStartPlacement(wideLayout).window, QRect(100, 50, 1012, 500)) << "never narrower than the layout";
}

TEST(WindowPlacement, StoredPlacementIsKeptOnTheScreen)
{
    StartPlacementInput input = screenOf(1280, 1024);
    // Stored order is width, height, flags, top, left. Bit 0x10 says the position is valid, and
    // 0x08, as in 0x18 below, that the window was maximized.
    input.stored = {640, 480, 0x10, 30, 40};
    EXPECT_EQ(ComputeStartPlacement(input).window, QRect(40, 30, 640, 480));

    // Saved maximized on a second screen that is gone.
    input.stored = {640, 480, 0x18, 1000, 2500};
    StartPlacement placement = ComputeStartPlacement(input);
    EXPECT_EQ(placement.window, QRect(0, 0, 640, 480));
    EXPECT_TRUE(placement.maximized);

    // With two screens the whole desktop counts.
    input.screenCount = 2;
    input.virtualScreen = QRect(0, 0, 2560, 1024);
    // Top 945 lies 79 pixels above the bottom of 1024 and falls back to 0. Left 2400 is kept, as
    // it is inside the 2560 of the whole desktop, even though the window reaches past the edge.
    input.stored = {640, 480, 0x10, 1024 - 79, 2400};
    placement = ComputeStartPlacement(input);
    EXPECT_EQ(placement.window, QRect(2400, 0, 640, 480)) << "79 pixels above the bottom is too close";

    // Without the placement bit only the size is taken.
    input.stored = {640, 480, 0x02, 30, 40};
    EXPECT_EQ(ComputeStartPlacement(input).window, QRect(100, 50, 640, 480));
}

TEST(AppProfile, ValuesLiveUnderTheCompanyAndApplicationKey)
{
    const AppProfile profile = MonitorAppProfile(false);
    EXPECT_EQ(profile.keyPath(), "Software\\Orvek\\lumora");
    EXPECT_EQ(MonitorAppProfile(true).keyPath(), "Software\\Orvek\\lumora_lin");

    // Must run before the write below: flags 2 lacks the position bit and width -1 stands for no
    // saved size.
    EXPECT_EQ(ReadStoredPlacement(profile).flags, 2) << "defaults before anything was saved";
    EXPECT_EQ(ReadStoredPlacement(profile).width, -1);
    StoredPlacement saved{700, 500, 0x92, 40, 30};
    ASSERT_TRUE(WriteStoredPlacement(profile, saved));
    const StoredPlacement read = ReadStoredPlacement(profile);
    EXPECT_EQ(read.width, 700);
    EXPECT_EQ(read.height, 500);
    EXPECT_EQ(read.flags, 0x92);
    EXPECT_EQ(read.top, 40);
    EXPECT_EQ(read.left, 30);
    EXPECT_EQ(ReadStoredPlacement(MonitorAppProfile(true)).width, -1) << "LIN mode has its own key";

    // The paths are stored by their place in the list: the third is read back as the send list's
    // name, the fifth as the log path.
    ASSERT_TRUE(WriteRecentPaths(profile, {"a.qrmini", "/p", "s.qrmsl", "/s", "/logs"}));
    EXPECT_EQ(profile.GetProfileString("Recent Paths", "LogPath"), "/logs");
    EXPECT_EQ(ReadRecentPaths(profile).sendlistName, "s.qrmsl");
}

}  // namespace
