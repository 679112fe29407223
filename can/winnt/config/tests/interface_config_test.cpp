/*
 * Checks how interface rows are read from the registry, shown, edited and written back, without
 * any window. A typical test prepares keys, takes a fresh row from the table, calls
 * readInterfaceConfig, changes the row through showInstance and storeInstance, and compares the
 * registry after writeInterfaceConfig. Storing changes the row in memory and the write puts it
 * into the registry, while adding and deleting instances act on the registry directly. Reading and
 * writing return 0 on success. Every test starts from cleared keys.
 */
#include <registry/registry.h>
#include <setrix/instance_view.h>
#include <setrix/interface_config.h>

#include <gtest/gtest.h>

namespace {

using namespace setrix;

// Positions in the table that interfaceTable() returns. Reordering the table means changing these
// too.
constexpr int kIsa = 0;
constexpr int kPci = 2;
constexpr int kPrinter = 9;
constexpr int kGatewayRow = 11;
constexpr int kUsb = 13;

// Creates the key when it is missing, so even a call whose result is ignored changes what the next
// read finds.
reg::Key machineKey(const std::string& path)
{
    return reg::Key::create(reg::Root::Machine, path).value;
}

class InterfaceConfig : public testing::Test {
protected:
    void SetUp() override
    {
        machineKey("System\\CurrentControlSet\\Services").deleteKeyTree("");
        machineKey("Software\\Orvek").deleteKeyTree("");
    }

    // Returns a fresh copy each time, so a test that changes the registry and reads again carries
    // nothing over from the earlier read.
    InterfaceRow table(int index) const { return interfaceTable().at(std::size_t(index)); }

    reg::Key gateways() const { return machineKey("Software\\Orvek\\CanInterfaces\\Ethernet"); }
    reg::Key gatewayPlugin() const { return machineKey("Software\\Orvek\\VYLAN\\Plugins\\Vylaneth"); }
    reg::Key isaService() const { return machineKey("System\\CurrentControlSet\\Services\\cisa1"); }
    reg::Key isaParameters() const { return machineKey("System\\CurrentControlSet\\Services\\cisa1\\Parameters"); }
};

TEST_F(InterfaceConfig, TableHasTheFourteenTypesInPageOrder)
{
    const auto rows = interfaceTable();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[kGatewayRow].title, "Wirago");
    EXPECT_EQ(rows[kGatewayRow].instances.size(), 100u);
    EXPECT_EQ(rows[kPrinter].ioBaseChoices.at(1), "0x378 (LPT1)");
    EXPECT_EQ(rows[kIsa].irqChoices.size(), 11u);
    EXPECT_EQ(instanceKeyPath(rows[kUsb]), "Software\\Orvek\\CanInterfaces\\Usblink");
    EXPECT_EQ(registrationKeyPath(rows[kGatewayRow]), "Software\\Orvek\\VYLAN\\Plugins\\Vylaneth");
}

TEST_F(InterfaceConfig, DriverRowsNeedStartAndEveryValueOfAConfiguredInstance)
{
    isaParameters().setDword("Net0", 0x0B0A);
    isaParameters().setDword("ADDR0", 0x1E0);
    isaParameters().setDword("IRQ0", 5);
    InterfaceRow row = table(kIsa);
    // Every value of instance 0 is there and only Start is missing, so the nonzero result can come
    // from nothing else.
    EXPECT_NE(readInterfaceConfig(row), 0) << "no Start";

    isaService().setDword("Start", 2);
    row = table(kIsa);
    ASSERT_EQ(readInterfaceConfig(row), 0);
    EXPECT_EQ(row.start, 2u);
    EXPECT_TRUE(row.instances[0].configured);
    EXPECT_EQ(row.instances[0].ioBase, 0x1E0u);
    EXPECT_FALSE(row.instances[1].configured);

    // A value of the wrong type is missing: the driver row has no page.
    isaParameters().setString("IRQ0", "5");
    row = table(kIsa);
    EXPECT_NE(readInterfaceConfig(row), 0);
    // A Net of the wrong type only means the instance is not configured.
    isaParameters().setDword("IRQ0", 5);
    isaParameters().setString("Net1", "7");
    row = table(kIsa);
    ASSERT_EQ(readInterfaceConfig(row), 0);
    EXPECT_FALSE(row.instances[1].configured);
}

