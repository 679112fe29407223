// The script runner end to end with a fresh settings folder: the program
// starts offscreen; in the window a script opened through File > Open runs
// in python3, takes typed input, and no interpreter outlives the window.
#include "cls_tab_console.h"
#include "help/mform_about.h"
#include "help/pdf_manual.h"
#include "macrune_main_window.h"
#include "macrune_settings.h"
#include "script_fixture.h"
#include "testsupport/test_folders.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextBrowser>
#include <QtTest>

using namespace macrune::test;

namespace {
constexpr int kWaitMs = 20000;
}

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programStartsOffscreen();
    void scriptOpenedThroughTheMenuRunsAndTakesInput();
    void configuredPythonPathIsTheCommandThatRuns();
    void closingWhileAScriptRunsKeepsTheWindow();
    void fileMenuEntriesNeedATab();
    void aboutAndManual();
    void manualFallsBackToGermanThenEnglish();

private:
    // Opens scripts through File > Open, answering its dialog with files.
    void openThroughTheMenu(const QStringList& files);
    // Answers null if the page at that index is not a script tab, or if there is none.
    clsTabConsole* tabAt(int index) const { return qobject_cast<clsTabConsole*>(window->scriptTabs()->widget(index)); }
    QString statusText() const { return window->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(); }

    // Created by init() and deleted by cleanup() for each test.
    MacruneMainWindow* window = nullptr;
    QString folder;
    // What the last File > Open dialog showed when it appeared, recorded by openThroughTheMenu().
    QString dialogTitle;
    QString dialogFolder;
};

void WindowTest::init()
{
    folder = scratchFolder();
    window = new MacruneMainWindow();
    window->show();
}

void WindowTest::cleanup()
{
    // Undoes the change made by closingWhileAScriptRunsKeepsTheWindow(), even if that test stopped
    // halfway. Otherwise a message box in a later test would open for real and wait for an answer.
    qputenv("ORVEK_MESSAGEBOX", "stderr");
    delete window;
}

// The list must not be empty, and its files must share one folder: only the first file's folder is
// set, and the rest are selected by bare name.
void WindowTest::openThroughTheMenu(const QStringList& files)
{
    whenModal([&, files](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        dialogTitle = dialog->windowTitle();
        // Read before setDirectory() below replaces it, so it is the folder the program itself
        // chose to start in.
        dialogFolder = dialog->directory().absolutePath();
        QStringList quoted;
        // Several files are handed over as one text of quoted names separated by blanks, for
        // example "echo.py" "other.py", the form the dialog's name field uses for a multiple
        // selection.
        for (const QString& file : files)
            quoted << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
        dialog->setDirectory(QFileInfo(files.constFirst()).absolutePath());
        dialog->selectFile(quoted.join(QLatin1Char(' ')));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; the call
        // still reaches the override.
        static_cast<QDialog*>(dialog)->accept();
    });
    // Blocks until the handler has closed the dialog, so the recorded title and folder can be read
    // as soon as this returns.
    window->findChild<QAction*>(QStringLiteral("fileOpenAction"))->trigger();
}

void WindowTest::programStartsOffscreen()
{
    QProcess program;
    // named.py is never written, so the program also has to stay up when given the path of a
    // script that does not exist.
    program.start(QString::fromStdString(orvek::test::binPath("Macrune").string()),
                  {QStringLiteral("--nostyle"), folder + QStringLiteral("/named.py")});
    QVERIFY(program.waitForStarted(kWaitMs));
    // Still running after a second and a half is the sign of success, so the wait is expected to
    // time out. The program would not end by itself and is killed afterwards.
    QVERIFY(!program.waitForFinished(1500));  // up, with its window
    program.kill();
    program.waitForFinished(kWaitMs);
}

