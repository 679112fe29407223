// The About box of the monitor's window on virtual net 42: before the start
// only the version and the hint to press start, while running the
// interface lines and the bit rate, copied with CR LF and without tabs.
#include "dialogs/about_dlg.h"
#include "monitor_on_net.h"
#include "shell/control_ids.h"
#include "shell/main_menu.h"
#include "shell/monitor_dlg.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QPushButton>
#include <QtTest>

namespace {

struct Shown {
    QString info;
    QString copied;
};

// Runs the About command and reads the modal box before closing it.
Shown runAbout(CMonitorDlg& dialog)
{
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!about)
            return;
        shown.info = about->InfoText();
        about->findChild<QPushButton*>("control1278")->click();
        shown.copied = QApplication::clipboard()->text();
        about->findChild<QPushButton*>("control1")->click();
    });
    dialog.OnMenuCommand(menu::kAbout);
    return shown;
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportsTheOpenNet()
    {
        MonitorOnNet monitor(42, 2);
        CMonitorDlg& dialog = *monitor.dialog;

        const Shown closed = runAbout(dialog);
        QVERIFY(closed.info.startsWith(" Lumora Version: "));
        QVERIFY(closed.info.endsWith("press start button for hardware info)"));
        QVERIFY(!closed.info.contains("Hardware:"));

        static_cast<QAbstractButton*>(dialog.Control(ids::kStart))->click();
        const Shown open = runAbout(dialog);
        QVERIFY2(open.info.contains("\n Hardware: \t") && open.info.contains("\n VYLAN: \t") &&
                     open.info.contains("\n Board Name: \t"),
                 qPrintable(open.info));
        QVERIFY2(open.info.contains("\n Bitrate setting:\t800.00 kbit/s +0.0% Table-Index: 14"), qPrintable(open.info));
        QVERIFY(open.copied.startsWith(" Lumora Version: "));
        QVERIFY(open.copied.contains("\r\n Hardware:  "));
        QVERIFY(!open.copied.contains('\t'));
        QCOMPARE(open.copied.count("\r\n"), open.info.count('\n'));

        static_cast<QAbstractButton*>(dialog.Control(ids::kStop))->click();
        QVERIFY(dialog.ExitApplication());
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