TEST_F(InterfaceConfig, AnUnchangedInstanceKeepsValuesNoChoiceShows)
{
    isaService().setDword("Start", 2);
    isaParameters().setDword("Net0", 0x0B0A);
    // Neither 0x300 nor irq 6 is among the choices on offer, so the view shows entry 0 for the I/O
    // base.
    isaParameters().setDword("ADDR0", 0x300);
    isaParameters().setDword("IRQ0", 6);
    InterfaceRow row = table(kIsa);
    ASSERT_EQ(readInterfaceConfig(row), 0);
    EXPECT_EQ(showInstance(row, 0).ioBase, 0);
    // Storing the view just as it was shown must not turn entry 0 into a value of its own. The row
    // keeps 0x300 and 6, and the false result means there is no complaint about a missing irq.
    EXPECT_FALSE(storeInstance(row, 0, showInstance(row, 0)));
    ASSERT_EQ(writeInterfaceConfig(row), 0);
    EXPECT_EQ(isaParameters().queryDword("ADDR0").valueOr(0), 0x300u);
    EXPECT_EQ(isaParameters().queryDword("IRQ0").valueOr(0), 6u);
    // The low byte of Net is 0x0A and the byte above it 0x0B; both must survive, though the view
    // has a single net.
    EXPECT_EQ(isaParameters().queryDword("Net0").valueOr(0), 0x0B0Au);
}

TEST_F(InterfaceConfig, DriverRowsKeepTheSecondPortsNetInItsByte)
{
    isaService().setDword("Start", 3);
    // Creates an empty Parameters key: the row can be read, with no instance configured.
    isaParameters();
    InterfaceRow row = table(kIsa);
    ASSERT_EQ(readInterfaceConfig(row), 0);
    InstanceView view = showInstance(row, 1);
    view.net = 255;
    // The view holds positions in the choice lists, not register values. Entry 1 of the I/O bases
    // is written as 0x100 and entry 3 of the irqs as 5, while entry 0 means none.
    view.ioBase = 1;
    view.irq = 0;
    EXPECT_TRUE(storeInstance(row, 1, view)) << "an I/O base without an interrupt";
    view.irq = 3;
    EXPECT_FALSE(storeInstance(row, 1, view));
    ASSERT_EQ(writeInterfaceConfig(row), 0);
    // Net 255 fills the low byte and must not spill over: the byte above it is 0 in 0xFF.
    EXPECT_EQ(isaParameters().queryDword("Net1").valueOr(0), 0xFFu);
    EXPECT_EQ(isaParameters().queryDword("ADDR1").valueOr(0), 0x100u);
    EXPECT_EQ(isaParameters().queryDword("IRQ1").valueOr(0), 5u);
    EXPECT_FALSE(isaParameters().queryDword("Net0").ok()) << "an instance left alone stays unconfigured";
    EXPECT_EQ(isaService().queryDword("Start").valueOr(0), 3u);
    // Instances are numbered from 0 in the code and from 1 in messages, so instance 1 is
    // "interface 2" here.
    EXPECT_EQ(ioPortAndIrqMessage(row, 1),
              "You have to configure an I/O port AND an irq\r\nfor the CAN ISA 1 interface 2 in order to use it");
}

TEST_F(InterfaceConfig, MissingKeysGiveNoPageAndCreateNothing)
{
    auto rows = interfaceTable();
    probeInterfaceRows(rows);
    for (const auto& row : rows)
        EXPECT_FALSE(row.present) << row.title;
    // Writing and adding both fail when the keys are missing, instead of creating them. The empty
    // subkey lists below confirm it.
    EXPECT_NE(writeInterfaceConfig(rows[kGatewayRow]), 0);
    EXPECT_EQ(addDeviceInstance(rows[kGatewayRow]).outcome, AddOutcome::KeyMissing);
    EXPECT_TRUE(machineKey("Software\\Orvek").subKeyNames().value.empty());
    EXPECT_TRUE(machineKey("System\\CurrentControlSet\\Services").subKeyNames().value.empty());

    // Plug-and-play rows never have a page, even with their keys there.
    machineKey("System\\CurrentControlSet\\Services\\cpci1\\Parameters");
    machineKey("System\\CurrentControlSet\\Services\\cpci1").setDword("Start", 2);
    // The same rows are probed a second time, now with the PCI driver's keys and Start value in
    // place.
    probeInterfaceRows(rows);
    EXPECT_FALSE(rows[kPci].present);
}

