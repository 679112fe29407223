// The retransmission options of the main window on virtual net 42, which
// cannot disable retransmission: a start with that option fails, leaves the
// net closed and opens the options dialog.
#include "monitor_on_net.h"
#include "send_list/send_controls.h"
#include "shell/control_ids.h"
#include "shell/monitor_dlg.h"
#include "testsupport/caught_stderr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

#include <string>

class ControllerOptionsWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aStartTheOptionsFailOpensTheirDialog()
    {
        MonitorOnNet monitor(42, 6, "[DAR]\r\nset=1\r\nenable=1\r\nframe=0\r\n");
        CMonitorDlg& dialog = *monitor.dialog;
        // Declared before the timer, whose handler writes to it by reference, so it outlives the
        // timer.
        bool dialogShown = false;
        QTimer watch;
        // Polling finds the dialog whether it opens inside click() or only later while QTRY_VERIFY
        // runs the event loop. Rejecting it ends its modal loop, without which the test could not
        // go on.
        connect(&watch, &QTimer::timeout, [&dialogShown] {
            if (auto* options = qobject_cast<sendlist::CDarSettingsDlg*>(QApplication::activeModalWidget())) {
                dialogShown = true;
                options->reject();
            }
        });
        watch.start(10);
        // Must exist before the click, because the failed start prints its message box to standard
        // error.
        orvek::test::CaughtStderr boxes;
        static_cast<QAbstractButton*>(dialog.Control(ids::kStart))->click();
        QTRY_VERIFY(dialogShown);
        const std::string told = boxes.text();
        QVERIFY2(told.find("Lumora cannot start:\nEnable DAR failed: Interface has no DAR support") !=
                     std::string::npos,
                 told.c_str());
        // The failed start must leave no trace of a run, neither in the menu state nor in the Stop
        // button.
        QVERIFY(!dialog.MenuState().running);
        QVERIFY(!dialog.Control(ids::kStop)->isEnabled());
        QVERIFY(dialog.ExitApplication());
    }
};

QTEST_MAIN(ControllerOptionsWindowTest)
#include "controller_options_window_test.moc"
