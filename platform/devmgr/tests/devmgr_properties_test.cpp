// The property sheet of a virtual board, end to end: the page that the
// provider library hands back shows what the running driver reports, Apply
// writes the settings, and after the board's restart VYLAN programs find it
// on its new net. A board that does not run is never queried.
#include "driver_host_process.h"
#include "property_sheet.h"

#include <panelix/adapter_texts.h>
#include <panelix/devices.h>
#include <registry/registry.h>
#include <testsupport/child_process.h>
#include <testsupport/test_folders.h>
#include <vylan/vylan.h>
#include <wdfhost/host.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>


namespace {

using namespace std::chrono_literals;
using orvek::test::binPath;

// The path the first install gets on an emptied device tree; init checks this before each test.
constexpr const char* kBoard = "ROOT\\PHANTBUS\\0000";

reg::Key machineKey(const std::string& path)
{
    return reg::Key::create(reg::Root::Machine, path).value;
}

QString textOf(const QWidget& page, const QString& name)
{
    const auto* label = page.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// Callers see only a null pointer on failure, so the reason is logged here.
std::unique_ptr<PropertySheet> sheetOf(const std::string& instancePath)
{
    const auto device = panelix::findDevice(instancePath);
    if (!device)
        return nullptr;
    std::string error;
    auto sheet = PropertySheet::forDevice(*device, error);
    if (!sheet)
        qWarning("no sheet: %s", error.c_str());
    return sheet;
}

// The page sets its adapterQueried property when its query is over. qWaitFor keeps the event loop
// running meanwhile and returns as soon as the property is true, or false after 30 seconds.
bool waitUntilQueried(const QWidget& page)
{
    return QTest::qWaitFor([&] { return page.property("adapterQueried").toBool(); }, 30000);
}

// What the running board reports, asked directly.
struct Reported {
    CAN_IF_STATUS status{};
    std::uint32_t serial = 0;
    bool serialKnown = false;
    std::uint64_t frequency = 0;
    BitrateDetails details{};
    CAN_IF_INFO info{};
};

// Fills the values that the page is later compared with. A board without a serial number is fine
// and only leaves serialKnown false; failure of another query makes the whole call fail. The
// handle is closed in both cases.
bool askBoard(int net, Reported& reported)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, 0, 2, 2, 1000, 1000, &handle) != VYLAN_SUCCESS)
        return false;
    reported.serialKnown = canIoctl(handle, VYLAN_IOCTL_GET_SERIAL, &reported.serial) == VYLAN_SUCCESS;
    const bool ok = canStatus(handle, &reported.status) == VYLAN_SUCCESS &&
                    canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &reported.frequency) == VYLAN_SUCCESS &&
                    canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &reported.details) == VYLAN_SUCCESS &&
                    canIoctl(handle, VYLAN_IOCTL_GET_INFO, &reported.info) == VYLAN_SUCCESS;
    canClose(handle);
    return ok;
}

// Sends one frame from one handle to another on the same net. The net number travels as the data
// byte, so for net 42 the receiver must read 42.
bool framesExchanged(int net)
{
    VYLAN_HANDLE sender = VYLAN_NO_HANDLE;
    VYLAN_HANDLE receiver = VYLAN_NO_HANDLE;
    if (canOpen(net, 0, 10, 10, 1000, 1000, &sender) != VYLAN_SUCCESS ||
        canOpen(net, 0, 10, 10, 1000, 1000, &receiver) != VYLAN_SUCCESS)
        return false;
    CMSG frame{};
    frame.id = 0x2A;
    frame.len = 1;
    frame.data[0] = std::uint8_t(net);
    int32_t count = 1;
    CMSG received{};
    // The identifier is added to the receiver before the frame is sent, because a handle receives
    // only identifiers it has added. The && chain stops at the first failure.
    const bool sent = canSetBaudrate(sender, 2) == VYLAN_SUCCESS && canIdAdd(receiver, 0x2A) == VYLAN_SUCCESS &&
                      canSend(sender, &frame, &count) == VYLAN_SUCCESS;
    // The count goes in as room for frames and comes back as frames read, so it is set again
    // before the read.
    count = 1;
    const bool got = sent && canRead(receiver, &received, &count, nullptr) == VYLAN_SUCCESS && count == 1 &&
                     received.data[0] == std::uint8_t(net);
    canClose(sender);
    canClose(receiver);
    return got;
}

}  // namespace