TEST_F(InterfaceConfig, GatewayValuesTakeThePluginsDefaultsAndLongNamesStayWhole)
{
    const std::string longName(200, 'g');
    gateways().setDword("Net0", 60);
    gateways().setString("PeerName0", longName);
    gateways().setDword("Net1", 61);  // nothing else: the plug-in's defaults
    gateways().setDword("Net7", 67);
    gateways().setString("PeerName7", "gw7");
    gateways().setDword("PeerPort7", 22081);
    // Byte 7 covers nets 56 to 63, so 0x10 enables 60 and 0x04 enables 58. The 0x80 in byte 31 is
    // net 255. Net 67 would be in byte 8, which is clear, so instance 7 reads as disabled.
    const std::uint8_t nets[32] = {0, 0, 0, 0, 0, 0, 0, 0x10 | 0x04, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0,           0, 0, 0, 0, 0, 0, 0, 0x80};
    gatewayPlugin().setBinary("LogNets", nets);

    InterfaceRow row = table(kGatewayRow);
    ASSERT_EQ(readInterfaceConfig(row), 0);
    EXPECT_EQ(row.instances[0].peerName, longName);
    EXPECT_TRUE(row.instances[1].configured);
    EXPECT_EQ(row.instances[1].peerName, "");
    EXPECT_EQ(row.instances[1].peerPort, kDefaultPeerPort);
    EXPECT_EQ(row.instances[1].serverSendTimeout, kDefaultServerSendTimeout);
    EXPECT_EQ(row.instances[7].peerPort, 22081u);
    // Only the enabled nets in use stay: 60, not 58 nor 255, which no instance uses.
    EXPECT_TRUE(netEnabled(row.logNets, 60));
    EXPECT_FALSE(netEnabled(row.logNets, 58));
    EXPECT_FALSE(netEnabled(row.logNets, 255));
    EXPECT_TRUE(showInstance(row, 0).enabled);
    EXPECT_FALSE(showInstance(row, 7).enabled);

    // OK with nothing changed writes back what was read, the long name too.
    for (int i = 0; i < 100; ++i)
        storeInstance(row, i, showInstance(row, i));
    ASSERT_EQ(writeInterfaceConfig(row), 0);
    EXPECT_EQ(gateways().queryString("PeerName0").valueOr(""), longName);
    EXPECT_EQ(gateways().queryDword("Net7").valueOr(0), 67u);
    EXPECT_FALSE(gateways().queryDword("Net2").ok());
    EXPECT_EQ(gateways().queryDword("PeerPort1").valueOr(0), kDefaultPeerPort);
    std::vector<std::uint8_t> kept(32, 0);
    // Only net 60 is left, bit 4 of byte 7.
    kept[7] = 0x10;
    EXPECT_EQ(gatewayPlugin().queryBinary("LogNets").value, kept);
}

TEST_F(InterfaceConfig, LogNetsOfAnotherSizeReadsAllClearAndIsWrittenAsThirtyTwoBytes)
{
    gateways().setDword("Net0", 8);
    // One byte short, with every bit set. Net 8 is in use by instance 0, so it reads as disabled
    // because of the size and not because it is unused.
    gatewayPlugin().setBinary("LogNets", std::vector<std::uint8_t>(31, 0xFF));
    InterfaceRow row = table(kGatewayRow);
    ASSERT_EQ(readInterfaceConfig(row), 0);
    EXPECT_FALSE(netEnabled(row.logNets, 8));
    ASSERT_EQ(writeInterfaceConfig(row), 0);
    EXPECT_EQ(gatewayPlugin().queryBinary("LogNets").value, std::vector<std::uint8_t>(32, 0));
}

