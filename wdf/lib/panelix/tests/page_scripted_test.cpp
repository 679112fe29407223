// The device page against a scripted VYLAN library, found first on the
// library search path: the adapter texts, the status line, the firmware
// warning and the driver-version rules of what Apply writes.
#include <panelix/devices.h>
#include <panelix/page_model.h>
#include <panelix_pages/device_page.h>
#include <registry/registry.h>
#include <testsupport/caught_stderr.h>
#include <testsupport/test_folders.h>

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>


namespace {

using orvek::test::CaughtStderr;

constexpr const char* kInstance = "PCI\\VEN_1234\\0";
constexpr const char* kService = "orvekpci";

reg::Key machineKey(const std::string& path)
{
    return reg::Key::create(reg::Root::Machine, path).value;
}

reg::Key hardware()
{
    return machineKey(panelix::hardwareKeyPath(kInstance));
}

reg::Key parameters()
{
    return machineKey(panelix::serviceParametersKeyPath(kService));
}

QString textOf(const QWidget& page, const char* name)
{
    const auto* label = page.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Builds a full page against the given script and waits until the adapter's answer is shown.
// Returns null after 20 seconds without one, so callers check the page before using it.
std::unique_ptr<DevicePage> queriedPage(const char* script)
{
    // Must be set before the page exists, because the constructor starts the query and the library
    // reads the script on each call.
    qputenv("SCRIPTED_VYLAN", script);
    auto page = std::make_unique<DevicePage>(*panelix::loadPageRecord(kInstance), DevicePage::Kind::Full);
    // qWaitFor() keeps the event loop running, which the answer needs to get from the query's
    // thread to the page.
    const bool queried = QTest::qWaitFor([&] { return page->property("adapterQueried").toBool(); }, 20000);
    return queried ? std::move(page) : nullptr;
}

}  // namespace

class ScriptedAdapterPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and before each data row, so every row starts
    // from the same registry.
    void init();
    void showsSerialFirmwarePairAndBoardStatus();
    void warnsOfFirmwareTooOld();
    void driverVersionDecidesTraceMaskAndSmartSuspend_data();
    void driverVersionDecidesTraceMaskAndSmartSuspend();
    void unknownBaseNetWritesNothingAndTheReducedPageHasNoCapabilities();
};

void ScriptedAdapterPage::init()
{
    machineKey("System\\CurrentControlSet\\Enum").deleteKeyTree("");
    parameters().deleteKeyTree("");
    const auto device = machineKey(panelix::deviceKeyPath(kInstance));
    device.setString("DeviceDesc", "Orvek PCIcan");
    device.setString("FriendlyName", "Orvek PCIcan (1)");
    device.setString("Class", "CAN");
    device.setString("Service", kService);
    hardware().setDword("BusTypeID", 0);
    // A known net is what makes the page ask the adapter; the last test removes it to get a page
    // that asks nothing.
    hardware().setDword("BaseNet", 5);
    hardware().setDword("DevCapabilities", panelix::kCapSmartSuspend);
    hardware().setDword("SmartSuspend", 3);
    parameters().setDword("TraceMask", 0x80000021);
}

void ScriptedAdapterPage::showsSerialFirmwarePairAndBoardStatus()
{
    const auto page = queriedPage(
        "serial=0x12000042,firmware=0x1203,firmware2=0x2104,boardStatus=4,driver=0x4002,ports=2,linPorts=1");
    QVERIFY(page);
    // 0x12 gives the letters BC, and 0x42 is 66 in decimal.
    QCOMPARE(textOf(*page, "serialNumberText"), QStringLiteral("BC000066"));
    // Two firmware versions are shown as a pair: 0x1203 reads 1.2.3 and 0x2104 reads 2.1.4.
    QCOMPARE(textOf(*page, "firmwareVersionText"), QStringLiteral("1.2.3 / 2.1.4"));
    QCOMPARE(textOf(*page, "driverVersionText"), QStringLiteral("4.0.2"));
    // Not in the script above: the library falls back to 0x1100 for the hardware version.
    QCOMPARE(textOf(*page, "hardwareVersionText"), QStringLiteral("1.1.0"));
    QCOMPARE(textOf(*page, "control1049"), QStringLiteral("!! Hardware status: 4 !!"));
    QCOMPARE(textOf(*page, "control1050"), QStringLiteral("(2/1 Ports)"));
    QCOMPARE(textOf(*page, "timestampFrequencyText"), QStringLiteral("8 MHz (HW)"));
    QCOMPARE(textOf(*page, "controllerText"), QStringLiteral("Bosch M_CAN @ 80 MHz"));
    QCOMPARE(textOf(*page, "busTypeText"), QStringLiteral("PCI"));
}

