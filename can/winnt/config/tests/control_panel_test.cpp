// The control panel offscreen on prepared registries: what its pages show,
// what Add, Delete, Defaults, Apply and OK write, its refusals, and a
// gateway it enables served by the gateway plug-in on 127.0.0.1.
#include "control_panel.h"

#include <gateway_sim.h>
#include <registry/registry.h>
#include <testsupport/caught_stderr.h>
#include <testsupport/test_folders.h>
#include <vylan/vylan.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>


namespace {

using orvek::test::CaughtStderr;

// Creates the key if it is missing, so a bare call is enough to make an empty key exist; several
// tests call isaParameters() just for that.
reg::Key machineKey(const std::string& path)
{
    return reg::Key::create(reg::Root::Machine, path).value;
}

reg::Key gateways()
{
    return machineKey("Software\\Orvek\\CanInterfaces\\Ethernet");
}

reg::Key gatewayPlugin()
{
    return machineKey("Software\\Orvek\\VYLAN\\Plugins\\Vylaneth");
}

reg::Key isaParameters()
{
    return machineKey("System\\CurrentControlSet\\Services\\cisa1\\Parameters");
}

// Writes a fresh 32-byte bitmap with one bit per net, replacing any earlier one. Net 67 is bit 3
// of byte 8, since 67 = 8 * 8 + 3. An empty list still writes the value, with all bits clear.
void enableNets(std::initializer_list<int> nets)
{
    std::vector<std::uint8_t> bitmap(32, 0);
    for (const int net : nets)
        bitmap[std::size_t(net / 8)] |= std::uint8_t(1u << (net % 8));
    gatewayPlugin().setBinary("LogNets", bitmap);
}

// Reads the prepared registry and opens a panel on it. A test must therefore set up its keys
// before constructing a Panel, as later registry changes do not reach the rows already read.
struct Panel {
    Panel() : rows(setrix::interfaceTable())
    {
        setrix::probeInterfaceRows(rows);
        panel = std::make_unique<ControlPanel>(rows, std::vector<int>{});
    }
    // Looks a page up by its tab text and gives null when there is no such tab. control() passes
    // that null on, so a missing page shows up as a missing control.
    QWidget* page(const QString& title) const
    {
        for (int i = 0; i < panel->pages()->count(); ++i)
            if (panel->pages()->tabText(i) == title)
                return panel->pages()->widget(i);
        return nullptr;
    }
    QStringList titles() const
    {
        QStringList list;
        for (int i = 0; i < panel->pages()->count(); ++i)
            list << panel->pages()->tabText(i);
        return list;
    }

    // Must stay declared before the panel. Interface pages keep references to their rows, and
    // members are destroyed in reverse order, so the rows outlive the pages.
    std::vector<setrix::InterfaceRow> rows;
    std::unique_ptr<ControlPanel> panel;
};

template <typename T>
T* control(const QWidget* page, const char* name)
{
    return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

}  // namespace

class ControlPanelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot before each of the test slots, so none of them depends on keys that
    // another one left behind.
    void init();
    void nothingIsCreatedWhenKeysAreMissing();
    void gatewayPageListsInstancesAndShowsTheirValues();
    void addDeleteAndDefaultsWriteAtOnce();
    void okWithNothingChangedWritesBackWhatWasRead();
    void driverPageRefusesAnIoPortWithoutIrq();
    void enabledGatewayIsServedAndDisabledOneRefused();
    void usbPortsAreThePresentPortsDevices();
};

void ControlPanelTest::init()
{
    machineKey("System\\CurrentControlSet\\Services").deleteKeyTree("");
    machineKey("Software\\Orvek").deleteKeyTree("");
}

void ControlPanelTest::nothingIsCreatedWhenKeysAreMissing()
{
    // With no keys at all the probe finds no type to show, which leaves only the About tab.
    Panel panel;
    QCOMPARE(panel.titles(), QStringList{"About"});
    QCOMPARE(control<QLabel>(panel.page("About"), "control1001")->text(), QStringLiteral("CAN Control Version 1.6.0"));
    panel.panel->accept();
    // machineKey itself creates the key it opens, so the checks look for subkeys rather than for
    // the key's own existence.
    QVERIFY(machineKey("Software\\Orvek").subKeyNames().value.empty());
    QVERIFY(machineKey("System\\CurrentControlSet\\Services").subKeyNames().value.empty());
}

