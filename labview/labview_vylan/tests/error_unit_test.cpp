// nativeVylanTvxConfigure end to end: the record it builds drives a unit of
// the simulated board, whose error events and refusals show its bytes.

#include "bridge_fixture.h"

#include "registry/registry.h"
#include "vylan/eiu.h"

#include <array>

namespace {

constexpr int32_t kSimulatedNet = 70;

class ErrorUnit : public BridgeTest {
protected:
    // Sets up the simulated board in the registry first and loads the bridge last, so the entries
    // are in place before the library can look for them.
    static void SetUpTestSuite()
    {
        const auto board = reg::Key::create(reg::Root::Machine,
                                            "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\0001\\Device Parameters");
        ASSERT_TRUE(board.ok());
        ASSERT_TRUE(board.value.setDword("BaseNet", uint32_t(kSimulatedNet)).ok());
        const auto instances = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Simulated");
        ASSERT_TRUE(instances.ok());
        instances.value.setDword("Net0", kSimulatedNet);
        std::array<uint8_t, 32> logNets{};
        // One bit per net, 32 bytes for 256 nets: net 70 is bit 6 of byte 8.
        logNets[kSimulatedNet / 8] |= uint8_t(1u << (kSimulatedNet % 8));
        const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylansim");
        ASSERT_TRUE(plugin.ok());
        plugin.value.setBinary("LogNets", logNets);
        BridgeTest::SetUpTestSuite();
    }

    // The caller closes the handle. Failures are recorded but don't stop the test, so the handle
    // may be unusable after one.
    VYLAN_HANDLE openRaw()
    {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        EXPECT_EQ(bridge().nativeVylanOpen(kSimulatedNet, 0, 100, 100, 1000, 5000, &handle), VYLAN_SUCCESS);
        EXPECT_EQ(bridge().nativeVylanSetBaudrate(handle, 2), VYLAN_SUCCESS);
        return handle;
    }

    // Varies only what the tests check and fixes the rest. The same pointer serves as all three
    // pattern arrays, so a null pattern makes all of them null.
    VYLAN_RESULT configure(VYLAN_HANDLE handle, uint32_t unit, uint8_t trigger, uint8_t ecc, uint32_t bits,
                           const uint8_t* pattern)
    {
        return bridge().nativeVylanTvxConfigure(handle, unit, trigger, 0, 0, 0, TVX_REPEAT_ONCE, 0, 0, 0,
                                                TVX_TIMESTAMP_NEVER, pattern, pattern, ecc, 0, pattern, bits, 0, 0, 0);
    }
};

TEST_F(ErrorUnit, TheConfiguredUnitInjectsWithItsEcc)
{
    const VYLAN_HANDLE listener = openRaw();
    // The listener must enable the error event before the unit fires; it is a separate handle from
    // the one that owns the unit.
    ASSERT_EQ(bridge().nativeVylanIdAdd(listener, VYLAN_EV_CAN_ERROR_EXT), VYLAN_SUCCESS);
    const VYLAN_HANDLE owner = openRaw();
    EIU_CONFIG created{};
    // The driver fills in the unit number, which each later call needs to address this unit.
    ASSERT_EQ(bridge().nativeVylanIoctl(owner, TVX_CREATE, &created), VYLAN_SUCCESS);
    const uint8_t pattern[20] = {0xFF};

    EXPECT_EQ(configure(owner, created.unit, 5, 0x0C, 8, pattern), VYLAN_INVALID_PARAMETER) << "trigger mode";
    // The 20 pattern bytes hold 160 bits, so 161 is the first count too large.
    EXPECT_EQ(configure(owner, created.unit, TVX_TRIGGER_TIMESTAMP, 0x0C, 161, pattern), VYLAN_INVALID_PARAMETER)
        << "pattern bits";
    EXPECT_EQ(configure(owner, created.unit, TVX_TRIGGER_TIMESTAMP, 0x0C, 8, nullptr), VYLAN_INVALID_PARAMETER);
    // After three refused attempts the same unit still accepts a valid configuration.
    ASSERT_EQ(configure(owner, created.unit, TVX_TRIGGER_TIMESTAMP, 0x0C, 8, pattern), VYLAN_SUCCESS);

    EIU_CONFIG unit{};
    unit.unit = created.unit;
    // The configured unit has to be started before it is triggered.
    ASSERT_EQ(bridge().nativeVylanIoctl(owner, TVX_START, &unit), VYLAN_SUCCESS);
    ASSERT_EQ(bridge().nativeVylanIoctl(owner, TVX_TRIGGER_NOW, &unit), VYLAN_SUCCESS);
    CMSG_T event{};
    int32_t count = 1;
    ASSERT_EQ(bridge().nativeVylanReadT(listener, &event, &count), VYLAN_SUCCESS);
    EXPECT_EQ(event.id, VYLAN_EV_CAN_ERROR_EXT);
    // The value passed to configure comes back in the event, which shows that the bridge put it in
    // the right place of the record.
    EXPECT_EQ(event.data[1], 0x0C) << "the configured ECC";
    EXPECT_EQ(bridge().nativeVylanClose(owner), VYLAN_SUCCESS);
    EXPECT_EQ(bridge().nativeVylanClose(listener), VYLAN_SUCCESS);
}

}  // namespace
