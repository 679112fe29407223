// A script tab running real python3 scripts: lamps, colours, typed and
// pasted input, Clear, Stop and a failed start.
#include "cls_tab_console.h"
#include "console_text.h"
#include "macrune_settings.h"
#include "mdialog_options.h"
#include "script_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace macrune::test;

namespace {
// Upper limit for one wait. The QTRY macros go on as soon as their condition holds, so the full
// time is spent only on a failure.
constexpr int kWaitMs = 20000;
}

// Each test gets its own tab widget and scratch folder from init(). The helpers type() and
// console() work on the tab opened last, so openTab() has to come first.
class TabTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lampsFollowTheRun_data();
    void lampsFollowTheRun();
    void chunkTextEndsAtZeroByte();
    void tabTitleAtThe32CharacterBoundary();
    void pasteFeedsOnlyFiftyCharacters();
    void pastedLineBreakSendsTheFirstLetter();
    void twoLinesTypedWithoutOutputAreSentSeparately();
    void clearKeepsThePendingLine();
    void secondStopBeforeTheEndStopsAgain();
    // Has to stay the last test: it stores an interpreter path that cannot start, and cleanup()
    // leaves settings alone, so a later test that runs a script would pick that path up.
    void failedStartReportsAndOpensTheOptions();

private:
    clsTabConsole* openTab(const QString& scriptPath);
    void type(const QString& text);
    QString console() const { return tab->textEditScript->toPlainText(); }

    // Owns the tabs opened in it; the pointer below only refers to the newest one.
    std::unique_ptr<QTabWidget> tabs;
    clsTabConsole* tab = nullptr;
    QString folder;
};

void TabTest::init()
{
    tabs = std::make_unique<QTabWidget>();
    folder = scratchFolder();
    // A failure here makes Qt Test skip the test function, so a missing interpreter is reported by
    // name and not as a series of timeouts.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3 is not on the search path");
}

void TabTest::cleanup()
{
    // Deletes the consoles too, along with a script still running in one, as after
    // pastedLineBreakSendsTheFirstLetter(). The plain pointer is cleared because it dangles from
    // here on.
    tabs.reset();
    tab = nullptr;
}

clsTabConsole* TabTest::openTab(const QString& scriptPath)
{
    // The console enters itself into the tab widget; tabTitleAtThe32CharacterBoundary() reads its
    // title there straight after this call.
    tab = new clsTabConsole(scriptPath, tabs.get());
    return tab;
}

void TabTest::type(const QString& text)
{
    for (const QChar character : text) {
        // A line end is sent as the Return key, which is what submits the line; the other
        // characters go one by one as key presses.
        if (character == QLatin1Char('\n'))
            QTest::keyClick(tab->textEditScript, Qt::Key_Return);
        else
            QTest::keyClicks(tab->textEditScript, QString(character));
    }
}

void TabTest::lampsFollowTheRun_data()
{
    // The column names and types must match the QFETCH lines in lampsFollowTheRun(). Each script
    // ends with input(), which keeps it alive after its output, so the lamp can be read both
    // during the run and after it.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("markerColour");
    QTest::addColumn<QString>("lampWhileRunning");
    QTest::addColumn<QString>("lampAtTheEnd");

    QTest::newRow("plain output") << QByteArray("print('hello out')\ninput()\n") << "hello out"
                                  << "black"
                                  << ":/png/png/running.png"
                                  << ":/png/png/stopped.png";
    // The exception is caught and its traceback printed, so the script goes on to input() and ends
    // normally. The error lamp must stay all the same: it follows the text on error output, not
    // the way the script ends.
    QTest::newRow("exception name on error output")
        << QByteArray("import traceback\ntry:\n    undefined_name\nexcept NameError:\n    traceback.print_exc()\n"
                      "input()\n")
        << "NameError"
        << "red"
        << ":/png/png/error.png"
        << ":/png/png/error.png";
    // Also arrives on error output and is red, but a warning has its own pair of lamps, one for
    // the run and one for the end.
    QTest::newRow("warning without error")
        << QByteArray("import warnings\nwarnings.warn('old call')\ninput()\n") << "UserWarning: old call"
        << "red"
        << ":/png/png/runwarning.png"
        << ":/png/png/stoppedwarning.png";
}