void ControlPanelTest::gatewayPageListsInstancesAndShowsTheirValues()
{
    // Instances 5 and 6 are left out to make a gap. Instance 7 gets net 67, the one net enabled
    // below, so its Enabled box must come up checked.
    for (int i : {0, 1, 2, 3, 4, 7})
        gateways().setDword("Net" + std::to_string(i), std::uint32_t(60 + i));
    gateways().setString("PeerName7", "gateway-seven");
    gateways().setDword("PeerPort7", 22090);
    gateways().setDword("ConnTimeout7", 1234);
    enableNets({67});
    machineKey("System\\CurrentControlSet\\Services\\cisa1").setDword("Start", 2);
    // An empty Parameters key is enough for the driver page: without a Net value its instances
    // count as not configured, and their other values are not required.
    isaParameters();

    Panel panel;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(panel.titles(), (QStringList{"ISA 1", "Wirago", "About"}));
    const QWidget* page = panel.page("Wirago");
    auto* list = control<QListWidget>(page, "control1033");
    QVERIFY(list);
    QCOMPARE(listTexts(list), (QStringList{"01", "02", "03", "04", "05", "08"}));
    QCOMPARE(control<QLabel>(page, "control1025")->text(), QStringLiteral("Ethernet-CAN-Gateway"));
    // Row 5 is the entry "08", instance 7. Its CmdTimeout and ServerSendTimeout are not in the
    // registry, so the 2500 and 1000 expected below are defaults.
    list->setCurrentRow(5);
    QCOMPARE(control<QLineEdit>(page, "PeerName")->text(), QStringLiteral("gateway-seven"));
    QCOMPARE(control<QLineEdit>(page, "PeerPort")->text(), QStringLiteral("22090"));
    QCOMPARE(control<QLineEdit>(page, "ConnTimeout")->text(), QStringLiteral("1234"));
    QCOMPARE(control<QLineEdit>(page, "CmdTimeout")->text(), QStringLiteral("2500"));
    QCOMPARE(control<QLineEdit>(page, "control1009")->text(), QStringLiteral("1000"));
    QVERIFY(control<QLineEdit>(page, "control1009")->isReadOnly());
    QCOMPARE(control<QSpinBox>(page, "control1010")->value(), 67);
    QVERIFY(control<QCheckBox>(page, "control1005")->isChecked());
    // Selecting another instance refills every field, and none of that may count as an edit.
    QVERIFY(!panel.panel->applyButton()->isEnabled());

    const QWidget* isa = panel.page("ISA 1");
    QCOMPARE(control<QLabel>(isa, "control1025")->text(), QStringLiteral("Driver Version: Unknown"));
    QVERIFY(control<QRadioButton>(isa, "control1003")->isChecked());
    QVERIFY(control<QRadioButton>(isa, "instance1")->isChecked());
}

