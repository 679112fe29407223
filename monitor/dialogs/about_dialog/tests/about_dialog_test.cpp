/*
 * Checks the about box at two levels: the text functions compared directly with expected strings,
 * and the dialog through its labels, copy button and visibility. The net tests start from openNet,
 * a complete set of facts for an open net, and change only the fields they are about. The closed
 * net tests start from default facts instead. The bitrate cases are table driven and share one set
 * of timing values, so that rows differ only in baud word, mode, flags and LIN.
 */
#include "dialogs/about_dlg.h"
#include "dialogs/about_text.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cstring>

namespace {

// Firmware2, board status and plug-in name stay at their defaults, so the text built from these
// facts shows how those parts look when absent.
AboutFacts openNet()
{
    AboutFacts facts;
    facts.versionMajor = 8;
    facts.versionMinor = 73;
    facts.netOpen = true;
    facts.netNumber = 42;
    facts.hardware = 0x1203;
    facts.firmware = 0x2110;
    facts.driver = 0x3001;
    facts.library = 0x4A0F;
    facts.boardName = "CAN_PhantBus";
    facts.features = 0x8220;
    facts.timestampsUsable = true;
    facts.timestampsInUse = true;
    facts.timestampFrequency = 1000000;
    facts.controllerText = "MCAN";
    facts.serialText = "12345";
    facts.detailsValid = true;
    facts.details.baud = 2;
    facts.details.rate = 500000;
    facts.details.clock = 80000000;
    facts.details.tq_pre_sp = 14;
    facts.details.tq_post_sp = 2;
    facts.details.sjw = 1;
    facts.details.error = 0;
    return facts;
}

QString text(const AboutFacts& facts)
{
    return QString::fromStdString(BuildAboutText(facts));
}

}  // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openNetText()
    {
        // The whole text is compared, so spaces and tabs count too. Note the empty place after the
        // second tab of the VYLAN line, where Firmware2 would stand, and "0000" for a zero board
        // status.
        const QString expected =
            QStringLiteral(" Lumora Version: 8.73 "
                           "\n Hardware: \t1.2.03 \tFirmware: 2.1.10\t Driver: 3.0.01"
                           "\n VYLAN: \t4.A.0F \t"
                           "\n Features: \t8220 Ts (Rf) Fd "
                           "\n Board Name: \tPhantBus\tController: MCAN  80.0 MHz"
                           "\n Board State: \t0000\tSerial: 12345"
                           "\n Ts-Freq:\t1.000 MHz <> 1000.000 nsec (OK)"
                           "\n Bitrate setting:\t500.00 kbit/s +0.0% Table-Index: 2\n\t\tTSEG[13/2] SJW[1] FLAGS[0h]");
        QCOMPARE(text(openNet()), expected);
    }

    void textEdges()
    {
        AboutFacts facts = openNet();
        // This is the prefix with nothing behind it, which must come through unshortened.
        facts.boardName = "CAN_";
        // One below the limit of 1000000, the highest frequency still reported as bad.
        facts.timestampFrequency = 999999;
        facts.firmware2 = 0x1203;
        // A nonzero status switches from the four-digit "0000" to eight hex digits.
        facts.boardStatus = 0x12;
        facts.pluginName = "J1939";
        facts.pluginVersion = "1.0";
        const QString shown = text(facts);
        QVERIFY(shown.contains("\n Plugin: J1939\tVersion: 1.0\n Hardware:"));
        QVERIFY(shown.contains("Board Name: \tCAN_\t"));
        QVERIFY(shown.contains("(bad!)"));
        QVERIFY(shown.contains(" \tFirmware2: 1.2.03\n"));
        QVERIFY(shown.contains("Board State: \t00000012\t"));
    }

    void closedNetShowsOnlyVersionPluginAndHint()
    {
        AboutFacts facts;
        facts.versionMajor = 8;
        facts.versionMinor = 7;
        facts.pluginName = "J1939";
        facts.pluginVersion = "1.0";
        // The minor version 7 is padded to "07", and the hint follows the plug-in line.
        QCOMPARE(text(facts), QStringLiteral(" Lumora Version: 8.07 \n Plugin: J1939\tVersion: 1.0"
                                             "\n\n   \t(net and bitrate not initialized,\n\n\t  press start button "
                                             "for hardware info)"));
        // The same facts in the layout without a net lose the hint and nothing else.
        facts.noNetLayout = true;
        QCOMPARE(text(facts), QStringLiteral(" Lumora Version: 8.07 \n Plugin: J1939\tVersion: 1.0"));
    }

    // Qt Test calls this before bitrateSettingTexts and runs that test once per row. Column names
    // and types must match the QFETCH lines there.
    void bitrateSettingTexts_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("lin");
        QTest::addColumn<QString>("expected");
        // The tail shared by the plain CAN rows; 13 comes from the stored 14 less one.
        const QString timing = "\n\t\tTSEG[13/2] SJW[1] FLAGS[0h]";
        // The first three rows return before any rate is formatted, so the timing values do not
        // appear in them.
        QTest::newRow("undefined") << 0xFFFFFFFFu << 0 << 0 << false << "UNDEF";
        QTest::newRow("not on bus") << 0x7FFFFFFFu << 0 << 0 << false << "N/A (not on bus)";
        QTest::newRow("auto") << 0x00FFFFFEu << 0 << 0 << false << "AUTO (bitrate recognizing)";
        QTest::newRow("register listen") << 0xC000001Cu << 0 << 0 << false
                                         << "500.00 kbit/s +-1.5% BTR[001Ch] LISTEN" + timing;
        // 0x7A120 is 500000, shown as 500.0 once the numeric bit is masked off.
        QTest::newRow("numeric") << 0x2007A120u << 0 << 0 << false
                                 << "500.00 kbit/s +-1.5% Bitrate-Num[500.0]" + timing;
        // The word itself carries no listen bit here; LISTEN comes from the value 2 in the flags
        // column.
        QTest::newRow("fd index listen")
            << 0xFFFFFDu << 1 << 2 << false
            << "500.0-2000.0 kbit/s Tab[2-17] LISTEN\n\t\tTSEG[13/2] SJW[1] FLAGS[0h]\n\t\tDTSEG[2/1] DSJW[1] ";
        // Mode 3 yields an empty mode text, which leaves a space before the line break.
        QTest::newRow("fd timing") << 0xFFFFFDu << 3 << 0 << false
                                   << "500.0-2000.0 kbit/s \n\t\tTSEG[13/2] SJW[1] FLAGS[0h]\n\t\tDTSEG[2/1] DSJW[1] ";
        // Mode 7 has no case of its own and falls back to the general "CAN FD".
        QTest::newRow("fd other")
            << 0xFFFFFDu << 7 << 0 << false
            << "500.0-2000.0 kbit/s CAN FD\n\t\tTSEG[13/2] SJW[1] FLAGS[0h]\n\t\tDTSEG[2/1] DSJW[1] ";
        QTest::newRow("lin") << 0x20004B00u << 0 << 0 << true << "500000 bit/s +2504.2% Bitrate-NUM[19200]";
        // Only the numeric bit is set, so the rate asked for is 0 and the deviation must be "n/a"
        // instead of a division by zero.
        QTest::newRow("lin rate 0") << 0x20000000u << 0 << 0 << true << "500000 bit/s n/a Bitrate-NUM[0]";
    }

    void bitrateSettingTexts()
    {
        QFETCH(quint32, word);
        QFETCH(int, mode);
        QFETCH(int, flags);
        QFETCH(bool, lin);
        QFETCH(QString, expected);
        // Rate 500000 and the 14/2 timing come from openNet; the data phase values set below show
        // only in the FD rows.
        BitrateDetails details = openNet().details;
        details.baud = word;
        // Stored unsigned, this must be read back as -150 and shown as "+-1.5%".
        details.error = std::uint32_t(-150);
        details.rate_d = 2000000;
        details.tq_pre_sp_d = 3;
        details.tq_post_sp_d = 1;
        details.sjw_d = 1;
        BitrateSettingRecord setting{};
        setting.mode = std::int16_t(mode);
        setting.flags = std::uint16_t(flags);
        // These serve as table indexes in mode 1 and give "Tab[2-17]"; the other FD rows do not
        // print them.
        setting.nominal.value = 2;
        setting.data.value = 17;
        QCOMPARE(QString::fromStdString(FormatBitrateSetting(details, setting, lin)), expected);
    }

    void dialogShowsTextAndCopiesItWithCrLfAndNoTabs()
    {
        CAboutDlg dialog(openNet());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Lumora"));
        const auto* info = dialog.findChild<QLabel*>("control1055");
        QVERIFY(info->text().startsWith(" Lumora Version: 8.73 \n Hardware: \t1.2.03"));
        QCOMPARE(dialog.findChild<QLabel*>("control1197")->text(), QStringLiteral("42 "));
        // click() runs the connected handler before it returns, so the clipboard can be read right
        // away.
        dialog.findChild<QPushButton*>("control1278")->click();
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(
            copied.startsWith(" Lumora Version: 8.73 \r\n Hardware:  1.2.03  Firmware: 2.1.10  Driver: 3.0.01\r\n"));
        QVERIFY(!copied.contains('\t'));
        // Each line break of the label must have become exactly one CR LF pair, with none lost or
        // doubled.
        QCOMPARE(copied.count("\r\n"), info->text().count('\n'));
    }

    void noNetLayoutHidesNetLabelAndNumber()
    {
        AboutFacts facts;
        facts.noNetLayout = true;
        CAboutDlg dialog(facts);
        // A child of a window that was never shown reports itself invisible, so without this call
        // the checks below would pass whatever the layout.
        dialog.show();
        QVERIFY(!dialog.findChild<QLabel*>("control1693")->isVisible());
        QVERIFY(!dialog.findChild<QLabel*>("control1197")->isVisible());
    }
};

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