// Qt Test runs the private slots as tests: init before each test and each data row, and the _data
// slot to supply the rows of the test whose name it shares.
class DevicePropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void defaultBoardShowsWhatItReportsAndMovesToTheAppliedNet();
    void boardsThatDoNotRunAreNotQueried_data();
    void boardsThatDoNotRunAreNotQueried();
};

// Both trees are emptied before the install, so the board gets instance 0000 and no settings
// remain from the test before.
void DevicePropertiesTest::init()
{
    machineKey("System\\CurrentControlSet\\Enum").deleteKeyTree("");
    machineKey(panelix::serviceParametersKeyPath(panelix::kVirtualBoardService)).deleteKeyTree("");
    QCOMPARE(panelix::installVirtualBoard(), std::string(kBoard));
}

void DevicePropertiesTest::defaultBoardShowsWhatItReportsAndMovesToTheAppliedNet()
{
    // Must be up before the board is asked, and lives to the end of the test, past the restart.
    const DriverHostProcess host([](std::optional<int>, const std::string& errors) {
        qWarning("driver host ended badly: %s", errors.c_str());
    });
    Reported reported;
    // A freshly installed board answers on net 42. Its own answers serve as expected values, so
    // the test does not fix version numbers.
    QVERIFY(askBoard(42, reported));

    const auto sheet = sheetOf(kBoard);
    QVERIFY(sheet);
    const QString name = QStringLiteral("Orvek Virtual CAN Interface (1)");
    QCOMPARE(sheet->windowTitle(), name + QStringLiteral(" Properties"));
    QCOMPARE(sheet->pages()->count(), 1);
    QCOMPARE(sheet->pages()->tabText(0), QStringLiteral("Settings"));
    QWidget& page = *sheet->pages()->widget(0);
    QVERIFY(waitUntilQueried(page));

    QCOMPARE(textOf(page, "control1001"), name);
    QCOMPARE(textOf(page, "busTypeText"), QStringLiteral("Virtual"));
    QCOMPARE(textOf(page, "driverVersionText"), text(panelix::versionText(reported.status.driver)));
    QCOMPARE(textOf(page, "hardwareVersionText"), text(panelix::versionText(reported.status.hardware)));
    // Two firmware versions are shown as "first / second" only if both are non-zero; otherwise the
    // one from the status is used, or "n/a" if that is zero.
    const QString firmware =
        reported.info.firmware && reported.info.firmware2
            ? text(panelix::versionText(reported.info.firmware) + " / " + panelix::versionText(reported.info.firmware2))
            : text(reported.status.firmware ? panelix::versionText(reported.status.firmware) : "n/a");
    QCOMPARE(textOf(page, "firmwareVersionText"), firmware);
    QCOMPARE(textOf(page, "serialNumberText"),
             text(reported.serialKnown ? panelix::serialText(reported.serial) : "n/a"));
    // Integer division turns hertz into whole megahertz, so 1000000 reads "1 MHz". Feature bit
    // 0x20 decides between (HW) and (SW).
    QCOMPARE(textOf(page, "timestampFrequencyText"), QStringLiteral("%1 MHz %2")
                                                         .arg(reported.frequency / 1000000)
                                                         .arg(reported.info.features & 0x20 ? "(HW)" : "(SW)"));
    QCOMPARE(textOf(page, "controllerText"), QStringLiteral("%1 @ %2 MHz")
                                                 .arg(text(panelix::controllerText(reported.details.ctrl_type)))
                                                 .arg(reported.details.clock / 1000000));
    QCOMPARE(textOf(page, "control1050"), QStringLiteral("(1/0 Ports)"));
    QCOMPARE(textOf(page, "control1049"), QStringLiteral("Device Info"));
    // Each capability needs a checkbox with its exact text, ticked if at least one of its bits is
    // set in the reported features. The label is passed on so that a failure names the missing
    // box.
    for (const auto& label : panelix::capabilityLabels()) {
        const auto boxes = page.findChildren<QCheckBox*>();
        const auto found = std::find_if(boxes.begin(), boxes.end(),
                                        [&](const QCheckBox* b) { return b->text() == QLatin1String(label.text); });
        QVERIFY2(found != boxes.end(), label.text);
        QCOMPARE((*found)->isChecked(), (reported.info.features & label.bits) != 0);
    }

    // Apply with another base net.
    QVERIFY(!sheet->applyButton()->isEnabled());
    auto* baseNet = page.findChild<QSpinBox*>("control1006");
    QVERIFY(baseNet);
    QCOMPARE(baseNet->value(), 42);
    // The changed value makes the page emit changed(), which is what enables Apply in the next
    // check.
    baseNet->setValue(50);
    QVERIFY(sheet->applyButton()->isEnabled());
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    const auto hardware = machineKey(panelix::hardwareKeyPath(kBoard));
    const auto parameters = machineKey(panelix::serviceParametersKeyPath(panelix::kVirtualBoardService));
    // The fallbacks here and below differ from the expected values, 0 against 50 or 9 against 0,
    // so a value that was never written cannot pass.
    QCOMPARE(hardware.queryDword("BaseNet").valueOr(0), 50u);
    QCOMPARE(parameters.queryDword("NET0").valueOr(0), 50u);
    QCOMPARE(hardware.queryDword("SmartDisconnect").valueOr(9), 0u);
    QCOMPARE(hardware.queryDword("ModeTimestamp").valueOr(9), 0u);
    QCOMPARE(parameters.queryDword("SystemThreadPrio").valueOr(0), 16u);
    QCOMPARE(parameters.queryDword("LowLatencyTimer").valueOr(9), 0u);
    // These two values depend on the driver's version: TraceMask must be present exactly from
    // 0x3000 on, SmartSuspend exactly where driverKeepsSmartSuspend says so.
    QCOMPARE(parameters.queryDword("TraceMask").ok(), reported.status.driver >= 0x3000);
    QCOMPARE(hardware.queryDword("SmartSuspend").ok(), panelix::driverKeepsSmartSuspend(reported.status.driver));

    // The board takes its new net at its restart; the old one is gone.
    QVERIFY(framesExchanged(42));
    // Frames still passed on net 42 just before this, although the registry already says 50: Apply
    // alone does not move a running board.
    const auto restart = orvek::test::runProgram(binPath("devmgr").string(), {"--restart", kBoard});
    QVERIFY2(restart.exitCode == 0, restart.err.c_str());
    VYLAN_HANDLE none = VYLAN_NO_HANDLE;
    QCOMPARE(canOpen(42, 0, 2, 2, 0, 0, &none), VYLAN_NET_NOT_FOUND);
    QVERIFY(framesExchanged(50));
}

