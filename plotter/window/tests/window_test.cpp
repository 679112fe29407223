// The plotter's window, offscreen, against the virtual bus: a run on net 42
// fed by another process, cell edits, markers, the time base, closing with a
// failing save, first start and placement.

#include <QAction>
#include <QMimeData>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <qwt_scale_widget.h>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "acquisition/curve_registry.h"
#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "files/log_import.h"
#include "files/snapshot_file.h"
#include "placement/program_settings.h"
#include "plot/data_plot.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"
#include "window/grafon_main_window.h"
#include "window/log_import_job.h"

namespace {

// Sends frames 0x123 with a counting Unsigned16 at byte 1 on net 42 until
// its standard input closes.
int runSender()
{
    // On failure the process ends without its ready line, so the test waiting for output fails
    // there and not later on an empty curve.
    VYLAN_HANDLE handle = 0;
    if (canOpen(42, 0, 1000, 10, 1000, 0, &handle) != VYLAN_SUCCESS)
        return 1;
    // This line is the ready signal the parent test waits for. Output to a pipe is buffered, so
    // without the flush it could stay in this process.
    std::printf("sending\n");
    std::fflush(stdout);
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    for (int i = 0;; ++i) {
        CMSG frame{};
        frame.id = 0x123;
        frame.len = 2;
        // The byte runs from 0 to 99 and starts over, which gives the run test its upper limit of
        // 100 for decoded values.
        frame.data[0] = std::uint8_t(i % 100);
        frame.data[1] = 0;
        // The count is passed by pointer, so it is set to 1 again for each frame. The result of
        // the write is not looked at, and the counter moves on either way.
        int32_t count = 1;
        canWrite(handle, &frame, &count, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The only way out of the loop is the file named by SENDER_STOP. It is looked for once in
        // 50 rounds, roughly every 100 ms, to keep disk access out of most rounds. The variable is
        // tested first because a path cannot be built from a null pointer.
        if (i % 50 == 0 && std::getenv("SENDER_STOP") && std::filesystem::exists(std::getenv("SENDER_STOP")))
            break;
    }
    canClose(handle);
    return 0;
}

QString writeProjectFile(const std::filesystem::path& folder, const char* name, const char* rows)
{
    const std::filesystem::path path = folder / name;
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before its path is handed out.
    std::ofstream(path) << "<Grafon filever=\"552960\">\n" << rows << "</Grafon>\n";
    return QString::fromStdString(path.string());
}

// Scale 1 and offset 0 leave the byte as it is, so a curve value equals the byte that was sent.
// Tests on the run, the import and the scrolling rely on net 42, id 0x123 and bit rate index 2 in
// this row.
const char* const kCountingRow =
    "<Graph0 color=\"#ff0000\" name=\"count\" id=\"0x123\" Id29Bit=\"0\" pos=\"1\" datatype=\"1\" mask=\"\" "
    "intmot=\"0\" axis=\"0\" scale=\"1\" offset=\"0\" unit=\"n\" raw_value_min=\"0\" raw_value_max=\"255\" "
    "value_min=\"0\" value_max=\"255\" netstr=\"42: x\" enable=\"1\" style=\"0\" baud=\"2\" baud-name=\"\"/>\n";

int countOf(TablePlotDescription* table, int row)
{
    // An empty or non-numeric cell converts to 0, so callers can poll this before the first frame
    // has arrived.
    return table->cellText(row, DescCount).toInt();
}

// A monitor text log of 0x123 frames counting in their first byte, 10 ms apart.
std::string countingTextLog(int frames)
{
    std::string text;
    for (int i = 0; i < frames; ++i) {
        char line[96];
        // Frame i lies i * 10 ms after 12:00:00.000. For i = 150 the line has number 151, time
        // 12:00:01, 500 ms and data byte 96 in hex. The id appears twice, as decimal 291 and as
        // hex 123. Times repeat only after 360000 frames, far beyond the 3000 used here.
        std::snprintf(line, sizeof line, "%d\t\t12:%02d:%02d\t%03d\t0.010\t\t291\t123\t\t2\t%02X\t00\r\n", i + 1,
                      i / 6000 % 60, i / 100 % 60, i % 100 * 10, i % 256);
        text += line;
    }
    return text;
}

// Points of an offline curve, oldest last, for comparing two imports.
std::vector<std::pair<double, double>> pointsOf(const CurveChannel& curve)
{
    // Copies the pairs so that two channels can be compared with ==. The comparison is exact, as
    // both imports decode the same text and must reach identical doubles.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < curve.pointCount(); ++i)
        points.emplace_back(curve.times()[i], curve.values()[i]);
    return points;
}

// Holds a stand-in importer back until opened; opens at the end of the
// scope at the latest, so that a failing test never leaves a worker waiting.
class Gate {
public:
    ~Gate() { open(); }
    void open()
    {
        // Setting a promise twice throws, and the destructor calls this again after a normal open.
        // The exchange lets only the first call through, whichever thread makes it.
        if (!opened_.exchange(true))
            promise_.set_value();
    }
    std::shared_future<void> future() { return future_; }

private:
    std::promise<void> promise_;
    // Must stay below promise_: members are initialised in order of declaration, and this one
    // takes its future from the promise. Being shared, it can be copied into an importer, and the
    // copy stays valid after the gate is gone.
    std::shared_future<void> future_ = promise_.get_future().share();
    std::atomic<bool> opened_{false};
};

}  // namespace

// QtTest runs the private slots as tests in the order they are declared. Each builds its own
// window, so curves, markers and run state do not carry over. What they share is folder_,
// including the data folder inside it, so a settings file written for one window is still there
// for the next. File names are therefore chosen per test. Checks that depend on the event loop use
// the QTRY macros, which handle events while they wait.
class WindowTest : public QObject {
    Q_OBJECT
    std::filesystem::path folder_;

