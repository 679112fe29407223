// The main window offscreen over the real driver host (net 42): title,
// start button, header toggle, hardware schedule, project commands and a
// real run driven by the buttons.
#include <deque>
#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include "form_status_bar.h"
#include "replay/playback_start.h"
#include "rewynd_main_window.h"
#include "table_can_data.h"
#include "test_logs.h"
#include "testsupport/test_folders.h"
#include "win/messagebox.h"

using namespace replay;
namespace fs = std::filesystem;

namespace {

// What one message box showed, kept in the order the boxes came up.
struct Box {
    QString caption;
    QString text;
};

// Dialogs that answer from a queue and remember every box.
struct ScriptedDialogs {
    // Used up from the front, one per box. Once it is empty, the box's button set decides the
    // answer.
    std::deque<int> answers;
    std::vector<Box> boxes;
    QString openName;
    QString saveName;
    WindowDialogs make()
    {
        // The functions capture this, so the ScriptedDialogs must stay in place and outlive the
        // window; the tests declare it before the window for that reason. Names and answers are
        // read when a dialog is called, so a test may set them after make().
        WindowDialogs d;
        d.messageBox = [this](QWidget*, const QString& text, const QString& caption, unsigned flags) {
            boxes.push_back({caption, text});
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            // The low four bits of the flags hold the button set. A box with OK, or OK and Cancel,
            // is answered OK. Any other set gets No, so a question the test did not script is
            // declined.
            const unsigned buttons = flags & 0xF;
            return buttons == win::MB_OK || buttons == win::MB_OKCANCEL ? win::IDOK : win::IDNO;
        };
        d.openFileName = [this](QWidget*, const QString&, const QString&, const QString&) { return openName; };
        d.saveFileName = [this](QWidget*, const QString&, const QString&, const QString&) { return saveName; };
        return d;
    }
    // Compares the whole caption: "Warning" does not match "Warning!", and the window uses both.
    bool sawCaption(const QString& caption) const
    {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.caption == caption; });
    }
};

constexpr std::int64_t kStart = 1700000000LL * 1000000;

// Three identifiers, the frames spacingUs apart.
QString writeLog(const fs::path& folder, int frames, std::int64_t spacingUs, bool fd = false)
{
    std::vector<test::LoggedFrame> list;
    // Identifiers go round 0x100, 0x101 and 0x102, so 9 frames give 3 of each. With fd set, 0x102
    // is sent as CAN FD with 12 data bytes, more than the 8 a classic frame can hold, while the
    // other two stay classic.
    for (int i = 0; i < frames; ++i) {
        const std::uint32_t id = 0x100u + std::uint32_t(i % 3);
        if (fd && i % 3 == 2)
            list.push_back(test::fdFrame(id, std::vector<std::uint8_t>(12, std::uint8_t(i)), kStart + i * spacingUs));
        else
            list.push_back(test::classicFrame(id, {std::uint8_t(i), 2, 3}, kStart + i * spacingUs));
    }
    return QString::fromStdString(test::writeMonitorLog((folder / "log").string(), list, 2, 42));
}

QString modeText(RewyndMainWindow& w)
{
    return w.statusBarForm()->form.textLabelMode->text();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Each builds its own windows and dialogs, so
// no marks, settings or answers carry over from one to the next.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void titleFollowsProjectAndModifiedMark();
    void saveAsWritesEveryAttributeAndTheHeader();
    void startButtonReasons();
    void headerToggleRestoresEarlierMarks();
    void hardwareScheduleFollowsTheNet();
    void relocatedLogMarksTheProjectModified();
    void dateWarningPast120Seconds();
    void pauseResumeAndStopFromTheButtons();
    void closingWhileRunningAsksFirst();
};

void WindowTest::titleFollowsProjectAndModifiedMark()
{
    const fs::path folder = orvek::test::makeScratchFolder("title");
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    QCOMPARE(w.windowTitle(), QString("Rewynd"));
    // Page 1 of the stack shows while no log is loaded, page 0 once there is one.
    QCOMPARE(w.form.widgetStackMain->currentIndex(), 1);
    w.loadLogFile(writeLog(folder, 9, 1000));
    QCOMPARE(w.form.widgetStackMain->currentIndex(), 0);
    w.form.spinBoxRepeatAfter->setValue(300);
    QCOMPARE(w.windowTitle(), QString("Rewynd"));  // no project: never modified
    QVERIFY(w.saveProjectFile(QString::fromStdString((folder / "bench.wydprj").string())));
    QCOMPARE(w.windowTitle(), QString("bench - Rewynd"));
    // The value has to differ from the 300 just saved, since a spin box signals only a real
    // change.
    w.form.spinBoxRepeatAfter->setValue(400);
    QCOMPARE(w.windowTitle(), QString("*bench - Rewynd"));
    // Emits the menu's signal by hand, as opening the menu would, so that its actions are brought
    // up to date without showing it.
    w.form.Project->aboutToShow();
    QVERIFY(w.form.projectSaveAction->isEnabled());
}