void TabTest::lampsFollowTheRun()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, marker);
    QFETCH(QString, markerColour);
    QFETCH(QString, lampWhileRunning);
    QFETCH(QString, lampAtTheEnd);

    openTab(writeFile(folder, QStringLiteral("lamp.py"), script));
    QCOMPARE(tab->lamp(), QStringLiteral(":/png/png/init.png"));
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    // Checked without waiting: lamp, button text and start notice are all in place when the click
    // returns, before the script has printed anything.
    QCOMPARE(tab->lamp(), QStringLiteral(":/png/png/running.png"));
    QCOMPARE(tab->pushButtonScript->text(), QStringLiteral("Stop"));
    QVERIFY(console().contains(QStringLiteral("Script started ...")));
    QCOMPARE(colourOf(*tab->textEditScript->document(), QStringLiteral("Script started")), QColor("green"));

    QTRY_VERIFY_WITH_TIMEOUT(console().contains(marker), kWaitMs);
    QCOMPARE(colourOf(*tab->textEditScript->document(), marker), QColor(markerColour));
    // Read without waiting, so the lamp has to be switched no later than the text that causes it
    // appears.
    QCOMPARE(tab->lamp(), lampWhileRunning);

    // An empty line satisfies the script's input() and lets it end.
    type(QStringLiteral("\n"));
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Script finished!")), kWaitMs);
    QCOMPARE(tab->lamp(), lampAtTheEnd);
    QCOMPARE(tab->pushButtonScript->text(), QStringLiteral("Start"));
    // Notices are time-stamped "hh:mm:ss.zzz ".
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d Script finished!$"),
                               QRegularExpression::MultilineOption)
                .match(console())
                .hasMatch());
}

void TabTest::chunkTextEndsAtZeroByte()
{
    // The length is given because the constructor would otherwise stop at the zero itself and the
    // test would prove nothing. Of the five bytes only the two before the zero are left.
    QCOMPARE(macrune::chunkText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    QCOMPARE(macrune::chunkText(QByteArray("\xe4x")), QString::fromUtf8("\xc3\xa4x"));  // one byte per character

    // Both words go out in a single write and flush, as the cut at the zero byte applies to one
    // chunk of output at a time.
    openTab(writeFile(folder, QStringLiteral("zero.py"),
                      "import sys\nsys.stdout.buffer.write(b'shown\\0hidden\\n')\nsys.stdout.flush()\n"));
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Script finished!")), kWaitMs);
    QVERIFY(console().contains(QStringLiteral("shown")));
    QVERIFY(!console().contains(QStringLiteral("hidden")));
}

void TabTest::tabTitleAtThe32CharacterBoundary()
{
    // 29 letters plus ".py" make 32 characters, the longest name shown whole; 30 letters make 33
    // and get shortened.
    const QString name32 = QString(29, QLatin1Char('a')) + QStringLiteral(".py");
    const QString name33 = QString(30, QLatin1Char('b')) + QStringLiteral(".py");
    const QString path32 = writeFile(folder, name32, "");
    const QString path33 = writeFile(folder, name33, "");

    openTab(path32);
    QCOMPARE(tabs->tabText(0), name32);
    QCOMPARE(tabs->tabToolTip(0), path32);
    openTab(path33);
    // The shortened title is cut from the whole path, not from the name: three dots and the last
    // 32 characters, 35 in all. As the name has 33, even its first letter is lost, which is why
    // the full path is checked in the label below.
    QCOMPARE(tabs->tabText(1), QStringLiteral("...") + path33.right(32));
    QCOMPARE(tabs->tabText(1).size(), 35);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tab->textLabelScriptName->text(), path33);
}