void WindowTest::scriptOpenedThroughTheMenuRunsAndTakesInput()
{
    QCOMPARE(statusText(), QStringLiteral("scripts open:    0  "));
    // The window switches between two pages: page_2 while no script is open, page as soon as there
    // is a tab.
    QVERIFY(window->findChild<QWidget*>(QStringLiteral("page_2"))->isVisible());
    // The two files separate the stages: ".started" shows that the script ran at all, ".out" that
    // the typed line reached it, both independent of what the console displays.
    const QString script = writeFile(folder, QStringLiteral("echo.py"),
                                     "import sys\nopen(sys.argv[0] + '.started', 'w').write('yes')\n"
                                     "line = input('name? ')\nopen(sys.argv[0] + '.out', 'w').write(line)\n"
                                     "print('hello ' + line)\n");
    openThroughTheMenu({script});
    QCOMPARE(dialogTitle, QStringLiteral("Open Python Scripts"));
    QCOMPARE(window->scriptTabs()->count(), 1);
    QCOMPARE(statusText(), QStringLiteral("scripts open:    1  "));
    QVERIFY(window->findChild<QWidget*>(QStringLiteral("page"))->isVisible());

    clsTabConsole* tab = tabAt(0);
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(script + ".started"), QByteArray("yes"), kWaitMs);
    // The prompt has no line end, so it must be shown as it arrives and not once a line is
    // complete.
    QTRY_VERIFY_WITH_TIMEOUT(tab->textEditScript->toPlainText().contains(QStringLiteral("name? ")), kWaitMs);
    QTest::keyClicks(tab->textEditScript, QStringLiteral("Ada"));
    QTest::keyClick(tab->textEditScript, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(script + ".out"), QByteArray("Ada"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(tab->textEditScript->toPlainText().contains(QStringLiteral("hello Ada")), kWaitMs);

    // The next open dialog starts in the folder of the first file chosen;
    // the same script again gets its own tab.
    openThroughTheMenu({script, writeFile(folder, QStringLiteral("other.py"), "")});
    QCOMPARE(dialogFolder, folder);
    // One tab from before plus two files, one of them already open, makes three; the last one
    // added is current.
    QCOMPARE(window->scriptTabs()->count(), 3);
    QCOMPARE(window->scriptTabs()->currentIndex(), 2);
    QCOMPARE(statusText(), QStringLiteral("scripts open:    3  "));

    window->findChild<QAction*>(QStringLiteral("fileClose_AllAction"))->trigger();
    QCOMPARE(window->scriptTabs()->count(), 0);
    QVERIFY(window->findChild<QWidget*>(QStringLiteral("page_2"))->isVisible());
}

void WindowTest::configuredPythonPathIsTheCommandThatRuns()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY(!python.isEmpty());
    const QString arguments = folder + QStringLiteral("/arguments.txt");
    // Stands in as the interpreter: it writes its arguments one per line to a file, then replaces
    // itself with the real python3. The "%s" of printf survives arg(), which fills only numbered
    // places such as %1 and %2.
    const QString wrapper = writeFile(
        folder, QStringLiteral("python-wrapper"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexec '%2' \"$@\"\n").arg(arguments, python).toUtf8(),
        true);
    macrune::writeSetting(macrune::kPythonPath, wrapper);
    const QString script = writeFile(folder, QStringLiteral("args.py"), "print('ran')\n");

    // Moves the working directory away from the script, so the run depends on the script being
    // passed by its full path.
    QDir::setCurrent(QDir::tempPath());
    openThroughTheMenu({script});
    QTest::mouseClick(tabAt(0)->pushButtonScript, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tabAt(0)->textEditScript->toPlainText().contains(QStringLiteral("ran")), kWaitMs);
    // Compares the whole file, so the arguments are exactly "-u", which turns off Python's output
    // buffering, and the script, in that order.
    QCOMPARE(readFile(arguments), QStringLiteral("-u\n%1\n").arg(script).toUtf8());
}

