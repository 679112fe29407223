// The main dialog's statistics pane over the real services on the virtual
// net: the start placeholder before the first start, the net's statistics
// while another process sends, and " Statistics offline" after the stop.
#include "dialogs/statistics_form_view.h"
#include "monitor_on_net.h"
#include "shell/control_ids.h"
#include "shell/main_menu.h"
#include "testsupport/file_text.h"
#include "shell/monitor_dlg.h"
#include "send_list/send_list_form.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include "vylan/vylan.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QtTest>

#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

// Compares the first column exactly and stops at the first match, so of two rows with the same
// label the upper one counts. The result is -1 when no row has the label.
int rowOf(CStatisticsFormView& view, const QString& label)
{
    for (int row = 0; row < view.ItemCount(); ++row)
        if (view.CellText(row, 0) == label)
            return row;
    return -1;
}

}  // namespace

// Each test slot builds its own MonitorOnNet and leaves it through ExitApplication, so no dialog
// state passes from one slot to the next.
class StatisticsPaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order of the steps carries the test: the placeholder exists before the start, the saved
    // record needs a running net, and the row index found during the run is used again after the
    // stop, so the rows must keep their places.
    void followsTheRunOfTheNet()
    {
        // The 42 is the net: the sender process gets the same number as its first argument, and
        // its frames would not reach this dialog otherwise.
        MonitorOnNet monitor(42, 6);
        CMonitorDlg& dialog = *monitor.dialog;
        auto* stats = static_cast<QAbstractButton*>(dialog.Control(ids::kStats));
        // The button toggles, so a click while it is already checked would switch the pane off.
        if (!stats->isChecked())
            stats->click();
        auto* view = dialog.findChild<CStatisticsFormView*>();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->CellText(0, 0), QString("(press \"start\" to begin stat's)"));

        static_cast<QAbstractButton*>(dialog.Control(ids::kStart))->click();
        QCOMPARE(view->HeaderText(0), QString("    Reset ..."));
        QVERIFY(view->ItemCount() == 34 || view->ItemCount() == 41);
        orvek::test::ChildProcess sender(orvek::test::binPath("frame_sender"), {"42", "3000"});
        // An exit code that does not arrive within 60 seconds becomes -1, which fails the
        // comparison just as an error code of the sender does.
        QCOMPARE(sender.waitForExit(60s).value_or(-1), 0);
        const int total = rowOf(*view, "Total Frames");
        // The count is shown with blanks between its digits, and toULongLong gives 0 for such a
        // text, so the blanks are removed first: "3 002" is read as 3002. The macro keeps the
        // event loop running while it waits, which lets the pane refresh.
        QTRY_VERIFY_WITH_TIMEOUT(QString(view->CellText(total, 1)).remove(' ').toULongLong() >= 3002, 30000);
        QVERIFY(view->CellText(total, 1).contains(' '));

        // "Save statistics..." while the net runs: the record, and its text beside it.
        dialog.UpdateMenus();
        QVERIFY(dialog.MenuAction(menu::kSaveStatistics)->isEnabled());
        const std::filesystem::path folder = orvek::test::makeScratchFolder("statistics");
        // The name has to be set before the command runs, because the command opens the file
        // dialog itself. It has no extension: "stats" must lead to both stats.qrmlog and
        // stats.txt.
        SaveInNextFileDialog(QString::fromStdString((folder / "stats").string()));
        dialog.OnMenuCommand(menu::kSaveStatistics);
        QVERIFY(std::filesystem::exists(folder / "stats.qrmlog"));
        const std::string text = orvek::test::readFile(folder / "stats.txt");
        const auto line = text.find("[B4] Stats frames:");
        QVERIFY2(line != std::string::npos, text.c_str());
        // The number starts behind the first tab after the label, and stoull stops at the first
        // character that is not a digit.
        QVERIFY(std::stoull(text.substr(text.find('\t', line) + 1)) >= 3002);

        static_cast<QAbstractButton*>(dialog.Control(ids::kStop))->click();
        QCOMPARE(view->HeaderText(0), QString(" Statistics offline"));
        // Stopping changes the header but must leave the last counts readable in their rows.
        QVERIFY(QString(view->CellText(total, 1)).remove(' ').toULongLong() >= 3002);
        dialog.UpdateMenus();
        QVERIFY(!dialog.MenuAction(menu::kSaveStatistics)->isEnabled());
        QVERIFY(dialog.ExitApplication());
    }

    // Another program sets a new rate on the running net: the Bitrate field
    // and the title show it once the statistics report the change, and what
    // the rate allows follows it: the Send button, the send list's Start,
    // the listen-only check, the status bar's highlight and the
    // retransmission check.
    void bitrateFieldFollowsAChangeOnTheNet()
    {
        MonitorOnNet monitor(42, 6);
        CMonitorDlg& dialog = *monitor.dialog;
        auto* form = dialog.findChild<sendlist::CSendlistForm*>();
        QVERIFY(form);
        CapturedFrame frame{};
        frame.id = 0x123;
        form->InsertFrame(frame, 0, -1, false);  // something the list could send
        QCOMPARE(form->RowCount(), 2);
        auto* bitrate = static_cast<QComboBox*>(dialog.Control(ids::kBitrate));
        QWidget* send = dialog.Control(ids::kSend);
        auto* statusBar = static_cast<QWidget*>(dialog.Control(ids::kStatusBar));
        // One flag drives five checks, since sending and listening only exclude each other on a
        // running net. The menus are refreshed first because two of the checks read action states.
        // Nothing here waits, so a caller that has just changed the rate must first poll until the
        // change has arrived. A failed QCOMPARE leaves only this lambda, and the test goes on with
        // the failure recorded.
        const auto expectSending = [&](bool allowed) {
            dialog.UpdateMenus();
            QCOMPARE(send->isEnabled(), allowed);
            QCOMPARE(dialog.MenuAction(menu::kSendListRun)->isEnabled(), allowed);
            QCOMPARE(dialog.MenuAction(menu::kListenOnly)->isChecked(), !allowed);
            QCOMPARE(statusBar->backgroundRole(), allowed ? QPalette::Window : QPalette::ToolTipBase);
            QCOMPARE(dialog.windowTitle().contains(QStringLiteral("LISTEN ONLY")), !allowed);
        };
        static_cast<QAbstractButton*>(dialog.Control(ids::kStart))->click();
        QTRY_COMPARE(bitrate->currentText(), QStringLiteral("250.0"));
        expectSending(true);

        VYLAN_HANDLE peer = VYLAN_NO_HANDLE;
        // A second handle on net 42, opened past the dialog, plays the other program.
        QCOMPARE(canOpen(42, 0, 1, 1, 0, 0, &peer), VYLAN_SUCCESS);
        QCOMPARE(canSetBaudrate(peer, 2), VYLAN_SUCCESS);
        // The poll waits for the leading digits only; the exact text is compared afterwards, so a
        // wrong ending is reported with its value and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(bitrate->currentText().startsWith(QStringLiteral("500")), 10000);
        QCOMPARE(bitrate->currentText(), QStringLiteral("500.0"));
        QVERIFY2(dialog.windowTitle().contains(QStringLiteral("500")), qPrintable(dialog.windowTitle()));
        expectSending(true);

        QCOMPARE(canSetBaudrate(peer, 2 | 0x40000000), VYLAN_SUCCESS);  // the same rate, listening only
        QTRY_VERIFY_WITH_TIMEOUT(!send->isEnabled(), 10000);
        expectSending(false);
        // A rate without the 0x40000000 bit ends listening only, so sending must come back without
        // a restart of the net.
        QCOMPARE(canSetBaudrate(peer, 4), VYLAN_SUCCESS);
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);
        expectSending(true);

        // A CAN FD rate: the retransmission check follows the record the net
        // reports now, not the one it was opened with.
        const auto setFdRate = [peer](std::uint32_t nominal, std::uint16_t flags) {
            BitrateSettingRecord record{};
            record.mode = VYLAN_BITRATE_MODE_NUMERIC;
            record.flags = VYLAN_BITRATE_FLAG_FD | flags;
            record.nominal.value = nominal;
            record.data.value = 2000000;
            return canSetBaudrateX(peer, &record);
        };
        constexpr std::uint16_t kRetransmissionOff = 0x40;
        QAction* dar = dialog.MenuAction(menu::kDisableRetransmission);
        // The check has to be off at first, or its later change to on would prove nothing.
        QVERIFY(!dar->isChecked());
        QCOMPARE(setFdRate(500000, kRetransmissionOff), VYLAN_SUCCESS);
        QTRY_VERIFY_WITH_TIMEOUT(bitrate->currentText().startsWith(QStringLiteral("FD ")), 10000);
        QTRY_VERIFY(dar->isChecked());
        // The net stays on an FD rate but the record no longer carries the 0x40 flag, so the check
        // has to follow the flag and not the kind of rate.
        QCOMPARE(setFdRate(250000, 0), VYLAN_SUCCESS);
        QTRY_VERIFY_WITH_TIMEOUT(!dar->isChecked(), 10000);
        expectSending(true);
        canClose(peer);

        static_cast<QAbstractButton*>(dialog.Control(ids::kStop))->click();
        dialog.UpdateMenus();
        // expectSending(false) does not fit a stopped net: Send is disabled as in listen-only
        // mode, but the listen-only check and the highlight must both be off.
        QVERIFY(!send->isEnabled());
        QVERIFY(!dialog.MenuAction(menu::kListenOnly)->isChecked());
        QCOMPARE(statusBar->backgroundRole(), QPalette::Window);
        // The send list still holds the inserted frame, so the file name for it is set before
        // ExitApplication is called.
        SaveInNextFileDialog(
            QString::fromStdString((orvek::test::makeScratchFolder("rate_change") / "list.qrmsl").string()));
        QVERIFY(dialog.ExitApplication());
    }
};

// Widgets need the QApplication that this main creates. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(StatisticsPaneTest)
#include "statistics_pane_test.moc"