void ControlPanelTest::addDeleteAndDefaultsWriteAtOnce()
{
    for (int i : {0, 1, 2, 3, 4})
        gateways().setDword("Net" + std::to_string(i), std::uint32_t(60 + i));
    gateways().setDword("Net7", 255);
    gateways().setDword("PeerPort7", 22090);
    enableNets({60, 255});
    Panel panel;
    const QWidget* page = panel.page("Wirago");
    auto* list = control<QListWidget>(page, "control1033");

    // The first unused instance number is 5, shown as "06" and placed between "05" and "08". The
    // registry is checked right after the click, with neither Apply nor OK pressed.
    QTest::mouseClick(control<QPushButton>(page, "control1034"), Qt::LeftButton);
    QCOMPARE(listTexts(list), (QStringList{"01", "02", "03", "04", "05", "06", "08"}));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("06"));
    // 255 is enabled: 254 is the highest free net.
    QCOMPARE(gateways().queryDword("Net5").valueOr(0), 254u);
    QCOMPARE(control<QSpinBox>(page, "control1010")->value(), 254);

    {
        // The refusal's text is looked for in what is written to stderr, so the capture has to be
        // in place before the click. The inner scope ends it before the rest of the test.
        CaughtStderr caught;
        list->setCurrentRow(2);
        QTest::mouseClick(control<QPushButton>(page, "control1035"), Qt::LeftButton);
        QVERIFY(caught.text().find("The device instances 1 to 5 can not be deleted") != std::string::npos);
    }
    QCOMPARE(list->count(), 7);

    // Row 6 is "08", instance 7, now that "06" has been added. The port set to 1 must give way to
    // the default 22080 when Defaults is clicked.
    list->setCurrentRow(6);
    control<QLineEdit>(page, "PeerPort")->setText(QStringLiteral("1"));
    QTest::mouseClick(control<QPushButton>(page, "control1036"), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(page, "PeerPort")->text(), QStringLiteral("22080"));
    // Deleting takes instance 7's values out of the registry at once, as adding wrote them at
    // once.
    QTest::mouseClick(control<QPushButton>(page, "control1035"), Qt::LeftButton);
    QCOMPARE(listTexts(list), (QStringList{"01", "02", "03", "04", "05", "06"}));
    QVERIFY(!gateways().queryDword("Net7").ok());
    QVERIFY(!gateways().queryDword("PeerPort7").ok());

    // The highest instance taken, Add says there is no room.
    for (int i = 5; i < 100; ++i)
        gateways().setDword("Net" + std::to_string(i), 10);
    CaughtStderr caught;
    // The numbers up to 99 were taken in the registry behind the panel's back, while its row knows
    // only the first six. The refusal shows that Add goes by the registry's present state.
    QTest::mouseClick(control<QPushButton>(page, "control1034"), Qt::LeftButton);
    QVERIFY(caught.text().find("Max number of device instances reached") != std::string::npos);
}

void ControlPanelTest::okWithNothingChangedWritesBackWhatWasRead()
{
    // 120 characters, to show that a long peer name comes back whole and is not cut on the way
    // through the page.
    const std::string longName(120, 'n');
    gateways().setDword("Net0", 60);
    gateways().setString("PeerName0", longName);
    gateways().setDword("Net1", 61);
    enableNets({60, 200});

    Panel panel;
    panel.panel->accept();
    QCOMPARE(gateways().queryString("PeerName0").valueOr(""), longName);
    QCOMPARE(gateways().queryDword("Net1").valueOr(0), 61u);
    // Instance 1 had only a Net value. OK writes out the default port it was read with, while
    // instance 2, which was never configured, gets no values.
    QCOMPARE(gateways().queryDword("PeerPort1").valueOr(0), 22080u);
    QVERIFY(!gateways().queryDword("Net2").ok());
    // Net 200 was enabled but no instance uses it, so its bit is dropped. Net 60 stays as bit 4 of
    // byte 7, the value 0x10.
    std::vector<std::uint8_t> inUse(32, 0);
    inUse[60 / 8] = std::uint8_t(1u << (60 % 8));
    QCOMPARE(gatewayPlugin().queryBinary("LogNets").value, inUse);
}

void ControlPanelTest::driverPageRefusesAnIoPortWithoutIrq()
{
    machineKey("System\\CurrentControlSet\\Services\\cisa1").setDword("Start", 3);
    isaParameters();
    Panel panel;
    QWidget* page = panel.page("ISA 1");
    // Choosing an I/O port while the irq stays unset gives the combination the page warns about.
    // The change alone must enable Apply.
    control<QComboBox>(page, "ADDR")->setCurrentIndex(2);
    QVERIFY(panel.panel->applyButton()->isEnabled());
    CaughtStderr caught;
    // Leaving instance 1 stores its fields, and that is what brings up the message.
    QTest::mouseClick(control<QRadioButton>(page, "instance2"), Qt::LeftButton);
    QVERIFY(caught.text().find("You have to configure an I/O port AND an irq\r\nfor the CAN ISA 1 interface 1") !=
            std::string::npos);
    QVERIFY2(!isaParameters().queryDword("ADDR0").ok(), "stored, not yet written");
    control<QRadioButton>(page, "control1003")->setChecked(true);
    panel.panel->accept();
    // The warning did not discard the choice: entry 2 of the I/O port box is written as 0x1E0,
    // with irq 0.
    QCOMPARE(isaParameters().queryDword("ADDR0").valueOr(0), 0x1E0u);
    // The fallback of 9 differs from the expected 0, so a value that was never written cannot pass
    // for a written zero.
    QCOMPARE(isaParameters().queryDword("IRQ0").valueOr(9), 0u);
    // 0x100 holds net 0 in the low byte and 1 in the byte above it.
    QCOMPARE(isaParameters().queryDword("Net0").valueOr(9), 0x100u);
    QCOMPARE(machineKey("System\\CurrentControlSet\\Services\\cisa1").queryDword("Start").valueOr(0), 2u);
}

