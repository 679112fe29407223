// The plotter's command line, view settings file, start checks and the
// restore button of the bare plot view.

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <cstring>

#include "config/curve_config.h"
#include "testsupport/test_folders.h"
#include "window/bare_view_rules.h"
#include "window/command_line.h"
#include "window/start_checks.h"
#include "window/view_settings.h"

// Exercises the decisions behind the window as plain functions, with no window opened. Each test
// builds its own input and shares nothing with the others: argument lists go through the parser,
// view options travel through a file and back, a curve table and a net table are judged together
// before a run, and pixel positions are checked against a canvas. Only the settings test touches
// the disk, in a scratch folder.
TEST(GrafonCommandLine, WordsDashesCaseAndExtensions)
{
    struct Case {
        QStringList args;
        QString project;
        QString snapshot;
        bool start;
        bool noStyle;
    };
    // One or more dashes mark an option, and none makes "start" an ordinary word. Options and
    // extensions are matched by case, so "-NoStyle" and "A.GFNPRJ" have no effect. The ending
    // needs no dot, and the last project wins: "twogfnprj" replaces "one.gfnprj".
    const Case cases[] = {
        {{"--start", "a.gfnprj"}, "a.gfnprj", "", true, false},
        {{"-start", "x.gfndat"}, "", "x.gfndat", true, false},
        {{"start", "a.gfnprj"}, "a.gfnprj", "", false, false},
        {{"---nostyle"}, "", "", false, true},
        {{"-NoStyle", "-Start"}, "", "", false, false},
        {{"A.GFNPRJ", "b.gfndat"}, "", "b.gfndat", false, false},
        {{"one.gfnprj", "twogfnprj", "s.gfndat"}, "twogfnprj", "s.gfndat", false, false},
    };
    for (const Case& c : cases) {
        const GrafonCommandLine line = parseGrafonCommandLine(c.args);
        EXPECT_EQ(line.project, c.project) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.snapshot, c.snapshot) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.start, c.start) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.noStyle, c.noStyle) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(parseGrafonCommandLine({"--launchfromother"}).launchedFromOther);
    // The window's drop handling uses the same kind numbers, with 0 for a path it cannot take.
    EXPECT_EQ(fileKindOfPath("a.gfnprj"), 1);
    EXPECT_EQ(fileKindOfPath("a.gfndat"), 2);
    EXPECT_EQ(fileKindOfPath("a.qrmlog"), 3);
    EXPECT_EQ(fileKindOfPath("a.txt"), 4);
    EXPECT_EQ(fileKindOfPath("a.TXT"), 0);
}

TEST(GrafonViewSettings, WrittenReadAndClamped)
{
    const QString folder = QString::fromStdString(orvek::test::makeScratchFolder("view").string());
    const QString path = viewSettingsPath(folder);
    PlotViewOptions written;
    written.background = QColor(10, 20, 30);
    written.lineWidth = 3;
    written.legend = false;
    ASSERT_TRUE(writeViewSettings(path, written));
    PlotViewOptions read;
    ASSERT_EQ(readViewSettings(path, read), ViewSettingsRead::Read);
    EXPECT_EQ(read.background, written.background);
    EXPECT_EQ(read.lineWidth, 3);
    EXPECT_FALSE(read.legend);
    // Never set above, so the default has to survive the round trip.
    EXPECT_TRUE(read.continuous);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Values out of range move to the nearest limit and do not fail the read: 99999999 becomes
    // 100000, -4 becomes 50 and 40 becomes 4. The temporary stream flushes when the statement
    // ends, before the file is closed.
    QTextStream(&file) << "<Grafon PlotSize=\"99999999\" RefreshTime=\"-4\" LineWidth=\"40\" ContinousScoll=\"0\"/>";
    file.close();
    PlotViewOptions clamped;
    ASSERT_EQ(readViewSettings(path, clamped), ViewSettingsRead::Read);
    EXPECT_EQ(clamped.bufferSize, 100000);
    EXPECT_EQ(clamped.refreshTime, 50);
    EXPECT_EQ(clamped.lineWidth, 4);
    EXPECT_FALSE(clamped.continuous);
    EXPECT_TRUE(clamped.legend);  // missing: kept

    // An unfinished tag can be read but not parsed, which is reported apart from a file that
    // cannot be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<Grafon");
    file.close();
    EXPECT_EQ(readViewSettings(path, clamped), ViewSettingsRead::CannotParse);
    EXPECT_EQ(readViewSettings(folder + "/missing.xml", clamped), ViewSettingsRead::CannotRead);
}

