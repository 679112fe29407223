// The main window over a stand-in VYLAN library, driven headless.

#include "engine_fixture.h"
#include "faultor/control_ids.h"
#include "faultor_main.h"
#include "window_dialogs.h"

#include "testsupport/test_folders.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <dlfcn.h>

using namespace faultor;

namespace {

// Opening a library that is already loaded yields the same instance, so this is the state the
// binding's calls work on. init() must have loaded the library first.
StubState* stubState()
{
    void* module = dlopen(stubLibrary("full").c_str(), RTLD_NOW | RTLD_LOCAL);
    StubState* state = reinterpret_cast<PFN_stubState>(dlsym(module, "stubState"))();
    // Gives back only the reference taken above. The pointer stays valid because the binding still
    // holds the library.
    dlclose(module);
    return state;
}

}  // namespace

// A new window is built for each test and destroyed after it, while the binding and the dialogs
// live on through the run. Tests drive the real widgets, then compare what the engine, the labels
// or the stub's state hold. As the stub's state isn't tied to a window, tests put back what they
// set there or compare counters with an earlier reading.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Keeps message boxes off the screen, where one would wait for an answer nobody gives.
        qputenv("ORVEK_MESSAGEBOX", "stderr");
        // Comes before the defaults are read, since the settings file is looked up in the current
        // folder.
        QDir::setCurrent(QString::fromStdString(orvek::test::makeScratchFolder("window").string()));
        QVERIFY(binding_.LoadVylanLibrary(VylanBinding::kAcceptMissingOptional, stubLibrary("full")) == 0);
        window_ = std::make_unique<FaultorMain>(binding_, dialogs_, FaultorEngine::ReadWindowDefaults());
        dialogs_.setParent(window_.get());
        window_->show();
        window_->start();
        // The nets arrive after start() has returned; without the wait a test could find Open
        // still disabled.
        QTRY_VERIFY(window_->engine().netListFilled());
    }

    // The window must go before the next init() loads the library again through the binding it
    // uses.
    void cleanup() { window_.reset(); }

    void controlsCarryTheirIdentifiersAndStartStates()
    {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Faultor"));
        // Plain numbers instead of the named constants, so that renumbering a constant makes the
        // test fail. A widget is found by its object name, such as control103 for 103.
        const int ids[] = {10,  20,  21,  27,  28,  30,  40,  57,  60,  100, 103, 104, 105, 106, 107, 108, 113, 114,
                           115, 116, 117, 118, 119, 120, 121, 125, 126, 129, 130, 131, 132, 133, 134, 135, 138, 139};
        for (const int id : ids)
            QVERIFY2(window_->findChild<QWidget*>(QStringLiteral("control%1").arg(id)),
                     qPrintable(QString::number(id)));
        QCOMPARE(window_->statusLabel(kStatusTextField)->text(), QStringLiteral("No handle opened"));
        QVERIFY(window_->controlWidget(id::Open)->isEnabled());
        QVERIFY(!window_->controlWidget(id::Start)->isEnabled());
        QCOMPARE(window_->controlWidget(id::Nets)->toolTip(),
                 QStringLiteral("Choose from a list of available CAN busses"));
        QVERIFY2(!window_->engine().settingsModified(), "the program's own updates dispatch nothing");
        QVERIFY(window_->menuAction(menu::BitCountMarker)->isChecked());
        QVERIFY(window_->menuAction(menu::AbsoluteTicks)->isChecked());
    }

    void userChangesDispatch()
    {
        auto* repeat = static_cast<QCheckBox*>(window_->controlWidget(id::Repeat));
        // Changing a widget from code emits the same change signals as a user's input, so this
        // takes the path to the engine that a click would.
        repeat->setChecked(true);
        QVERIFY(window_->controlWidget(id::RepeatCount)->isEnabled());
        QVERIFY(window_->engine().settingsModified());
        static_cast<QSpinBox*>(window_->controlWidget(id::kTxBase + id::kLast))->setValue(9);
        QTest::mouseClick(window_->controlWidget(id::kTxBase + id::kRecessive), Qt::LeftButton);
        // The last bit is inclusive: 9 means bits 0 to 9, a length of 10.
        QCOMPARE(window_->engine().pattern(id::kTxBase).length, 10u);
        window_->menuAction(menu::RelativeMicroseconds)->trigger();
        QVERIFY(window_->menuAction(menu::RelativeMicroseconds)->isChecked());
        // The tick formats exclude each other, so choosing one must clear the one checked at
        // start.
        QVERIFY(!window_->menuAction(menu::AbsoluteTicks)->isChecked());
    }

    void doubleClicksHitTheBitsCells()
    {
        static_cast<QSpinBox*>(window_->controlWidget(id::kTxBase + id::kLast))->setValue(9);
        // Ten dominant bits, all 0, so a bit that a double click sets stands out.
        QTest::mouseClick(window_->controlWidget(id::kTxBase + id::kDominant), Qt::LeftButton);
        QWidget* image = window_->controlWidget(id::TxWaveform);
        // A copy, so the click positions below stay put even if the engine lays out its cells
        // again after a change.
        const CellRect cell = window_->engine().pattern(id::kTxBase).cells[3];
        QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(cell.x + 1, cell.y + 1));
        QVERIFY(window_->engine().pattern(id::kTxBase).bit(3));
        QVERIFY(!window_->engine().pattern(id::kTxBase).bit(2));
        // One pixel past the right border of cell 3 falls in cell 4. The right button marks that
        // bit as forced recessive.
        QTest::mouseDClick(image, Qt::RightButton, {}, QPoint(cell.x + cell.width + 1, 40));
        QVERIFY(bitOf(window_->engine().pattern(id::kTxBase).forceRecessive.data(), 4));
        QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(cell.x, 5));  // above the cells
        QVERIFY(!window_->engine().pattern(id::kTxBase).bit(2));
        // What was drawn is what the engine holds: the level line of bit 3 is up.
        const QPixmap shown = static_cast<QLabel*>(image)->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.toImage().pixelColor(cell.x + cell.width / 2, kLevelTop), QColor(Qt::white));
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("inner");
        QTest::newRow("1000") << 1000 << 1000;
        QTest::newRow("1300") << 1300 << 1300;
        // The contents stop growing at 1920, so a window of 2000 leaves 80 pixels unused.
        QTest::newRow("2000") << 2000 << 1920;
    }

    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, inner);
        window_->resize(width, window_->height());
        QTRY_COMPARE(window_->centralWidget()->width(), inner);
        // The event list takes the width beyond 1000, up to 300 more: 215 at 1000, 515 at 1300 and
        // still 515 at 1920. The controls checked by x keep their distance from the right border
        // instead, so the legend moves from 855 to 1155 and 1775.
        const int e = std::min(inner - 1000, 300);
        QCOMPARE(window_->controlWidget(id::EventList)->width(), 215 + e);
        QCOMPARE(window_->controlWidget(id::EventsFrame)->width(), 235 + e);
        QCOMPARE(window_->controlWidget(id::TriggerWaveform)->width(), inner - 20);
        QCOMPARE(window_->controlWidget(id::Legend)->x(), inner - 145);
        QCOMPARE(window_->controlWidget(id::CopyDown)->x(), inner - 80);
        QCOMPARE(window_->controlWidget(id::Presets)->x(), inner - 178);
        QCOMPARE(window_->engine().innerWidth(), inner);
    }

    void noNetsMeansNothingToOpen()
    {
        // Hands the engine an empty table directly, as the stub does list nets.
        window_->engine().FillNetList(NetTable{});
        QCOMPARE(window_->statusLabel(kStatusTextField)->text(), QStringLiteral("NO CAN BUSSES FOUND!"));
        QVERIFY(!window_->controlWidget(id::Open)->isEnabled());
        // A posted event's type must lie in Qt's user range, or it could be taken for one of Qt's
        // own.
        QVERIFY(FaultorMain::netsEnumeratedEvent() >= QEvent::User);
        QVERIFY(FaultorMain::netsEnumeratedEvent() <= QEvent::MaxUser);
    }

    void thePollRunsWhileAboutAndHelpAreOpen()
    {
        QTest::mouseClick(window_->controlWidget(id::Open), Qt::LeftButton);
        QCOMPARE(static_cast<QPushButton*>(window_->controlWidget(id::Open))->text(), QStringLiteral("Close"));
        // This test needs real boxes. Both triggers have to return with their box still open; a
        // box that blocked would stop the test here.
        qunsetenv("ORVEK_MESSAGEBOX");
        window_->menuAction(menu::About)->trigger();
        window_->menuAction(menu::Help)->trigger();
        const auto boxes = window_->findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), 2);
        const int polls = window_->pollCount();
        // Only a poll can carry this change to the label, so seeing SENDING proves that polling
        // goes on behind the boxes.
        stubState()->status.state = TVX_STATE_SENDING;
        QTRY_VERIFY_WITH_TIMEOUT(window_->pollCount() >= polls + 2, 5000);
        QTRY_COMPARE(window_->statusLabel(kStatusTextField)->text(), QStringLiteral("SENDING"));
        for (QMessageBox* box : boxes)
            box->close();
        // Later tests rely on both settings, so they are put back.
        qputenv("ORVEK_MESSAGEBOX", "stderr");
        stubState()->status.state = TVX_STATE_OFF;
    }

    void closingGoesThroughTheQuitPromptAndStopsTheUnit()
    {
        QTest::mouseClick(window_->controlWidget(id::Open), Qt::LeftButton);
        // Read after opening, so that only stops caused by closing count; exactly one is expected.
        const uint32_t stops = stubState()->stops;
        window_->resize(1234, window_->height());
        // Waits for the resize to reach the engine, whose width is written to the file on closing.
        QTRY_COMPARE(window_->engine().innerWidth(), 1234);
        QVERIFY(window_->close());  // default answer: save as the new default
        QCOMPARE(stubState()->stops, stops + 1);
        QFile file(QStringLiteral("tvx_default.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("WIN_SIZE_X = 1234\r\n"));
    }

private:
    RecordingDialogs recording_;
    WindowDialogs dialogs_;
    VylanBinding binding_{dialogs_};
    // Declared last so that it is destroyed first, while the binding and dialogs it uses still
    // exist.
    std::unique_ptr<FaultorMain> window_;
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