// Both rows describe a board that is not running, but only the failed start has its own status
// line: the code 0x0203 set by the test is shown as 02.03, high byte first. The disabled board
// keeps the usual heading.
void DevicePropertiesTest::boardsThatDoNotRunAreNotQueried_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QString>("statusLine");
    QTest::newRow("failed start") << false << "! Failed driver start (02.03) !";
    QTest::newRow("disabled") << true << "Device Info";
}

void DevicePropertiesTest::boardsThatDoNotRunAreNotQueried()
{
    QFETCH(bool, disabled);
    QFETCH(QString, statusLine);
    // The state has to be in the registry before the sheet is built, as the page is checked right
    // after its creation.
    if (disabled)
        QVERIFY(panelix::setDeviceDisabled(kBoard, true));
    else
        machineKey(panelix::hardwareKeyPath(kBoard)).setDword("FailReasonCode", 0x0203);
    // Fixes the net, so the socket name checked at the end is known: 42 is 2A in hex, hence CAN2A.
    machineKey(panelix::hardwareKeyPath(kBoard)).setDword("BaseNet", 42);

    const auto sheet = sheetOf(kBoard);
    QVERIFY(sheet);
    QWidget& page = *sheet->pages()->widget(0);
    // Checked without waiting: for such a board the page must count its query as over from the
    // start.
    QVERIFY(page.property("adapterQueried").toBool());
    QCOMPARE(textOf(page, "control1049"), statusLine);
    QCOMPARE(textOf(page, "firmwareVersionText"), QStringLiteral("---"));
    QCOMPARE(textOf(page, "hardwareVersionText"), QStringLiteral("---"));
    // Values that only a running board can report show this text, while the versions above and
    // below have placeholders of their own.
    for (const char* name : {"serialNumberText", "timestampFrequencyText", "controllerText"})
        QCOMPARE(textOf(page, name), QStringLiteral("Device not ready"));
    QCOMPARE(textOf(page, "driverVersionText"), QStringLiteral("n/a"));
    // No host came up: a running one serves its board's socket.
    QVERIFY(!std::filesystem::exists(orvek::test::runtimeFolder() / "CAN2A"));
}

// Supplies a main that creates the QApplication the widgets need before it runs the tests.
QTEST_MAIN(DevicePropertiesTest)
#include "devmgr_properties_test.moc"
