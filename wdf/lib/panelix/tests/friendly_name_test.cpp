/*
 * Checks how a command line is split into arguments and how a device number is put into a name
 * format.
 */
#include <panelix/friendly_name.h>

#include <gtest/gtest.h>

namespace {

using panelix::formatDeviceName;
using panelix::splitCommandLine;

TEST(CommandLine, SplitsOnBlanksAndTabsAndKeepsQuotedTexts)
{
    EXPECT_EQ(splitCommandLine("  \"Orvek  PCIcan\"\t\"x (%d)\"  "),
              (std::vector<std::string>{"Orvek  PCIcan", "x (%d)"}));
    EXPECT_EQ(splitCommandLine("one two\tthree"), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(splitCommandLine("\"unclosed text"), (std::vector<std::string>{"unclosed text"}));
    EXPECT_TRUE(splitCommandLine(" \t ").empty());
}

TEST(NameFormat, TakesExactlyOneIntegerConversion)
{
    EXPECT_EQ(formatDeviceName("Board (%d)", 3), "Board (3)");
    // Each %% gives one percent sign, and %-3d pads the 7 to three places on the right.
    EXPECT_EQ(formatDeviceName("%%%-3d%%", 7), "%7  %");
    EXPECT_EQ(formatDeviceName("#%04X", 255), "#00FF");
    for (const char* refused : {"Board", "%s", "%d %d", "%n", "%ld", "%*d", "50%"})
        EXPECT_EQ(formatDeviceName(refused, 1), std::nullopt) << refused;
}

TEST(NameFormat, CutsTheNameAtTwentyCharactersBeyondTheFormat)
{
    // The format has five characters, so the limit is 25; the cut drops the last five of thirty,
    // among them the digit 5.
    EXPECT_EQ(formatDeviceName("%030d", 5), std::string(25, '0'));
}

}  // namespace