void WindowTest::saveAsWritesEveryAttributeAndTheHeader()
{
    const fs::path folder = orvek::test::makeScratchFolder("saveas");
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    const QString log = writeLog(folder, 9, 1000);
    w.loadLogFile(log);
    w.table()->item(1, kColumnEnable)->setCheckState(Qt::Unchecked);
    dialogs.saveName = QString::fromStdString((folder / "test.WYDPRJ").string());
    QVERIFY(w.projectSaveAs());
    // The suffix check respects case: test.WYDPRJ does not count as having the suffix, so the file
    // becomes test.WYDPRJ.wydprj.
    const QString written = dialogs.saveName + ".wydprj";
    QCOMPARE(w.projectPath(), written);
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QString("Rewynd"));
    for (const char* name : {"filever", "file", "path", "datetime", "Net", "CalcSof", "CalcBaud", "CalcBaudFdData",
                             "HwSched", "disabledIds", "bitrate-name", "bitrate"})
        QVERIFY2(root.hasAttribute(name), name);
    QCOMPARE(root.attribute("file"), QFileInfo(log).fileName());
    // Row 1 holds 0x101, the identifier unchecked above; each entry of the list ends with a
    // semicolon.
    QCOMPARE(root.attribute("disabledIds"), QString("0x101;"));
    QVERIFY(root.attribute("Net").startsWith("42: "));
    const QString header = root.firstChildElement("header").text();
    // Without this check an empty header would pass the comparison below with nothing but the line
    // break that the file puts before the text.
    QVERIFY(!w.replayLog().headerText.isEmpty());
    QCOMPARE(header, "\n" + w.replayLog().headerText);
    QVERIFY(!root.firstChildElement("Repeat").isNull());
}

void WindowTest::startButtonReasons()
{
    const fs::path folder = orvek::test::makeScratchFolder("reasons");
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    // isVisible is true only when the window around the button is shown as well.
    w.show();
    w.loadLogFile(writeLog(folder, 9, 1000, true));
    QVERIFY(w.form.pushButtonStartStop->isVisible());
    // Takes CAN FD away for the whole program, whatever the net can do. The setter is followed by
    // updateStartEnabled so that the button is judged again.
    w.setFdEntriesAvailable(false);
    w.updateStartEnabled();
    QVERIFY(!w.form.pushButtonStartStop->isEnabled());
    QCOMPARE(w.form.pushButtonStartStop->toolTip(), QString("Cannot start:\nCAN FD unavailable"));

    w.setFdEntriesAvailable(true);
    // The driver host's net decides which branch runs. If no listed net is the selected one,
    // features stays 0 and the net counts as one without CAN FD.
    std::uint32_t features = 0;
    for (const CanNet& net : enumerateCanNets())
        if (net.net == w.selectedNet())
            features = net.features;
    w.updateStartEnabled();
    if (!(features & kNetFeatureCanFd)) {
        QCOMPARE(w.form.pushButtonStartStop->toolTip(), QString("Cannot start:\nCAN FD unavailabe\non this interface"));
    } else {
        // Entry 1 brings no CAN FD bitrate and entry 0 does. Changing the selection must refresh
        // the button by itself, as no updateStartEnabled is called here.
        w.form.comboBoxBaudrate->setCurrentIndex(1);
        QCOMPARE(w.form.pushButtonStartStop->toolTip(), QString("Cannot start:\nNo CAN FD bitrate setting"));
        w.form.comboBoxBaudrate->setCurrentIndex(0);
        QVERIFY(w.form.pushButtonStartStop->isEnabled());
    }

    // Leaving the CAN FD identifier out makes the run classic.
    for (int row = 0; row < w.table()->rowCount(); ++row)
        if (w.table()->hasFd(row))
            w.table()->item(row, kColumnEnable)->setCheckState(Qt::Unchecked);
    // Holds after either branch above: the 6 frames left are classic, so neither the net's
    // features nor the bitrate choice can block the start.
    QVERIFY(w.form.pushButtonStartStop->isEnabled());
    QCOMPARE(w.form.pushButtonStartStop->toolTip(), QString("Start / Stop playback"));
}

