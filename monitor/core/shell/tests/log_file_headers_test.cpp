// "Logfile Headers..." of the log-file viewer shows the opened log's
// header text in the text viewer.
#include "dialogs/text_view_dlg.h"
#include "generated_logs.h"
#include "processing/log_view_store.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "shell/services/monitor_services.h"
#include "testsupport/test_folders.h"

#include <QPlainTextEdit>
#include <QtTest>

// Opens a log through the command line and the real main window, then compares the text in the
// modal viewer with the header held by the window's store.
class LogFileHeadersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheHeaderOfTheOpenedLog()
    {
        const auto log = orvek::test::makeScratchFolder("logs") / "run.qrmlog";
        processing::test::writeLog(log, processing::test::makeFrames(3));
        // The command line is shared by the whole process, so it is reset and parsed again before
        // the application is built from it.
        TheCommandLine() = CMonitorCommandLineInfo();
        const std::string path = log.string();
        const char* args[] = {"Lumora", path.c_str()};
        TheCommandLine().ParseCommandLine(2, args);
        CMonitorApp app{LinkedVylan{}, nullptr};
        app.PrepareMainWindowState();
        CMonitorDlg window(app.commandLine(), app.mainWindowState(), MakeStandInServices(LinkedVylan{}));
        window.OnInitDialog();
        // The store may appear only after further events, so this keeps the event loop running
        // until the cast succeeds.
        QTRY_VERIFY(dynamic_cast<processing::CLogViewStore*>(window.ShownStore()));
        const std::string header = dynamic_cast<processing::CLogViewStore*>(window.ShownStore())->GetHeaderText();
        QVERIFY(!header.empty());

        QString caption;
        QString shown;
        // Queued before the command, because OnMenuCommand does not return while the modal viewer
        // is open; the timer fires inside the viewer's own event loop.
        QTimer::singleShot(0, [&] {
            auto* viewer = qobject_cast<CTextViewDlg*>(QApplication::activeModalWidget());
            QVERIFY(viewer);
            caption = viewer->windowTitle();
            shown = viewer->findChild<QPlainTextEdit*>("control1462")->toPlainText();
            viewer->accept();
        });
        window.OnMenuCommand(menu::kLogFileHeaders);
        QCOMPARE(caption, QStringLiteral("Logfile Headers"));
        // The text widget separates lines with a bare newline, so the header's CR LF pairs are
        // reduced to match.
        QCOMPARE(shown, QString::fromLatin1(header.c_str()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(shown.contains(QString::fromStdString(path)));
    }
};

QTEST_MAIN(LogFileHeadersTest)
#include "log_file_headers_test.moc"