TEST(GrafonStartChecks, BitRatesPerNetAndValuesInTheFrame)
{
    CurveConfig config;
    // The table is indexed by net number and starts zeroed, so only the nets marked below count as
    // found.
    CanNetTable nets{};
    nets[42].found = true;
    std::strcpy(nets[42].status.boardid, "VIRT");
    config.presetNetList({"42: VIRT", "7: FD"});
    config.addCurveRow(0);
    config.addCurveRow(1);
    const auto& choices = config.bitrateChoices().settings;
    config.setRowBitrate(0, choices[3], true);
    config.setRowBitrate(1, choices[4], true);
    StartRefusal refusal = checkStart(config, nets);
    EXPECT_EQ(refusal.title, QStringLiteral("Critical Error"));
    EXPECT_EQ(refusal.text, QStringLiteral("Net 42: Different bit rates!"));
    config.setRowBitrate(1, choices[3], true);
    EXPECT_TRUE(checkStart(config, nets).isEmpty());

    struct Case {
        const char* pos;
        int type;
        bool fd;
        bool refused;
    };
    // Positions count from one, so the last byte used is position plus length minus one. Type 2
    // takes two bytes: at 7 it ends on byte 8 and fits, at 8 it would need byte 9. On the FD net
    // type 4 at 61 ends on byte 64, at 62 on byte 65.
    const Case cases[] = {
        {"8", 2, false, true},  {"7", 2, false, false}, {"2", 7, false, true},  {"1", 7, false, false},
        {"62", 4, true, true},  {"61", 4, true, false}, {"12", 0, false, true}, {"8", 1, false, false},
        {"64", 1, true, false}, {"64", 2, true, true},
    };
    nets[7].found = true;
    nets[7].canFd = true;
    for (const Case& c : cases) {
        config.selectNet(1, c.fd ? 7 : 42);
        config.selectNet(0, c.fd ? 7 : 42);
        config.setPosText(1, QString::fromLatin1(c.pos));
        config.setDataTypeIndex(1, c.type);
        refusal = checkStart(config, nets);
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.pos << " type " << c.type;
        if (c.refused) {
            EXPECT_EQ(refusal.title, QStringLiteral("Error"));
            EXPECT_TRUE(refusal.text.startsWith(QStringLiteral("Curve 2 - \"NewName\" :\n\nByte position (Pos)")));
            EXPECT_EQ(refusal.text.contains(QStringLiteral("CAN FD frame length (64 byte)")), c.fd);
            if (!c.fd) {
                EXPECT_TRUE(refusal.text.endsWith(
                    QStringLiteral("(CAN Interface \"VIRT\" or library has no CAN FD support.)")));
            }
        }
    }
}

TEST(GrafonBareView, RestoreButtonDragsStayOnTheCanvas)
{
    const QSize canvas(400, 300);
    const QSize button(16, 16);
    // The distance counts per axis: 2 pixels on both is still a click, 3 on one is a drag.
    EXPECT_FALSE(IsRestoreButtonDrag({10, 10}, {12, 8}));
    EXPECT_TRUE(IsRestoreButtonDrag({10, 10}, {13, 10}));
    EXPECT_TRUE(IsRestoreButtonDrag({10, 10}, {10, 7}));
    // The whole button must stay visible, so its corner goes no further than 400 - 16 = 384 and
    // 300 - 16 = 284.
    EXPECT_EQ(ClampRestoreButton({-5, 500}, canvas, button), QPoint(0, 284));
    EXPECT_EQ(ClampRestoreButton({390, -1}, canvas, button), QPoint(384, 0));
    EXPECT_EQ(ClampRestoreButton({50, 60}, canvas, button), QPoint(50, 60));
    // Near means less than 16 pixels from the right or bottom edge: 400 - 385 = 15 is near, 400 -
    // 384 = 16 is not.
    EXPECT_TRUE(RestoreButtonNearEdge({385, 10}, canvas));
    EXPECT_TRUE(RestoreButtonNearEdge({10, 285}, canvas));
    EXPECT_FALSE(RestoreButtonNearEdge({384, 284}, canvas));
    EXPECT_EQ(RestoreHintSize(201), QSize(301, 32));
}