// Header clicks go through three states. From the mixed marks 101 the first click checks all rows,
// the second clears them, and the third brings 101 back. The total follows with 6, 9, none and 6
// frames, and the start button is off while nothing is checked.
void WindowTest::headerToggleRestoresEarlierMarks()
{
    const fs::path folder = orvek::test::makeScratchFolder("toggle");
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    w.loadLogFile(writeLog(folder, 9, 1000));
    TableCanData* table = w.table();
    QCOMPARE(table->rowCount(), 3);
    table->item(1, kColumnEnable)->setCheckState(Qt::Unchecked);
    QCOMPARE(w.form.labelFramesTotal->text(), QString("6"));
    // One digit per row in the table's current order, so a sort between two calls would change the
    // string even with the same marks.
    const auto marks = [table] {
        QString m;
        for (int row = 0; row < table->rowCount(); ++row)
            m += table->isRowEnabled(row) ? '1' : '0';
        return m;
    };
    w.slotHeaderSectionClicked(kColumnEnable);
    QCOMPARE(marks(), QString("111"));
    QCOMPARE(w.form.labelFramesTotal->text(), QString("9"));
    w.slotHeaderSectionClicked(kColumnEnable);
    QCOMPARE(marks(), QString("000"));
    QVERIFY(!w.form.pushButtonStartStop->isEnabled());
    w.slotHeaderSectionClicked(kColumnEnable);
    QCOMPARE(marks(), QString("101"));
    QCOMPARE(w.form.labelFramesTotal->text(), QString("6"));
    QVERIFY(w.form.pushButtonStartStop->isEnabled());
}

void WindowTest::hardwareScheduleFollowsTheNet()
{
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    const std::vector<CanNet> nets = enumerateCanNets();
    // The loop below uses combo box positions as indexes into nets, so both must have the same
    // length. The next check keeps an empty list from passing without a single comparison.
    QCOMPARE(w.form.comboBoxNet->count(), int(nets.size()));
    QVERIFY(!nets.empty());
    for (int i = 0; i < w.form.comboBoxNet->count(); ++i) {
        w.form.comboBoxNet->setCurrentIndex(i);
        const bool hw = (nets[std::size_t(i)].features & kNetFeatureHwSchedule) != 0;
        QCOMPARE(w.form.comboBoxNet->itemText(i), nets[std::size_t(i)].entryText());
        // The box is not only enabled but also checked when the net has the feature. Selecting the
        // entry that is already current sends no signal, so its state must be right beforehand.
        QCOMPARE(w.form.checkBoxHWSendSchedule->isChecked(), hw);
        QCOMPARE(w.form.checkBoxHWSendSchedule->isEnabled(), hw);
    }
}

// The project is saved in one folder with its log in another. The log then moves to a third place,
// so neither its old path nor the project's own folder holds it, and the window has to ask for it
// through the open dialog.
void WindowTest::relocatedLogMarksTheProjectModified()
{
    const fs::path folder = orvek::test::makeScratchFolder("relocate");
    const fs::path moved = orvek::test::makeScratchFolder("moved");
    ScriptedDialogs dialogs;
    const QString project = QString::fromStdString((folder / "p.wydprj").string());
    QString log;
    {
        // This window is gone before the log is moved, and the project is loaded by a new one that
        // knows nothing of the log.
        RewyndMainWindow w(dialogs.make());
        log = writeLog(moved, 9, 1000);
        w.loadLogFile(log);
        QVERIFY(w.saveProjectFile(project));
    }
    const QString elsewhere = QString::fromStdString((folder / "elsewhere").string());
    fs::create_directories(elsewhere.toStdString());
    const QString relocated = elsewhere + "/" + QFileInfo(log).fileName();
    QVERIFY(QFile::rename(log, relocated));
    dialogs.openName = relocated;
    RewyndMainWindow w(dialogs.make());
    w.loadProjectFile(project);
    QVERIFY(dialogs.sawCaption("Critical Error"));  // the not-found message before the dialog
    QCOMPARE(w.replayLog().dataFilePath, relocated);
    // The log's path is no longer the one in the saved project, so loading alone sets the modified
    // mark.
    QVERIFY(w.isModified());
    QCOMPARE(w.windowTitle(), QString("*p - Rewynd"));
}