void ScriptedAdapterPage::warnsOfFirmwareTooOld()
{
    // Has to be in place before the page is built, as the notice is written to stderr while the
    // query runs its course.
    CaughtStderr caught;
    const auto page = queriedPage("oldFirmware=1,serial=0x12000042,firmware=0x1203");
    QVERIFY(page);
    QCOMPARE(textOf(*page, "control1049"), QStringLiteral("!! FW Update Required !!"));
    // The script does name a serial number, but its query fails with the firmware error and the
    // page must not show the value. The firmware version comes from calls that still succeed.
    QCOMPARE(textOf(*page, "serialNumberText"), QStringLiteral("n/a"));
    QCOMPARE(textOf(*page, "firmwareVersionText"), QStringLiteral("1.2.3"));
    const std::string err = caught.text();
    QVERIFY2(err.find("Important Notice") != std::string::npos, err.c_str());
    QVERIFY2(err.find("Your CAN hardware requires a firmware update") != std::string::npos, err.c_str());
}

// The rows cover all four combinations. Trace mask support begins between 0x2FFF and 0x3FFF, while
// Smart Suspend is kept by 0x2FFF and lost again at 0x3FFF, so neither follows from the other.
void ScriptedAdapterPage::driverVersionDecidesTraceMaskAndSmartSuspend_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("traceMaskWritten");
    QTest::addColumn<bool>("smartSuspendWritten");
    QTest::newRow("0x4002") << "0x4002" << true << true;
    QTest::newRow("0x3FFF") << "0x3FFF" << true << false;
    QTest::newRow("0x2FFF") << "0x2FFF" << false << true;
    QTest::newRow("0x2607") << "0x2607" << false << false;
}

void ScriptedAdapterPage::driverVersionDecidesTraceMaskAndSmartSuspend()
{
    QFETCH(QString, driver);
    QFETCH(bool, traceMaskWritten);
    QFETCH(bool, smartSuspendWritten);
    parameters().deleteValue("TraceMask");
    parameters().setDword("TraceMask", 0x80000021);
    // With the value gone before the page loads, finding it after apply() proves that apply()
    // wrote it.
    hardware().deleteValue("SmartSuspend");
    const auto page = queriedPage(("driver=" + driver).toLatin1().constData());
    QVERIFY(page);
    // Deleted only once the page has loaded it: the record keeps the mask, and the registry gets
    // it back only if apply() writes it.
    parameters().deleteValue("TraceMask");
    page->apply();
    QCOMPARE(parameters().queryDword("TraceMask").ok(), traceMaskWritten);
    QCOMPARE(hardware().queryDword("SmartSuspend").ok(), smartSuspendWritten);
    QCOMPARE(hardware().queryDword("BaseNet").valueOr(0), 5u);
    // The device is instance 1, so its net is also stored under NET0.
    QCOMPARE(parameters().queryDword("NET0").valueOr(0), 5u);
}

void ScriptedAdapterPage::unknownBaseNetWritesNothingAndTheReducedPageHasNoCapabilities()
{
    // init() sets no NET0 either, so the page finds no base net at all.
    hardware().deleteValue("BaseNet");
    hardware().deleteValue("SmartSuspend");
    DevicePage page(*panelix::loadPageRecord(kInstance), DevicePage::Kind::Reduced);
    QVERIFY(page.property("adapterQueried").toBool());  // no net, nothing to ask
    QCOMPARE(page.findChildren<QCheckBox*>().size(), 1);  // Smart Disconnect only
    // The box shows a blank instead of a number, and that is what makes apply() write nothing.
    QCOMPARE(page.findChild<QSpinBox*>("control1006")->text(), QStringLiteral(" "));
    page.apply();
    QVERIFY(!hardware().queryDword("BaseNet").ok());
    QVERIFY(!hardware().queryDword("SmartSuspend").ok());
    // Counting the names also catches a stray NET0 or any other value written under the service's
    // key.
    QVERIFY(parameters().valueNames().value.size() == 1);  // the TraceMask it had
}

QTEST_MAIN(ScriptedAdapterPage)
#include "page_scripted_test.moc"