void WindowTest::closingWhileAScriptRunsKeepsTheWindow()
{
    // The sleep outlasts the test, so the interpreter is certain to be running at both attempts to
    // close.
    const QString script =
        writeFile(folder, QStringLiteral("forever.py"), "import time\nprint('up')\ntime.sleep(120)\n");
    openThroughTheMenu({script});
    clsTabConsole* tab = tabAt(0);
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tab->textEditScript->toPlainText().contains(QStringLiteral("up")), kWaitMs);
    const qint64 pid = tab->process()->processId();

    {
        StderrCapture errors;  // the question takes its default answer, Abort
        // Abort must make close() fail as a whole: window, tab and process are all checked to be
        // still there.
        QVERIFY(!window->close());
        QVERIFY(errors.text().contains(
            QStringLiteral("Macrune: Script is running!\nDo you really want to close the file forever.py?")));
    }
    QVERIFY(window->isVisible());
    QCOMPARE(window->scriptTabs()->count(), 1);
    QVERIFY(processAlive(pid));

    // Answered with OK in a real box, the tab goes and its interpreter with it.
    qputenv("ORVEK_MESSAGEBOX", "");
    QString question;
    QString defaultButton;
    // Set up before close(), which blocks on the question. The texts are copied out because the
    // box is gone once it is answered.
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        question = box->text();
        defaultButton = box->defaultButton()->text();
        box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(window->close());
    // The same question as before but without the "Macrune: " in front, which belongs to the form
    // printed on standard error.
    QCOMPARE(question, QStringLiteral("Script is running!\nDo you really want to close the file forever.py?"));
    QCOMPARE(defaultButton, QStringLiteral("Abort"));
    QCOMPARE(window->scriptTabs()->count(), 0);
    // Checked at once, without a wait: by the time close() returns, the interpreter must have
    // ended and been reaped, or its id would still count as alive.
    QVERIFY(!processAlive(pid));
}

void WindowTest::fileMenuEntriesNeedATab()
{
    auto* fileMenu = window->findChild<QMenu*>(QStringLiteral("fileMenu"));
    auto* close = window->findChild<QAction*>(QStringLiteral("fileCloseAction"));
    auto* closeAll = window->findChild<QAction*>(QStringLiteral("fileClose_AllAction"));
    // The entries are enabled or disabled when the menu is about to show. Emitting the signal by
    // hand triggers that without popping the menu up, and it has to be repeated after each change
    // in the number of tabs.
    emit fileMenu->aboutToShow();
    QVERIFY(!close->isEnabled());
    QVERIFY(!closeAll->isEnabled());
    openThroughTheMenu({writeFile(folder, QStringLiteral("one.py"), "")});
    emit fileMenu->aboutToShow();
    QVERIFY(close->isEnabled());
    QVERIFY(closeAll->isEnabled());
    // The script in this tab was never started, so it closes without a question.
    close->trigger();
    QCOMPARE(window->scriptTabs()->count(), 0);
}

void WindowTest::aboutAndManual()
{
    QString title;
    QString text;
    // Set up before the action is triggered, because the about box blocks until accept(); its
    // texts are read while it is still open.
    whenModal([&](QWidget* modal) {
        auto* about = qobject_cast<MFormAbout*>(modal);
        QVERIFY(about);
        title = about->windowTitle();
        text = about->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText();
        about->accept();
    });
    window->findChild<QAction*>(QStringLiteral("helpAboutAction"))->trigger();
    QCOMPARE(title, QStringLiteral("About Macrune"));
    QVERIFY(text.contains(QStringLiteral("Macrune")));
    QVERIFY(text.contains(QStringLiteral("2.0.5.0")));

    StderrCapture errors;  // no manual beside the test program
    window->findChild<QAction*>(QStringLiteral("helpContentsAction"))->trigger();
    QVERIFY(errors.text().contains(QStringLiteral("Macrune: Cannot open pdf manual!")));
}

void WindowTest::manualFallsBackToGermanThenEnglish()
{
    const auto manual = [&](const char* language) {
        return folder + QStringLiteral("/Macrune_manual_%1.pdf").arg(QLatin1String(language));
    };
    // No file exists yet, and the English path is returned all the same: it is the last resort and
    // is not checked for existence.
    QCOMPARE(pdfManualPath(folder, QStringLiteral("Macrune"), QStringLiteral("fr")), manual("en"));
    writeFile(folder, QStringLiteral("Macrune_manual_de.pdf"), "%PDF");
    // Still asking for "fr", but now the German file is there and wins over English. Once the
    // French one is written below, the requested language comes first.
    QCOMPARE(pdfManualPath(folder, QStringLiteral("Macrune"), QStringLiteral("fr")), manual("de"));
    writeFile(folder, QStringLiteral("Macrune_manual_fr.pdf"), "%PDF");
    QCOMPARE(pdfManualPath(folder, QStringLiteral("Macrune"), QStringLiteral("fr")), manual("fr"));
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