void WindowTest::dateWarningPast120Seconds()
{
    const fs::path folder = orvek::test::makeScratchFolder("date");
    ScriptedDialogs dialogs;
    const QString project = QString::fromStdString((folder / "d.wydprj").string());
    const QString log = writeLog(folder, 9, 1000);
    {
        RewyndMainWindow w(dialogs.make());
        w.loadLogFile(log);
        QVERIFY(w.saveProjectFile(project));
    }
    const auto saved = fs::last_write_time(log.toStdString());
    // One second on either side of the limit: 119 must load without a question, while 121 brings
    // up the warning, which is answered with Cancel.
    for (const int seconds : {119, 121}) {
        // Counted from the saved time in each round, so the shifts do not add up to 240 s.
        fs::last_write_time(log.toStdString(), saved + std::chrono::seconds(seconds));
        // New dialogs for each round, or boxes and unused answers from the 119 s round would spill
        // into the next one.
        ScriptedDialogs fresh;
        fresh.answers = {win::IDCANCEL};
        RewyndMainWindow w(fresh.make());
        w.loadProjectFile(project);
        QCOMPARE(fresh.sawCaption("Warning"), seconds > 120);
        QCOMPARE(w.isProjectValid(), seconds < 120);  // Cancel leaves nothing loaded
    }
}

void WindowTest::pauseResumeAndStopFromTheButtons()
{
    const fs::path folder = orvek::test::makeScratchFolder("pause");
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    w.show();
    // 60 frames 200 ms apart last about 11.8 s, which leaves time to pause, resume and stop before
    // the log runs out.
    w.loadLogFile(writeLog(folder, 60, 200000));
    // The box starts checked on a net that offers a hardware schedule; clearing it makes the run
    // the same on every net.
    w.form.checkBoxHWSendSchedule->setChecked(false);
    QVERIFY(w.form.pushButtonStartStop->isEnabled());
    w.form.pushButtonStartStop->click();
    // Starting and stopping take effect some time after the click, so these checks run the event
    // loop until the text changes. Pause and Resume must show at once, hence the plain comparisons
    // for them.
    QTRY_COMPARE_WITH_TIMEOUT(modeText(w), QString("RUNNING"), 10000);
    QCOMPARE(w.form.pushButtonStartStop->text(), QString("Stop  "));
    QVERIFY(!w.form.comboBoxNet->isEnabled());
    w.form.pushButtonPause->click();
    QCOMPARE(modeText(w), QString("PAUSE"));
    QCOMPARE(w.form.pushButtonPause->text(), QString("Resume"));
    QCOMPARE(w.form.textLabelCountdown->text(), QString("(paused)"));
    w.form.pushButtonPause->click();
    QCOMPARE(modeText(w), QString("RUNNING"));
    QTRY_VERIFY_WITH_TIMEOUT(w.form.progressBarPlay->value() > 0, 10000);
    w.form.pushButtonStartStop->click();
    QTRY_COMPARE_WITH_TIMEOUT(modeText(w), QString("STOPPED"), 5000);
    // The captions are compared with their trailing blanks, which bring "Start " and "Stop  " to
    // the same six characters.
    QCOMPARE(w.form.pushButtonStartStop->text(), QString("Start "));
    QVERIFY(!w.form.pushButtonStartStop->isChecked());
    QVERIFY(w.form.comboBoxNet->isEnabled());
    QVERIFY(!w.form.pushButtonPause->isEnabled());
}

void WindowTest::closingWhileRunningAsksFirst()
{
    const fs::path folder = orvek::test::makeScratchFolder("close");
    ScriptedDialogs dialogs;
    RewyndMainWindow w(dialogs.make());
    w.show();
    // Ten minutes between frames, longer than the test may take: a close that
    // waited for the gap would end the test by its time limit.
    w.loadLogFile(writeLog(folder, 4, 600000000));
    w.form.pushButtonStartStop->click();
    QTRY_COMPARE_WITH_TIMEOUT(modeText(w), QString("RUNNING"), 10000);
    // Answering No must leave everything as it was: close() returns false, the window stays
    // visible and the run goes on.
    dialogs.answers = {win::IDNO};
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(dialogs.boxes.back().caption, QString("Warning!"));
    QCOMPARE(modeText(w), QString("RUNNING"));
    // Used in this order: the first box asks about the running playback, the second about saving.
    // Without the scripted Yes the first would get the default No and the window would stay open.
    dialogs.answers = {win::IDYES, win::IDNO};  // close anyway, without saving
    QVERIFY(w.close());
    QCOMPARE(dialogs.boxes.back().caption, QString("Exit Rewynd"));
}

// Creates the application object the widgets need and runs the slots of WindowTest. Its Q_OBJECT
// stands in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