    QString dataFolder() const { return QString::fromStdString((folder_ / "data").string()); }

    // The counting row's project loaded into window and a log of 3000 of its
    // frames beside it: the log's path and what importLog makes of it.
    std::pair<QString, LogImport> countingLogFor(GrafonMainWindow& window, const std::string& name)
    {
        const QString project = writeProjectFile(folder_, (name + ".gfnprj").c_str(), kCountingRow);
        const auto file = folder_ / (name + ".txt");
        // Binary mode keeps the line ends exactly as countingTextLog wrote them.
        std::ofstream(file, std::ios::binary) << countingTextLog(3000);
        const QString path = QString::fromStdString(file.string());
        // The log is decoded with the window's curve table, so the project has to be loaded first.
        // If that fails an empty result is returned, and callers check the outcome before they use
        // its curves.
        return {path, window.loadProject(project, false) ? importLog(window.config(), path) : LogImport{}};
    }

    // A snapshot of one curve "ramp": value i at time i s for i = 0 .. 20.
    QString writeRampSnapshot()
    {
        CurveConfig config;
        config.addCurveRow(0);
        config.setNameText(0, QStringLiteral("ramp"));
        // The limits and the factors describe the same line, value = raw * 2 + 1: raw 0 gives 1
        // and raw 50 gives 101. The marker test turns this round to get raw values from the
        // readouts.
        const std::pair<int, const char*> scaling[] = {{ColRawMin, "0"},     {ColRawMax, "50"}, {ColValueMin, "1"},
                                                       {ColValueMax, "101"}, {ColScale, "2"},   {ColOffset, "1"}};
        for (const auto& [column, text] : scaling)
            config.setCellText(0, column, QString::fromLatin1(text));
        std::vector<double> times;
        std::vector<double> values;
        // Channels hold the newest point at index 0, so the ramp is filled from 20 down to 0.
        for (int i = 20; i >= 0; --i) {
            times.push_back(i);
            values.push_back(i);
        }
        ChannelSetup setup;
        setup.size = int(times.size());
        setup.live = false;
        auto channel = std::make_shared<CurveChannel>(setup);
        channel->setPoints(times.data(), values.data(), int(times.size()));
        const QString path = QString::fromStdString((folder_ / "ramp.gfndat").string());
        FileMessage message;
        // An empty string tells the caller that saving failed. The run times 0 and 20 match the
        // first and last point.
        return saveSnapshotFile(config, {channel}, RunTimes{0, 20}, path, &message) ? path : QString();
    }

private slots:
    // QtTest calls this once before the tests, which all need the folder.
    void initTestCase() { folder_ = orvek::test::makeScratchFolder("grafon-window"); }

    // The import runs on a worker thread: while the worker is held up the
    // window answers events, and the job then gives what importLog gives.
    void importLeavesTheGuiThreadFree()
    {
        GrafonMainWindow window(dataFolder());
        const auto [path, expected] = countingLogFor(window, "held");
        QCOMPARE(int(expected.outcome), int(LogImport::Outcome::Imported));

        Gate gate;
        // The injected importer waits for the gate and then calls the real one, so its result can
        // be compared with the direct import above. It holds its own copy of the future.
        LogImportJob job(
            window.config(), path, &window,
            [held = gate.future()](const CurveConfig& config, const QString& log, ImportProgress* progress) {
                held.wait();
                return importLog(config, log, progress);
            });
        // Declared after the job and so destroyed before it. When a check below fails and returns
        // early, the gate opens before the job is taken down. The gate's own destructor would run
        // only after the job's, too late for a job that waits for its worker.
        const struct Opener {
            Gate& gate;
            ~Opener() { gate.open(); }
        } opener{gate};
        bool finished = false;
        connect(&job, &LogImportJob::finished, this, [&] { finished = true; });
        bool answered = false;
        // A zero timer fires only when the event loop gets its turn, so this flag shows that the
        // window's thread is not blocked.
        QTimer::singleShot(0, &window, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 120000);
        // The gate is still closed, so an end reported here would mean that the importer had not
        // been waited for.
        QVERIFY(!finished);

        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        const LogImport result = job.takeResult();
        QCOMPARE(int(result.outcome), int(LogImport::Outcome::Imported));
        QCOMPARE(result.curves.size(), expected.curves.size());
        // Both pointers are checked before the next line dereferences them.
        QVERIFY(result.curves[0] && expected.curves[0]);
        QVERIFY(pointsOf(*result.curves[0]) == pointsOf(*expected.curves[0]));
    }

