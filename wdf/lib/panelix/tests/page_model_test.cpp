/*
 * Tests loading a device's page record from the registry and writing its settings back. The
 * fixture lays out one device under its device, hardware and service parameter keys before each
 * test. The tests then load a record, set a driver version where writing depends on it, and
 * compare the stored values. The order matters: applyDriverVersion() has to come before
 * writeDeviceSettings(), as the version decides which values are written.
 */
#include <panelix/devices.h>
#include <panelix/page_model.h>
#include <registry/registry.h>

#include <gtest/gtest.h>

namespace {

using namespace panelix;

constexpr const char* kInstance = "PCI\\VEN_1234\\2";

reg::Key machineKey(const std::string& path)
{
    return reg::Key::create(reg::Root::Machine, path).value;
}

class PageSettings : public testing::Test {
protected:
    void SetUp() override
    {
        // Values in the registry outlast a test, so both trees are cleared first; otherwise a
        // check that a value is missing could meet one from an earlier test.
        machineKey("System\\CurrentControlSet\\Enum").deleteKeyTree("");
        parameters().deleteKeyTree("");
        const auto device = machineKey(deviceKeyPath(kInstance));
        device.setString("DeviceDesc", "Orvek PCIcan");
        device.setString("FriendlyName", "Orvek PCIcan (3)");
        device.setString("Service", "orvekpci");
        hardware().setDword("BusTypeID", 0);
        hardware().setDword("DevCapabilities", kCapSmartDisconnect | kCapThreadPriority | kCapTxInhibit |
                                                   kCapSmartSuspend | kCapTimestampLatch);
        hardware().setDword("SmartSuspend", 3);
        parameters().setDword("SystemThreadPrio", 24);
        parameters().setDword("TxInhibitTime", 7);
        // The value's number is one below the instance: "(3)" in the friendly name goes with NET2.
        // Of 0x1205 the low byte, 5, is the net.
        parameters().setDword("NET2", 0x1205);
    }
    reg::Key parameters() const { return machineKey(serviceParametersKeyPath("orvekpci")); }
    reg::Key hardware() const { return machineKey(hardwareKeyPath(kInstance)); }
};

TEST_F(PageSettings, ReadsTheDeviceAndItsServiceValues)
{
    const auto page = loadPageRecord(kInstance);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->deviceName, "Orvek PCIcan (3)");
    EXPECT_EQ(page->instanceNumber, 3);
    EXPECT_EQ(page->baseNet, 5);  // from NET2, low byte, while BaseNet is missing
    EXPECT_EQ(page->systemThreadPrio, 24u);
    EXPECT_EQ(page->txInhibitTime, 7u);
    EXPECT_EQ(page->smartSuspend, 3u);
    EXPECT_TRUE(page->running);
    // An unknown instance path gives an empty result, not a record with defaults.
    EXPECT_FALSE(loadPageRecord("PCI\\NONE\\0"));
}

TEST_F(PageSettings, ApplyWritesTheNetToBothKeysAndTheValuesThePageHolds)
{
    auto page = *loadPageRecord(kInstance);
    applyDriverVersion(page, 0x4002);
    page.traceMask = 0x80000021;
    writeDeviceSettings(page, 77, true, 1);
    EXPECT_EQ(parameters().queryDword("NET2").valueOr(0), 77u);
    EXPECT_EQ(parameters().queryDword("TraceMask").valueOr(0), 0x80000021u);
    EXPECT_EQ(parameters().queryDword("SystemThreadPrio").valueOr(0), 24u);
    EXPECT_EQ(parameters().queryDword("TxInhibitTime").valueOr(0), 7u);
    // SetUp() leaves kCapLowLatencyTimer out of the capabilities, and the value must not appear.
    EXPECT_FALSE(parameters().queryDword("LowLatencyTimer").ok());
    EXPECT_EQ(hardware().queryDword("BaseNet").valueOr(0), 77u);
    EXPECT_EQ(hardware().queryDword("SmartDisconnect").valueOr(0), 1u);
    EXPECT_EQ(hardware().queryDword("ModeTimestamp").valueOr(0), 1u);
    EXPECT_EQ(hardware().queryDword("SmartSuspend").valueOr(0), 3u);
}

TEST_F(PageSettings, OlderDriversKeepTheirTraceMaskOrSmartSuspend)
{
    auto page = *loadPageRecord(kInstance);
    applyDriverVersion(page, 0x2FFF);
    writeDeviceSettings(page, 9, false, 0);
    EXPECT_FALSE(parameters().queryDword("TraceMask").ok());
    EXPECT_EQ(hardware().queryDword("BaseNet").valueOr(0), 9u);

    // Loads the record afresh so that the second version does not build on the state the first one
    // left in it.
    page = *loadPageRecord(kInstance);
    applyDriverVersion(page, 0x3FFF);
    // Differs from the stored 3 on purpose: if this version wrote Smart Suspend, the 3 checked
    // below would have become 0.
    page.smartSuspend = 0;
    writeDeviceSettings(page, 9, false, 0);
    EXPECT_TRUE(parameters().queryDword("TraceMask").ok());
    EXPECT_EQ(hardware().queryDword("SmartSuspend").valueOr(0), 3u);
}

}  // namespace
