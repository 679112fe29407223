/*
 * Checks the rules behind the main window by calling them with plain values, without opening a
 * window. They cover the title, the start button, the bitrate page, the net of a list entry, the
 * command line and the choice of the PDF manual. For the start button the inputs first become a
 * decision, and the tooltip is then made from that decision. The tests share no state, and only
 * the manual test writes to disk, in a scratch folder.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "about/pdf_manual.h"
#include "testsupport/test_folders.h"
#include "window_rules.h"

namespace replay {
namespace {

// With false as the first argument, path and modified mark are both ignored, as they are with an
// empty path. Only the last suffix is cut off, so bench.run.wydprj keeps its inner dot.
TEST(WindowRules, Title)
{
    EXPECT_EQ(windowTitleOf(false, "/p/a.wydprj", true), "Rewynd");
    EXPECT_EQ(windowTitleOf(true, "", true), "Rewynd");
    EXPECT_EQ(windowTitleOf(true, "/p/bench.run.wydprj", false), "bench.run - Rewynd");
    EXPECT_EQ(windowTitleOf(true, "/p/bench.wydprj", true), "*bench - Rewynd");
}

TEST(WindowRules, StartButtonReasons)
{
    struct Case {
        StartInputs in;
        bool enabled;
        const char* tooltip;
    };
    const std::uint32_t fdNet = 0x8000;
    // The rows also fix which reason wins. The fifth differs from the fourth only in having no
    // net, and that alone brings back the plain tooltip. The last two differ only in the net's
    // features, which decide whether CAN FD frames can start.
    const Case cases[] = {
        {{true, false, true, -1, 0, true}, false, "Start / Stop playback"},  // no net
        {{false, false, true, 42, 0, true}, false, "Start / Stop playback"},  // nothing enabled
        {{true, false, false, 42, 0, false}, true, "Start / Stop playback"},  // classic frames only
        {{true, true, false, 42, fdNet, true}, false, "Cannot start:\nCAN FD unavailable"},
        {{true, true, false, -1, fdNet, true}, false, "Start / Stop playback"},
        {{true, true, true, 42, fdNet, false}, false, "Cannot start:\nNo CAN FD bitrate setting"},
        {{true, true, true, 42, 0, true}, false, "Cannot start:\nCAN FD unavailabe\non this interface"},
        {{true, true, true, 42, fdNet, true}, true, "Start / Stop playback"},
    };
    for (const Case& c : cases) {
        const StartDecision d = startDecisionOf(c.in);
        EXPECT_EQ(d.enabled, c.enabled) << c.tooltip;
        EXPECT_EQ(startTooltipOf(d), c.tooltip);
    }
}

TEST(WindowRules, BitratePageAndNetData)
{
    // 20 built-in choices: "BTR01" at 18, "Numeric kbit/s" at 19.
    EXPECT_EQ(bitratePageOf(-1, 18, 19, 20), 2);
    // The first entry shares page 2 with no selection and with an index past the built-in choices;
    // 5 stands for an ordinary choice.
    EXPECT_EQ(bitratePageOf(0, 18, 19, 20), 2);
    EXPECT_EQ(bitratePageOf(5, 18, 19, 20), 0);
    EXPECT_EQ(bitratePageOf(18, 18, 19, 20), 1);
    EXPECT_EQ(bitratePageOf(19, 18, 19, 20), 3);
    EXPECT_EQ(bitratePageOf(21, 18, 19, 20), 2);
    // QVariant::toInt would turn the first two into 0, which looks like a net number, so they must
    // give -1 instead.
    EXPECT_EQ(netOfItemData(QVariant()), -1);
    EXPECT_EQ(netOfItemData(QVariant(QString())), -1);
    EXPECT_EQ(netOfItemData(QVariant(256)), -1);
    EXPECT_EQ(netOfItemData(QVariant(42)), 42);
}

// The argument after --style is not taken as the project, and a later project does not replace
// b.wydprj. Switches count after the paths too.
TEST(WindowRules, CommandLine)
{
    const CommandLine line =
        parseCommandLine({"Rewynd", "--style", "a.WYDPRJ", "b.wydprj", "c.wydprj", "--run", "--nostyle"});
    EXPECT_EQ(line.projectPath, "b.wydprj");
    EXPECT_TRUE(line.run);
    EXPECT_TRUE(line.noStyle);
    const CommandLine bare = parseCommandLine({"Rewynd"});
    EXPECT_TRUE(bare.projectPath.isEmpty());
    EXPECT_FALSE(bare.run);
}

// Files are added from the weakest choice to the strongest, so each new one must change the
// answer. The English path is returned even though no such file exists.
TEST(WindowRules, ManualFallsBackToGermanThenEnglish)
{
    const QString folder = QString::fromStdString(orvek::test::makeScratchFolder("manual").string());
    EXPECT_EQ(pdfManualPath(folder, "Rewynd", "fr_FR"), folder + "/Rewynd_manual_en.pdf");
    QFile(folder + "/Rewynd_manual_de.pdf").open(QIODevice::WriteOnly);
    EXPECT_EQ(pdfManualPath(folder, "Rewynd", "fr_FR"), folder + "/Rewynd_manual_de.pdf");
    QFile(folder + "/Rewynd_manual_fr.pdf").open(QIODevice::WriteOnly);
    EXPECT_EQ(pdfManualPath(folder, "Rewynd", "fr_FR"), folder + "/Rewynd_manual_fr.pdf");
}

}  // namespace
}  // namespace replay