    // The window's import shows the log's curves offline once it has ended.
    void importShowsTheCurvesOfTheLog()
    {
        GrafonMainWindow window(dataFolder());
        const auto [path, expected] = countingLogFor(window, "counting");
        QCOMPARE(int(expected.outcome), int(LogImport::Outcome::Imported));

        window.importLogFile(path);
        // No events have been handled since the call, so the window must report the import from
        // the moment it is requested.
        QVERIFY(window.isImporting());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isImporting(), 120000);
        QCOMPARE(window.runMode(), int(ModeOfflineImport));
        QCOMPARE(window.latestRunTime(), expected.times.latestRunTime);
        QCOMPARE(window.curves().size(), std::size_t(1));
        QVERIFY(window.curves()[0]);
        // Every frame of the log matches the row's id and gives one point.
        QCOMPARE(window.curves()[0]->pointCount(), 3000);
        QVERIFY(pointsOf(*window.curves()[0]) == pointsOf(*expected.curves[0]));
        // The status bar names the log and shows the run's start; the time
        // scroll bar stands at the run's end.
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("textLabelDataFile"))->toolTip(), path);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("textLabelStartTime"))->text(),
                 QStringLiteral(" Start: 12:00:00.000"));
        const auto* scrollBar = window.findChild<QScrollBar*>(QStringLiteral("scrollBarTime"));
        QVERIFY(scrollBar->maximum() > 0);
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
    }

    // An import ended by "Abort!" (while reading) or aborted with some rows
    // converted leaves what the window showed: the project alone (idle), or
    // the curves of an earlier import.
    void abortedImportKeepsWhatWasShown()
    {
        GrafonMainWindow window(dataFolder());
        const auto counting = countingLogFor(window, "aborted");
        // An ordinary reference, because abortByButton captures it and older C++ standards do not
        // let a lambda capture a structured binding.
        const QString& path = counting.first;
        QCOMPARE(int(counting.second.outcome), int(LogImport::Outcome::Imported));

        struct Shown {
            int mode;
            CurveList curves;
            double latest;
            QString dataFile;
        };
        // Takes copies, so a later change in the window cannot alter what it is compared with.
        const auto shown = [&] {
            return Shown{window.runMode(), window.curves(), window.latestRunTime(), window.snapshotPath()};
        };
        // A failing check returns from this lambda only, but QtTest has recorded the failure by
        // then. The curve lists hold pointers, so equality asks for the very same channels and not
        // for curves with equal points.
        const auto expectShown = [&](const Shown& before) {
            QCOMPARE(window.runMode(), before.mode);
            QVERIFY(window.curves() == before.curves);
            QCOMPARE(window.latestRunTime(), before.latest);
            QCOMPARE(window.snapshotPath(), before.dataFile);
        };
        // The gate holds the import back until the button has been pressed. Without it a fast
        // import could end first and there would be nothing to abort. The outcome is atomic
        // because the worker writes it and this thread reads it.
        const auto abortByButton = [&] {
            Gate gate;
            std::atomic<int> outcome{-1};
            window.importLogFile(path, [held = gate.future(), &outcome](const CurveConfig& config, const QString& log,
                                                                        ImportProgress* progress) {
                held.wait();
                LogImport result = importLog(config, log, progress);
                outcome = int(result.outcome);
                return result;
            });
            QPushButton* abort = nullptr;
            if (auto* dialog = window.findChild<QProgressDialog*>())
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Abort!"))
                        abort = button;
            QVERIFY(abort);
            // The click comes before the gate opens, so the request to abort is already set when
            // importLog starts.
            abort->click();
            gate.open();
            QTRY_VERIFY_WITH_TIMEOUT(!window.isImporting(), 120000);
            // Shows that the importer itself noticed the request, and not merely that the window
            // dropped a complete result.
            QCOMPARE(outcome.load(), int(LogImport::Outcome::Aborted));
        };

        Shown before = shown();
        QCOMPARE(before.mode, int(ModeIdle));
        abortByButton();
        expectShown(before);

        // A complete import in between gives the second round real curves to lose, where the first
        // had only an idle project.
        window.importLogFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isImporting(), 120000);
        before = shown();
        QCOMPARE(before.mode, int(ModeOfflineImport));
        QVERIFY(!before.curves.empty() && before.curves[0]);
        abortByButton();
        expectShown(before);

        // Returns at once with a curve of its own and run times of 5 and 7, marked as aborted. The
        // outcome alone has to decide: none of this content may reach the window.
        window.importLogFile(path, [](const CurveConfig&, const QString&, ImportProgress*) {
            LogImport partial;
            partial.outcome = LogImport::Outcome::Aborted;
            ChannelSetup setup;
            setup.size = 4;
            setup.live = false;
            partial.curves.push_back(std::make_shared<CurveChannel>(setup));
            partial.times = RunTimes{5, 7};
            return partial;
        });
        QTRY_VERIFY_WITH_TIMEOUT(!window.isImporting(), 120000);
        expectShown(before);
    }

    void firstStartWritesViewSettingsAndKeepsPlacement()
    {
        {
            // The inner block destroys the window before the stored placement is read back.
            GrafonMainWindow window(dataFolder());
            QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/grafonsettings.xml")));
            // No option has been changed, so this is the default refresh interval.
            QCOMPARE(window.viewOptions().refreshTime, 250);
            QCOMPARE(window.windowTitle(), QStringLiteral("New Project - Grafon"));
            window.show();
            window.resize(700, 500);
            window.close();
        }
        // Only the presence of both entries is checked, since their content depends on the
        // platform.
        QVERIFY(!readProgramSetting(QStringLiteral("Grafon"), QStringLiteral("geometry")).isEmpty());
        QVERIFY(!readProgramSetting(QStringLiteral("Grafon"), QStringLiteral("splitter")).isEmpty());
    }

    void cellEditsAreNormalised()
    {
        GrafonMainWindow window(dataFolder());
        window.addCurve();
        window.addCurve();
        TablePlotConfig* table = window.configTable();
        QAbstractItemModel* model = table->model();
        // Writes through the table's model, as a cell editor does, and reads back from the curve
        // configuration. Each check thus covers the way from the table to the data behind it.
        const auto edit = [&](int row, int column, const char* text) {
            model->setData(model->index(row, column), QString::fromLatin1(text), Qt::EditRole);
            return window.config().cellText(row, column);
        };
        // Hex digits become capitals while the prefix stays small. 0x20000000 is one above
        // 0x1FFFFFFF, the largest 29-bit id, and falls back to 0 just like text that is no number.
        QCOMPARE(edit(0, ColId, "0x1ab"), QStringLiteral("0x1AB"));
        QCOMPARE(edit(0, ColId, "0x20000000"), QStringLiteral("0"));
        QCOMPARE(edit(0, ColId, "junk"), QStringLiteral("0"));
        // A mask keeps its notation: hex loses leading zeros and decimal stays decimal. Text that
        // is no number empties the cell, where an id would become 0.
        QCOMPARE(edit(0, ColMask, "0x00ff"), QStringLiteral("0xFF"));
        QCOMPARE(edit(0, ColMask, "255"), QStringLiteral("255"));
        QCOMPARE(edit(0, ColMask, "nonsense"), QString());
        // Choosing this byte position also changes the id format cell of the row to FD, so one
        // edit can alter a second column.
        table->comboAt(0, ColPos)->setCurrentIndex(11);
        QCOMPARE(window.config().cellText(0, ColId29), QStringLiteral("FD"));
        QVERIFY(window.isModified());
        QVERIFY(window.windowTitle().startsWith(QLatin1Char('*')));

        // Both rows are on the same net: a bit-rate change reaches the other.
        table->comboAt(0, ColBaud)->setCurrentIndex(4);
        QVERIFY(window.config().bitrateSetting(1) == window.config().bitrateSetting(0));
        QCOMPARE(window.config().cellText(1, ColBaud), window.config().cellText(0, ColBaud));
        window.setAttribute(Qt::WA_DeleteOnClose, false);
    }

    void markersAndTimeBase()
    {
        GrafonMainWindow window(dataFolder());
        auto* label = window.findChild<QLabel*>(QStringLiteral("textLabelTimeBase"));
        auto* slider = window.findChild<QSlider*>(QStringLiteral("sliderTimeBase"));
        QCOMPARE(label->text(), QStringLiteral("10 s"));
        // The slider holds a step number and not a time: step 2 stands for 50 ms, 8 for 5 s and 9
        // for 10 s.
        slider->setValue(2);
        QCOMPARE(label->text(), QStringLiteral("50 ms"));
        // Back to 10 s, so that the click on the distance button below has a step to change.
        slider->setValue(9);
        auto* m1 = window.findChild<QPushButton*>(QStringLiteral("pushButtonMarker1"));
        auto* dm = window.findChild<QPushButton*>(QStringLiteral("pushButtonDMarker"));
        QCOMPARE(m1->text(), QStringLiteral("M1"));
        // Marker 2 is placed first, so setting marker 1 completes the pair and both buttons get
        // their numbers. The distance is marker 2 minus marker 1: -3.0 - (-7.5) = 4.5 s.
        window.plot()->setMarker2Pos(-3.0);
        window.plot()->setMarker1Pos(-7.5);
        QCOMPARE(m1->text(), QStringLiteral("M1: -7.500 s"));
        QCOMPARE(dm->text(), QStringLiteral("dM: 4.500 s"));
        dm->click();
        QCOMPARE(slider->value(), 8);  // 4.5 s fits into 5 s
        QCOMPARE(label->text(), QStringLiteral("5 s"));
        // A double click on the time-base label with no curves keeps the latest time.
        const double latest = window.latestRunTime();
        QTest::mouseDClick(label, Qt::LeftButton);
        QCOMPARE(window.latestRunTime(), latest);
    }

    void closingWithAFailingSaveKeepsTheWindow()
    {
        // The project gets a folder of its own, so that removing the folder makes its save fail
        // without disturbing the other tests' files.
        const std::filesystem::path sub = folder_ / "gone";
        std::filesystem::create_directories(sub);
        const QString project = writeProjectFile(sub, "p.gfnprj", kCountingRow);
        GrafonMainWindow window(dataFolder());
        QVERIFY(window.loadProject(project, false));
        window.show();
        // The added row makes the project modified, which is what brings up the question on
        // closing.
        window.addCurve();
        QVERIFY(window.isModified());
        std::filesystem::remove_all(sub);
        // "Yes" (the default) saves; the save fails, so the window stays.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        // One row from the file and one added: the unsaved work is still there.
        QCOMPARE(window.configTable()->rowCount(), 2);
        QVERIFY(window.isModified());
        QCOMPARE(window.projectPath(), project);
        // The same for a New: nothing is discarded.
        window.action(QStringLiteral("projectNewAction"))->trigger();
        QCOMPARE(window.configTable()->rowCount(), 2);
        // With the folder back the same save succeeds, so the window now agrees to close.
        std::filesystem::create_directories(sub);
        QVERIFY(window.close());
    }

    void runOnNet42FedByAnotherProcess()
    {
        const QString project = writeProjectFile(folder_, "run.gfnprj", kCountingRow);
        const std::string stopFile = (folder_ / "stop-sender").string();
        GrafonMainWindow window(dataFolder());
        // The second argument asks for a start after loading. The run is waited for, as it need
        // not be up when the call returns.
        QVERIFY(window.loadProject(project, true));
        QTRY_VERIFY_WITH_TIMEOUT(window.isRunning(), 10000);
        QCOMPARE(window.runMode(), int(ModeOnlineRun));

        QProcess sender;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SENDER_STOP"), QString::fromStdString(stopFile));
        sender.setProcessEnvironment(env);
        // The sender is this same program with another argument, so frames reach the bus from a
        // separate process. The stop file's name goes into the child's environment only.
        sender.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--send")});
        // Waits for the sender's ready line, after which it has the net open.
        QVERIFY(sender.waitForReadyRead(10000));

        // The net has the project's bit rate (index 2, 500 kbit/s).
        VYLAN_HANDLE probe = 0;
        // A second handle on the net reads the rate back. The sender sets none itself, and baud
        // starts at 0, so the 2 has to come from the net.
        QCOMPARE(canOpen(42, 0, 10, 10, 100, 0, &probe), VYLAN_SUCCESS);
        std::uint32_t baud = 0;
        QCOMPARE(canGetBaudrate(probe, &baud), VYLAN_SUCCESS);
        canClose(probe);
        QCOMPARE(baud, 2u);

        TablePlotDescription* description = window.descriptionTable();
        // Waiting here handles events, which the table needs to show new counts. More than 50
        // frames also give the snapshot enough points.
        QTRY_VERIFY_WITH_TIMEOUT(countOf(description, 0) > 50, 10000);
        // A snapshot taken during the run holds the decoded values.
        const QString snapshot = QString::fromStdString((folder_ / "during.gfndat").string());
        QVERIFY(window.saveSnapshot(snapshot));
        CurveConfig read;
        const SnapshotLoad load = loadSnapshotFile(read, snapshot);
        QVERIFY(load.complete);
        QCOMPARE(read.nameText(0), QStringLiteral("count"));
        const CurveChannel& curve = *load.curves[0];
        QVERIFY(curve.pointCount() > 50);
        // Starts at 1, leaving out the newest point. The others must be whole numbers below 100,
        // because the sender counts from 0 to 99 and the row does not scale.
        for (int i = 1; i < curve.pointCount(); ++i) {
            QVERIFY(curve.values()[i] >= 0 && curve.values()[i] < 100);
            QCOMPARE(curve.values()[i], std::floor(curve.values()[i]));
        }

        // Stop ends every acquisition thread within a second.
        const auto before = std::chrono::steady_clock::now();
        // The click returns only after the stop is complete: the registry is checked below without
        // any events handled in between. A stop that merely asked the threads to end would fail
        // there.
        window.startStopButton()->click();
        const auto took = std::chrono::steady_clock::now() - before;
        QVERIFY(!window.isRunning());
        QVERIFY(curveRegistry().empty());
        QVERIFY(took < std::chrono::seconds(1));
        QCOMPARE(window.runMode(), int(ModeOnlineStopped));

        // A second start works.
        window.startStopButton()->click();
        QVERIFY(window.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(countOf(description, 0) > 20, 10000);
        window.startStopButton()->click();
        QVERIFY(!window.isRunning());

        // The sender looks for this file about every 100 ms, so it leaves its loop and closes its
        // handle well within the limit.
        std::ofstream(stopFile) << "stop";
        QVERIFY(sender.waitForFinished(10000));

        // The plot prints to a PDF.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((folder_ / "plot.pdf").string()));
        window.printPlot(printer);
        // The size only rules out an empty or broken print. What the page shows is not checked.
        QVERIFY(QFileInfo(printer.outputFileName()).size() > 1000);
    }

    void scrollingPagedAndContinuous()
    {
        const QString project = writeProjectFile(folder_, "scroll.gfnprj", kCountingRow);
        GrafonMainWindow window(dataFolder());
        QVERIFY(window.loadProject(project, false));
        auto* slider = window.findChild<QSlider*>(QStringLiteral("sliderTimeBase"));
        slider->setValue(6);  // 1 s, wider than two refresh intervals
        // Toggling the menu action must reach the view options, which is checked before the run
        // starts.
        window.action(QStringLiteral("actionContinuousScrolling"))->setChecked(false);
        QVERIFY(!window.viewOptions().continuous);
        window.startStopButton()->click();
        QVERIFY(window.isRunning());
        const auto axis = [&] { return window.plot()->axisScaleDiv(QwtPlot::xBottom); };
        // A run begins at time 0 with the 1 s window centred on it.
        QCOMPARE(axis().lowerBound(), -0.5);
        QCOMPARE(axis().upperBound(), 0.5);
        // Paged: once the run passes the page end, the page ends half a window ahead.
        QTRY_VERIFY_WITH_TIMEOUT(window.latestRunTime() > 0.6, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(axis().upperBound() > 0.5, 10000);
        QVERIFY(axis().upperBound() > window.latestRunTime());
        QVERIFY(axis().upperBound() - window.latestRunTime() <= 0.5 + 1e-9);
        QCOMPARE(axis().upperBound() - axis().lowerBound(), 1.0);
        // Continuous: the window ends at the run time of every refresh.
        window.action(QStringLiteral("actionContinuousScrolling"))->setChecked(true);
        const double before = window.latestRunTime();
        // Waits for a refresh made after the switch, since the axis still shows the page until
        // then.
        QTRY_VERIFY_WITH_TIMEOUT(window.latestRunTime() > before, 10000);
        QCOMPARE(axis().upperBound(), window.latestRunTime());
        window.startStopButton()->click();
        QVERIFY(!window.isRunning());
    }

    void dropsByKindAndState()
    {
        const QString project = writeProjectFile(folder_, "drop.gfnprj", kCountingRow);
        GrafonMainWindow window(dataFolder());
        // Packs the paths as file URLs, the form in which a file manager delivers them, and asks
        // the window without dropping anything.
        const auto kind = [&](const QStringList& files) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& f : files)
                urls.append(QUrl::fromLocalFile(f));
            data.setUrls(urls);
            return window.dropFileKind(&data);
        };
        QCOMPARE(kind({QStringLiteral("/x/a.gfnprj")}), 1);
        QCOMPARE(kind({QStringLiteral("/x/a.gfndat")}), 2);
        QCOMPARE(kind({QStringLiteral("/x/a.txt")}), 0);  // nothing to import into yet
        // Two files are refused even though each alone would be accepted.
        QCOMPARE(kind({QStringLiteral("/x/a.gfnprj"), QStringLiteral("/x/b.gfnprj")}), 0);
        QVERIFY(window.loadProject(project, false));
        QCOMPARE(kind({QStringLiteral("/x/a.txt")}), 4);
        QCOMPARE(kind({QStringLiteral("/x/a.qrmlog")}), 3);
        window.startStopButton()->click();
        QVERIFY(window.isRunning());
        // While a run is active even a project is refused, so the run is stopped again before the
        // drop below.
        QCOMPARE(kind({QStringLiteral("/x/a.gfnprj")}), 0);
        window.startStopButton()->click();

        // A dropped project is loaded.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(project)});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event is delivered directly and handled before the call returns, so the result can
        // be checked at once. The mime data has to outlive the event, which only points to it.
        QCoreApplication::sendEvent(&window, &drop);
        QCOMPARE(window.projectPath(), project);
        QCOMPARE(window.windowTitle(), QStringLiteral("drop - Grafon"));
    }

    void snapshotTitleAndMarkerReadouts()
    {
        const QString path = writeRampSnapshot();
        QVERIFY(!path.isEmpty());
        GrafonMainWindow window(dataFolder());
        QVERIFY(window.loadSnapshot(path));
        QCOMPARE(window.windowTitle(), QStringLiteral("ramp - Grafon - Snapshot"));
        QCOMPARE(window.runMode(), int(ModeOfflineData));
        window.plot()->setMarker1Pos(12.5);
        // The last point before the marker: value 12 at 12 s, raw (12 − 1) / 2.
        QCOMPARE(window.descriptionTable()->cellText(0, DescMarker1), QStringLiteral("12.000/5.500   [12.000 s]"));
        // Left of every point the cell keeps what it showed (M2 placed at 16 s by the load).
        QCOMPARE(window.descriptionTable()->cellText(0, DescMarker2), QStringLiteral("15.000/7.000   [15.000 s]"));
        window.plot()->setMarker2Pos(-1);
        QCOMPARE(window.descriptionTable()->cellText(0, DescMarker2), QStringLiteral("15.000/7.000   [15.000 s]"));
    }

    void barePlotView()
    {
        GrafonMainWindow window(dataFolder());
        window.show();
        // Visibility and sizes are only meaningful once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* restore = window.findChild<QPushButton*>(QStringLiteral("pushButtonRestoreDecoration"));
        auto* slider = window.findChild<QSlider*>(QStringLiteral("sliderTimeBase"));
        auto* startStop = window.findChild<QPushButton*>(QStringLiteral("pushButtonStartStop"));
        QWidget* timeAxis = window.plot()->axisWidget(QwtPlot::xBottom);
        // With the decoration shown, a click on the time axis does nothing.
        QTest::mouseClick(timeAxis, Qt::LeftButton);
        QVERIFY(slider->isVisible());

        window.action(QStringLiteral("actionHideDecoration"))->trigger();
        QVERIFY(!window.decorationShown());
        QVERIFY(!window.menuBar()->isVisible());
        QVERIFY(!slider->isVisible());
        QVERIFY(restore->isVisible());
        QCOMPARE(restore->size(), QSize(16, 16));
        // The long hint shows for a while, then the small button again.
        QTRY_VERIFY(restore->text().contains(QStringLiteral("press F10")));
        QCOMPARE(restore->height(), 32);
        // The hint stays longer than the default waiting time can be relied on to cover, hence the
        // wider limit.
        QTRY_VERIFY_WITH_TIMEOUT(restore->text().isEmpty(), 8000);

        // A click on the time axis folds the time controls out, compact and
        // with the window taller by their height; another folds them in.
        const int height = window.height();
        QTest::mouseClick(timeAxis, Qt::LeftButton);
        QVERIFY(slider->isVisible());
        QVERIFY(startStop->text().isEmpty());
        QCOMPARE(startStop->maximumWidth(), 40);
        QTRY_VERIFY(window.height() > height);
        QTest::mouseClick(timeAxis, Qt::LeftButton);
        QVERIFY(!slider->isVisible());
        QTRY_COMPARE(window.height(), height);
        // Folding in when the time runs out, unless the pointer rests on them.
        QTest::mouseClick(timeAxis, Qt::LeftButton);
        // The pointer is moved outside the window so that it cannot keep the controls open. The
        // slot is then called by name, which saves waiting for the timer. Renaming the slot makes
        // the call return false.
        QCursor::setPos(window.mapToGlobal(QPoint(-50, -50)));
        QVERIFY(QMetaObject::invokeMethod(&window, "slotTimerFoldInTimeControls"));
        QVERIFY(!slider->isVisible());

        // Dragged by 10 pixels the button only moves, kept on the canvas;
        // moved by 1 pixel it is a click that restores the window.
        const QPoint start = restore->pos();
        QTest::mousePress(restore, Qt::LeftButton, {}, QPoint(5, 5));
        // Built by hand so that it carries the left button as held down. The move goes from 5 to
        // 15, which is 10 pixels and above the drag threshold of 3.
        QMouseEvent move(QEvent::MouseMove, QPoint(15, 5), restore->mapToGlobal(QPoint(15, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(restore, &move);
        QTest::mouseRelease(restore, Qt::LeftButton, {}, QPoint(15, 5));
        QCOMPARE(restore->pos(), start + QPoint(10, 0));
        QVERIFY(!window.decorationShown());
        // Far beyond the top left corner, so the button must stop at 0, 0 of the canvas.
        QMouseEvent far(QEvent::MouseMove, QPoint(-500, -500), restore->mapToGlobal(QPoint(-500, -500)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QTest::mousePress(restore, Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::sendEvent(restore, &far);
        QTest::mouseRelease(restore, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(restore->pos(), QPoint(0, 0));
        QVERIFY(!window.decorationShown());

        QTest::mousePress(restore, Qt::LeftButton, {}, QPoint(5, 5));
        // One pixel stays below the threshold, so the release counts as a click.
        QMouseEvent nudge(QEvent::MouseMove, QPoint(6, 5), restore->mapToGlobal(QPoint(6, 5)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(restore, &nudge);
        QTest::mouseRelease(restore, Qt::LeftButton, {}, QPoint(6, 5));
        QVERIFY(window.decorationShown());
        QVERIFY(window.menuBar()->isVisible());
        QVERIFY(slider->isVisible());
        QVERIFY(!restore->isVisible());
        // The limit of 40 from the compact form must be lifted, or the full button would stay
        // narrow.
        QCOMPARE(startStop->maximumWidth(), QWIDGETSIZE_MAX);
    }

    void aRowMovedInOneTableMovesInTheOther()
    {
        GrafonMainWindow window(dataFolder());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 3; ++i)
            window.addCurve();
        // moveSection takes visual positions, while visualIndex below is asked for a logical row.
        // Row 0 goes to the end, giving the order 1, 2, 0.
        window.configTable()->verticalHeader()->moveSection(0, 2);
        QTRY_COMPARE(window.descriptionTable()->verticalHeader()->visualIndex(0), 2);
        QVERIFY(window.isModified());
        // The other direction: visual position 2 holds row 0, and moving it to 1 gives 1, 0, 2.
        // The last check makes sure that the table where the move began is not moved again by the
        // other one following it.
        window.descriptionTable()->verticalHeader()->moveSection(2, 1);
        QTRY_COMPARE(window.configTable()->verticalHeader()->visualIndex(0), 1);
        QCOMPARE(window.descriptionTable()->verticalHeader()->visualIndex(0), 1);
    }

    void splitterButtonCollapsesAndRevealsTheTables()
    {
        GrafonMainWindow window(dataFolder());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* splitter = window.findChild<QSplitter*>(QStringLiteral("splitter"));
        auto* button = window.findChild<QPushButton*>(QStringLiteral("splitterButton"));
        QVERIFY(button);
        // Pane 1 holds the tables. It must be open at first, or the first click would reveal it
        // and not collapse it.
        QVERIFY(splitter->sizes().value(1) > 0);
        button->click();
        QCOMPARE(splitter->sizes().value(1), 0);
        button->click();
        QCOMPARE(splitter->sizes().value(1), 171);
    }

    void restoreButtonReturnsWhenTheCanvasShrinksUnderIt()
    {
        GrafonMainWindow window(dataFolder());
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setDecorationShown(false);
        auto* restore = window.findChild<QPushButton*>(QStringLiteral("pushButtonRestoreDecoration"));
        QWidget* canvas = window.plot()->canvas();
        // Placed 40 pixels from the right edge, the button is left outside once the window loses
        // 100 pixels of width. It then goes back to 10, 10 and not just to the nearest edge.
        restore->move(canvas->width() - 40, 20);
        window.resize(window.width() - 100, window.height());
        QTRY_COMPARE(restore->pos(), QPoint(10, 10));
    }

    void startRefusalsShowTheirTexts()
    {
        // Both rows are on net 42 but ask for rate indexes 2 and 3, which a single net cannot
        // have.
        const QString twoRates =
            writeProjectFile(folder_, "rates.gfnprj",
                             "<Graph0 name=\"a\" id=\"1\" pos=\"1\" datatype=\"0\" netstr=\"42: x\" baud=\"2\"/>\n"
                             "<Graph1 name=\"b\" id=\"2\" pos=\"1\" datatype=\"0\" netstr=\"42: x\" baud=\"3\"/>\n");
        // A two-byte value at position 64 would need byte 65, beyond even the longest CAN FD
        // frame. The expected text stops before the frame length, as that part depends on the net.
        const QString beyond = writeProjectFile(
            folder_, "beyond.gfnprj",
            "<Graph0 name=\"wide\" id=\"1\" pos=\"64\" datatype=\"2\" netstr=\"42: x\" baud=\"2\"/>\n");
        struct Case {
            QString project;
            QString text;
        };
        const Case cases[] = {
            {twoRates, QStringLiteral("Net 42: Different bit rates!")},
            {beyond,
             QStringLiteral(
                 "Curve 1 - \"wide\" :\n\nByte position (Pos) plus data type length\n   exceeds the maximum CAN")}};
        for (const Case& c : cases) {
            GrafonMainWindow window(dataFolder());
            QVERIFY(window.loadProject(c.project, false));
            // The message box goes to standard error (ORVEK_MESSAGEBOX=stderr).
            const std::string errFile = (folder_ / "stderr.txt").string();
            // Text still buffered must go to the old target before descriptor 2 is switched, and
            // the box's text must reach the file before it is switched back.
            std::fflush(stderr);
            const int saved = dup(2);
            const int file = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 2);
            window.startStopButton()->click();
            std::fflush(stderr);
            // Restored before the checks, so that a failure is reported where the rest of the test
            // output goes.
            dup2(saved, 2);
            ::close(file);
            ::close(saved);
            QFile err(QString::fromStdString(errFile));
            QVERIFY(err.open(QIODevice::ReadOnly));
            const QString text = QString::fromLocal8Bit(err.readAll());
            QVERIFY2(text.contains(c.text), qPrintable(text));
            QVERIFY(!window.isRunning());
            // The click has pressed the button in, so a refused start must release it again. An
            // empty registry shows that no acquisition was left behind.
            QVERIFY(!window.startStopButton()->isChecked());
            QVERIFY(curveRegistry().empty());
        }
    }
};

int main(int argc, char** argv)
{
    // Handled before the application object exists, so the sending child sets up no user interface
    // and runs no tests.
    if (argc == 2 && std::strcmp(argv[1], "--send") == 0)
        return runSender();
    QApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