TEST_F(InterfaceConfig, AddTakesTheFirstFreeNumberAndTheHighestFreeNet)
{
    // Instances 0 to 4 get nets 250 to 254. Together with instance 7 this leaves 5 as the first
    // free number.
    for (int i : {0, 1, 2, 3, 4})
        gateways().setDword("Net" + std::to_string(i), std::uint32_t(250 + i));
    gateways().setDword("Net7", 255);
    std::vector<std::uint8_t> nets(32, 0);
    nets[31] = 0xC0;  // 254 and 255 enabled, and in use
    gatewayPlugin().setBinary("LogNets", nets);
    InterfaceRow row = table(kGatewayRow);
    ASSERT_EQ(readInterfaceConfig(row), 0);

    const auto added = addDeviceInstance(row);
    ASSERT_EQ(added.outcome, AddOutcome::Added);
    EXPECT_EQ(added.instance, 5);
    EXPECT_EQ(instanceListText(added.instance), "06");
    // Free means not enabled. 255 and 254 are enabled, so 253 is taken, although instance 3 is
    // already set to it.
    EXPECT_EQ(gateways().queryDword("Net5").valueOr(0), 253u);
    EXPECT_EQ(gateways().queryDword("ConnTimeout5").valueOr(0), kDefaultTimeout);
    EXPECT_EQ(gateways().queryDword("ServerSendTimeout5").valueOr(0), kDefaultServerSendTimeout);
    // The first addition made 5 taken in both the row and the registry, so the next free number is
    // 6.
    EXPECT_EQ(addDeviceInstance(row).instance, 6);

    // The first five instances are fixed. Deleting one is refused and must leave its values in
    // place, while instance 7 can go.
    EXPECT_FALSE(deleteDeviceInstance(row, 2));
    EXPECT_TRUE(gateways().queryDword("Net2").ok());
    EXPECT_TRUE(deleteDeviceInstance(row, 7));
    EXPECT_FALSE(gateways().queryDword("Net7").ok());
    EXPECT_FALSE(gateways().queryString("PeerName7").ok());

    InterfaceRow usb = table(kUsb);
    // Both keys are created first, so that the refusal below is for want of a free number and not
    // KeyMissing.
    machineKey(instanceKeyPath(usb));
    machineKey(registrationKeyPath(usb));
    ASSERT_EQ(readInterfaceConfig(usb), 0);
    EXPECT_EQ(addDeviceInstance(usb).outcome, AddOutcome::NoFreeNumber);
}

TEST_F(InterfaceConfig, DefaultsResetTimingAndPort)
{
    // Each field starts with a value of its own that is no default, so a field that was skipped or
    // mixed up would show. The peer name is not part of the reset.
    Instance instance;
    instance.connTimeout = 1;
    instance.cmdTimeout = 2;
    instance.keepAliveTime = 3;
    instance.serverSendTimeout = 4;
    instance.peerPort = 5;
    instance.peerName = "kept";
    setInstanceDefaults(instance);
    EXPECT_EQ(instance.connTimeout, kDefaultTimeout);
    EXPECT_EQ(instance.cmdTimeout, kDefaultTimeout);
    EXPECT_EQ(instance.keepAliveTime, kDefaultTimeout);
    EXPECT_EQ(instance.serverSendTimeout, kDefaultServerSendTimeout);
    EXPECT_EQ(instance.peerPort, kDefaultPeerPort);
    EXPECT_EQ(instance.peerName, "kept");
}

TEST_F(InterfaceConfig, ComPortsShowAndStoreByNumber)
{
    InterfaceRow usb = table(kUsb);
    // The ports passed in follow the "N/A" entry. The Bluetooth row, given no ports, still offers
    // 12 choices, so its list does not depend on them.
    EXPECT_EQ(comPortChoices(usb, {4, 9}), (std::vector<std::string>{"N/A", "COM4", "COM9"}));
    InterfaceRow bluetooth = table(10);
    EXPECT_EQ(comPortChoices(bluetooth, {}).size(), 12u);
    EXPECT_EQ(showInstance(usb, 0).comPort, "N/A");
    InstanceView view = showInstance(usb, 0);
    view.comPort = "COM9";
    view.smartDisconnect = true;
    view.net = 20;
    view.enabled = true;
    // Works on the row alone, as no registry key has been set up. The text "COM9" is stored as the
    // number 9.
    storeInstance(usb, 0, view);
    EXPECT_EQ(usb.instances[0].comPort, 9u);
    EXPECT_EQ(usb.instances[0].configFlags, kConfigSmartDisconnect);
    EXPECT_TRUE(netEnabled(usb.logNets, 20));
    // Changing the net of an enabled instance has to move its bit: 21 is set and 20 cleared, or
    // the old net would stay enabled with no instance using it.
    view.net = 21;
    storeInstance(usb, 0, view);
    EXPECT_FALSE(netEnabled(usb.logNets, 20));
    EXPECT_TRUE(netEnabled(usb.logNets, 21));
}

}  // namespace