void TabTest::pasteFeedsOnlyFiftyCharacters()
{
    // The script writes the line it received next to itself, so the test sees what really arrived
    // on standard input and not just the echo.
    openTab(writeFile(folder, QStringLiteral("paste.py"),
                      "import sys\nline = sys.stdin.readline()\nopen(sys.argv[0] + '.out', 'w').write(line)\n"));
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);

    QString eighty;
    for (int i = 0; i < 80; ++i)
        eighty.append(QChar(u'0' + i % 10));
    QApplication::clipboard()->setText(eighty);
    tab->textEditScript->paste();
    QTRY_VERIFY_WITH_TIMEOUT(console().endsWith(eighty.left(50)), kWaitMs);
    // The digits repeat every ten, so the last fifty of a full echo of eighty would equal the
    // first fifty and pass the check above. Finding no run of fifty-one is what proves the cut.
    QVERIFY(!console().contains(eighty.left(51)));
    type(QStringLiteral("\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(tab->textLabelScriptName->text() + ".out"), eighty.left(50).toLatin1() + '\n',
                              kWaitMs);
}

void TabTest::pastedLineBreakSendsTheFirstLetter()
{
    // Line buffering puts each line into the file while the loop is still waiting for the next,
    // and repr() makes the received line end visible.
    const QString script = writeFile(folder, QStringLiteral("lines.py"),
                                     "import sys\nout = open(sys.argv[0] + '.out', 'w', buffering=1)\n"
                                     "for line in sys.stdin:\n    out.write(repr(line) + '\\n')\n");
    openTab(script);
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    QApplication::clipboard()->setText(QStringLiteral("a\nb"));
    tab->textEditScript->paste();
    // The break inside the pasted text submits "a" with its line end, while "b" stays pending
    // until Return is pressed.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(script + ".out"), QByteArray("'a\\n'\n"), kWaitMs);
    QVERIFY(console().endsWith(QStringLiteral("ab")));  // the pending "b" is echoed after the sent "a"
    type(QStringLiteral("\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(script + ".out"), QByteArray("'a\\n'\n'b\\n'\n"), kWaitMs);
}

void TabTest::twoLinesTypedWithoutOutputAreSentSeparately()
{
    // Prints nothing between the two reads, so no output comes in to separate the echoes, and
    // writes both lines as a list to show where one ended.
    const QString script = writeFile(folder, QStringLiteral("two.py"),
                                     "import sys\nfirst = sys.stdin.readline()\nsecond = sys.stdin.readline()\n"
                                     "open(sys.argv[0] + '.out', 'w').write(repr([first, second]))\n");
    openTab(script);
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    type(QStringLiteral("ab\ncd\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(script + ".out"), QByteArray("['ab\\n', 'cd\\n']"), kWaitMs);
    QVERIFY(console().contains(QStringLiteral("abcd")));  // both echoes on one line
    QCOMPARE(colourOf(*tab->textEditScript->document(), QStringLiteral("abcd")), QColor("blue"));
}

void TabTest::clearKeepsThePendingLine()
{
    // The script is never started: typing, echo and Clear work on the pending line without a
    // process.
    openTab(writeFile(folder, QStringLiteral("idle.py"), ""));
    type(QStringLiteral("xy"));
    QCOMPARE(console(), QStringLiteral("xy"));
    // Arrow keys and Delete do nothing; Backspace takes the last character.
    QTest::keyClick(tab->textEditScript, Qt::Key_Left);
    QTest::keyClick(tab->textEditScript, Qt::Key_Delete);
    QCOMPARE(console(), QStringLiteral("xy"));
    QTest::mouseClick(tab->pushButtonClear, Qt::LeftButton);
    QCOMPARE(console(), QString());
    type(QStringLiteral("z"));
    // Clear empties only the display. The next key draws the whole pending line again, so "xy"
    // comes back together with the "z".
    QCOMPARE(console(), QStringLiteral("xyz"));
    QTest::keyClick(tab->textEditScript, Qt::Key_Backspace);
    QCOMPARE(console(), QStringLiteral("xy"));
}

void TabTest::secondStopBeforeTheEndStopsAgain()
{
    // Sleeps for 120 seconds, far longer than the 20 the test waits, so the end seen below can
    // only come from Stop.
    openTab(writeFile(folder, QStringLiteral("sleep.py"), "import time\nprint('up')\ntime.sleep(120)\n"));
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("up")), kWaitMs);
    // Taken while the script runs, because QProcess answers 0 once the process has ended.
    const qint64 pid = tab->process()->processId();

    // Both clicks before the event loop has seen the end of the process.
    tab->slotPushButtonStartStop();
    // The button already reads "Start" while the process has not been seen to end. The second call
    // must go by the process and not by the label, or it would start a new run.
    QCOMPARE(tab->pushButtonScript->text(), QStringLiteral("Start"));
    tab->slotPushButtonStartStop();
    QCOMPARE(console().count(QStringLiteral("Stopping Script...")), 2);
    QVERIFY(QRegularExpression(QStringLiteral("^Stopping Script...$"), QRegularExpression::MultilineOption)
                .match(console())
                .hasMatch());  // no time stamp

    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Script finished!")), kWaitMs);
    // Two stop requests still belong to one run: one start notice and one end notice.
    QCOMPARE(console().count(QStringLiteral("Script started")), 1);
    QCOMPARE(console().count(QStringLiteral("Script finished!")), 1);
    QCOMPARE(tab->lamp(), QStringLiteral(":/png/png/stopped.png"));
    QVERIFY(!processAlive(pid));
    // The output of the run stays when the script starts again.
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);
    // Counts two because the console keeps the first run's text, including its start notice.
    QCOMPARE(console().count(QStringLiteral("Script started")), 2);
    QVERIFY(console().contains(QStringLiteral("up")));
}

void TabTest::failedStartReportsAndOpensTheOptions()
{
    // The path lies in the fresh scratch folder and is never created, so the start is certain to
    // fail.
    macrune::writeSetting(macrune::kPythonPath, folder + QStringLiteral("/no-such-python"));
    openTab(writeFile(folder, QStringLiteral("never.py"), "print('never')\n"));
    type(QStringLiteral("pending"));

    QString optionsShown;
    // Set up before the click, since the options dialog opens inside the click and blocks it until
    // reject() is called. The failure message itself goes to standard error here and does not
    // count as a modal widget.
    whenModal([&](QWidget* modal) {
        if (auto* options = qobject_cast<MDialogOptions*>(modal)) {
            optionsShown = options->lineEditPythonPath->text();
            options->reject();
        }
    });
    StderrCapture errors;
    QTest::mouseClick(tab->pushButtonScript, Qt::LeftButton);

    // Also proves that the dialog opened at all, as the string would be empty otherwise.
    QCOMPARE(optionsShown, folder + QStringLiteral("/no-such-python"));
    QVERIFY(errors.text().contains(QStringLiteral("Macrune: Cannot start python script!\nPython command not found.")));
    QVERIFY(console().contains(QStringLiteral("Cannot start python script!")));
    QCOMPARE(colourOf(*tab->textEditScript->document(), QStringLiteral("Cannot start")), QColor("red"));
    // A failed start leaves the lamp as it was before the first run, not at "stopped" or "error".
    QCOMPARE(tab->lamp(), QStringLiteral(":/png/png/init.png"));
    QCOMPARE(tab->pushButtonScript->text(), QStringLiteral("Start"));
    // The pending line is kept and drawn again after the failure line.
    type(QStringLiteral("!"));
    QVERIFY(console().endsWith(QStringLiteral("Cannot start python script!pending!")));
}

QTEST_MAIN(TabTest)
#include "tab_test.moc"
