// The program's window on a net of the simulated board, through the real
// libvylan: nets listed, an example configured, the unit's injections
// shown, the unit stopped on quitting.

#include "faultor/control_ids.h"
#include "faultor/vylan_binding.h"
#include "faultor_main.h"
#include "simulated_net.h"
#include "window_dialogs.h"

#include "testsupport/test_folders.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace faultor;

// One scenario, run in a single slot because its steps build on each other: choose net, baud rate
// and preset, then open, configure, start and trigger. After the window has closed, the same
// binding opens the net again to see what state the unit was left in.
class WindowOnSimulatedNet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The net has to be registered before a window lists the nets.
        registerSimulatedNet();
        // Settings are read and written by relative name, so an empty folder means the window
        // starts without a saved default.
        QDir::setCurrent(QString::fromStdString(orvek::test::makeScratchFolder("empty").string()));
        QVERIFY(binding_.LoadVylanLibrary(0) == 0);
    }

    void anExampleInjectsAndQuittingStopsTheUnit()
    {
        FaultorMain window(binding_, dialogs_, FaultorEngine::ReadWindowDefaults());
        dialogs_.setParent(&window);
        window.show();
        window.start();
        // The folder was empty, so the file can only come from the window's own start.
        QVERIFY(QFile::exists(QStringLiteral("tvx_default.ini")));
        auto* nets = static_cast<QComboBox*>(window.controlWidget(id::Nets));
        // The list is filled after start() has returned; the macro keeps the event loop running
        // while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(nets->count() >= 2, 20000);
        // A row is not a net number, so the entry is found by its text. The colon in the prefix
        // keeps net 4 from matching net 42.
        const int row = nets->findText(QStringLiteral("Net %1: ").arg(kSimulatedNet), Qt::MatchStartsWith);
        QVERIFY(row >= 0);
        QVERIFY(nets->itemText(row).contains(QStringLiteral("VYLANSIM")));
        nets->setCurrentIndex(row);
        static_cast<QComboBox*>(window.controlWidget(id::Baudrate))->setCurrentIndex(4);  // 500 kBit/s
        static_cast<QComboBox*>(window.controlWidget(id::Presets))->setCurrentIndex(11);  // DLC bit error
        QCOMPARE(window.engine().control(id::FieldPosition).value, 9);

        QTest::mouseClick(window.controlWidget(id::Open), Qt::LeftButton);
        QCOMPARE(static_cast<QPushButton*>(window.controlWidget(id::Open))->text(), QStringLiteral("Close"));
        QTest::mouseClick(window.controlWidget(id::Configure), Qt::LeftButton);
        QCOMPARE(static_cast<QPushButton*>(window.controlWidget(id::Configure))->text(), QStringLiteral("Configure"));
        QTest::mouseClick(window.controlWidget(id::Start), Qt::LeftButton);
        // Start only arms the unit; the state reaches the label later, hence the wait. The click
        // on Trigger then sets off the injection.
        QTRY_COMPARE(window.statusLabel(kStatusTextField)->text(), QStringLiteral("WAIT_TRIGGER"));
        QTest::mouseClick(window.controlWidget(id::Trigger), Qt::LeftButton);
        auto* events = static_cast<QListWidget*>(window.controlWidget(id::EventList));
        // The count is tested first because item(0) is null while the list is empty.
        QTRY_VERIFY(events->count() >= 1 && events->item(0)->text().startsWith(QStringLiteral("#0  EVX")));
        QVERIFY(events->item(0)->text().contains(QStringLiteral("ECC: 0x0B")));
        QTRY_COMPARE(window.statusLabel(11)->text(), QStringLiteral("1"));  // repeated: armed again
        QCOMPARE(window.statusLabel(kStatusTextField)->text(), QStringLiteral("WAIT_TRIGGER"));

        if (qEnvironmentVariableIsSet("FAULTOR_SCREENSHOT"))
            window.grab().save(qEnvironmentVariable("FAULTOR_SCREENSHOT"));
        window.resize(1111, window.height());
        // The engine must have taken over the new width before closing, as that value is what gets
        // saved.
        QTRY_COMPARE(window.engine().innerWidth(), 1111);
        QVERIFY(window.close());

        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        // A handle of the test's own, opened after the window has gone. All units being free shows
        // that quitting gave back the one it used.
        QCOMPARE(binding_.BindCanOpen(kSimulatedNet, 0, 1, 1, 0, 0, &handle), VYLAN_SUCCESS);
        EIU_STATUS status{};
        QCOMPARE(binding_.BindCanIoctl(handle, TVX_STATUS, &status), VYLAN_SUCCESS);
        QCOMPARE(int(status.units_free), int(status.units_total));
        binding_.BindCanClose(handle);
        QFile file(QStringLiteral("tvx_default.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text translation, so the line must match with its CR LF; the
        // line end also rules out a longer number such as 11110.
        QVERIFY(file.readAll().contains("WIN_SIZE_X = 1111\r\n"));
    }

private:
    // Must precede binding_, which is constructed from it.
    WindowDialogs dialogs_;
    VylanBinding binding_{dialogs_};
};

QTEST_MAIN(WindowOnSimulatedNet)
#include "window_simulated_test.moc"
