// "Convert logfiles to text..." of the main window: the chosen logs'
// texts get the active plug-in's columns, from calls with its context for
// conversions on request.
#include "generated_logs.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "shell/services/monitor_services.h"
#include "testsupport/caught_stderr.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"

#include <QFileDialog>
#include <QtTest>

#include <fstream>
#include <string>

namespace {

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Answers the next file dialog with these names of one folder.
void chooseInNextFileDialog(const QString& folder, const QString& names)
{
    QTimer::singleShot(0, [folder, names] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return chooseInNextFileDialog(folder, names);
        dialog->setDirectory(folder);
        dialog->selectFile(names);
        static_cast<QDialog*>(dialog)->accept();
    });
}

}  // namespace

class ConvertLogFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // tp_context names the context value of each call in its first cell:
    // 12 is its value for conversions on request.
    void textsGetTheActivePluginsColumns()
    {
        const std::filesystem::path folder = orvek::test::makeScratchFolder("convert_menu");
        processing::test::writeLog(folder / "a.qrmlog", processing::test::makeFrames(5));
        processing::test::writeLog(folder / "c.qrmlog", processing::test::makeFrames(7));
        const std::string profile = (folder / "plugin.qrmini").string();
        std::ofstream(profile, std::ios::binary) << "[Hexmir Profile]\r\nPlugin=tp_context.so\r\n";

        TheCommandLine() = CMonitorCommandLineInfo();
        CMonitorApp app{LinkedVylan{}, nullptr};
        app.PrepareMainWindowState();
        CMonitorDlg window(app.commandLine(), app.mainWindowState(), MakeStandInServices(LinkedVylan{}));
        window.OnInitDialog();
        QVERIFY(window.LoadProfile(profile, "plugin", false));

        orvek::test::CaughtStderr caught;
        chooseInNextFileDialog(QString::fromStdString(folder.string()), QStringLiteral("\"c.qrmlog\" \"a.qrmlog\""));
        window.OnMenuCommand(menu::kConvertLogFiles);
        QVERIFY(caught.text().find("Lumora: All 2 file(s) sucessfully converted.") != std::string::npos);

        for (const auto& [name, frames] : {std::pair{"a.txt", 5}, std::pair{"c.txt", 7}}) {
            const std::string text = orvek::test::readFile(folder / name);
            QCOMPARE(occurrences(text, "\tctx 12 "), frames);
            QCOMPARE(occurrences(text, "ctx"), frames);
        }
    }
};

QTEST_MAIN(ConvertLogFilesTest)
#include "convert_log_files_test.moc"