void ControlPanelTest::enabledGatewayIsServedAndDisabledOneRefused()
{
    gatewaysim::GatewaySim gateway;
    gateways().setDword("Net0", 50);
    // Starts with every net disabled, so the later open can succeed only because the page enabled
    // net 77.
    enableNets({});
    {
        Panel panel;
        const QWidget* page = panel.page("Wirago");
        control<QLineEdit>(page, "PeerName")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(page, "PeerPort")->setText(QString::number(gateway.port()));
        control<QSpinBox>(page, "control1010")->setValue(77);
        control<QCheckBox>(page, "control1005")->setChecked(true);
        panel.panel->accept();
    }
    // The panel is gone by now, so the open depends on what OK wrote. The connection count shows
    // that the simulated gateway was really reached.
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    QCOMPARE(canOpen(77, 0, 10, 10, 1000, 1000, &handle), VYLAN_SUCCESS);
    QVERIFY(gateway.connections() >= 1);
    QCOMPARE(canClose(handle), VYLAN_SUCCESS);

    {
        // A new panel reads the saved settings again. Clearing Enabled is the only edit, so the
        // refusal below comes from that alone.
        Panel panel;
        control<QCheckBox>(panel.page("Wirago"), "control1005")->setChecked(false);
        panel.panel->accept();
    }
    QVERIFY(canOpen(77, 0, 10, 10, 1000, 1000, &handle) != VYLAN_SUCCESS);
}

void ControlPanelTest::usbPortsAreThePresentPortsDevices()
{
    // init() does not clear the Enum tree, so this test does it itself before adding its devices.
    machineKey("System\\CurrentControlSet\\Enum").deleteKeyTree("");
    const std::pair<const char*, const char*> devices[] = {
        {"USB\\VID_1\\1", "USB 1 (COM4)"}, {"USB\\VID_1\\2", "USB 1 (COM12)"}, {"USB\\VID_2\\1", "Modem (COM5)"}};
    for (const auto& [instance, name] : devices) {
        const auto device = machineKey(std::string("System\\CurrentControlSet\\Enum\\") + instance);
        device.setString("Class", "Ports");
        device.setString("FriendlyName", name);
    }
    // All three devices have class "Ports", yet COM5 of the modem is not returned. The numbers are
    // taken from the friendly names, "(COM12)" giving 12.
    QCOMPARE(usbComPorts(), (std::vector<int>{4, 12}));

    machineKey("Software\\Orvek\\CanInterfaces\\Usblink").setDword("Net0", 9);
    machineKey("Software\\Orvek\\CanInterfaces\\Usblink").setDword("ComPort0", 12);
    // Called only to create the plug-in's key.
    machineKey("Software\\Orvek\\VYLAN\\Plugins\\Usblink");
    std::vector<setrix::InterfaceRow> rows = setrix::interfaceTable();
    setrix::probeInterfaceRows(rows);
    ControlPanel panel(rows, usbComPorts());
    const QWidget* page = panel.pages()->widget(0);
    QCOMPARE(panel.pages()->tabText(0), QStringLiteral("USB 1"));
    auto* ports = control<QComboBox>(page, "ComPort");
    // The three entries are "N/A", COM4 and COM12; the stored port 12 must be the selected one.
    QCOMPARE(ports->count(), 3);
    QCOMPARE(ports->itemText(0), QStringLiteral("N/A"));
    QCOMPARE(ports->currentText(), QStringLiteral("COM12"));
}

// Supplies main with the application object the widgets need. The .moc include that follows is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ControlPanelTest)
#include "control_panel_test.moc"
