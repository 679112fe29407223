/*
 * Runs the built devmgr program as a child process and checks its exit code, its output and what
 * it left in the registry. The naming tests write boards into the registry themselves, call the
 * provider library's CreateCanDeviceName through --run and read back friendly names and service
 * values. The list test has the program install its boards. Test and child share the registry, so
 * each test first empties the device tree, or numbers from an earlier one would carry over.
 */
#include <panelix/devices.h>
#include <registry/registry.h>
#include <testsupport/child_process.h>
#include <testsupport/test_folders.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orvek::test::binPath;
using orvek::test::runProgram;

constexpr const char* kBoardDescription = "Orvek PCIcan";

struct BoardSetup {
    std::string instance;
    std::string friendlyName;  // empty: none
    std::uint32_t busType;
    std::string location;
};

// Also used for reading: a key that does not exist yet is created, so a query on it just finds no
// value.
reg::Key machineKey(const std::string& path)
{
    return reg::Key::create(reg::Root::Machine, path).value;
}

// The bus type goes to the board's hardware key, the other values to its device key.
void addDevice(const BoardSetup& board)
{
    const auto key = machineKey(panelix::deviceKeyPath(board.instance));
    key.setString("DeviceDesc", kBoardDescription);
    if (!board.friendlyName.empty())
        key.setString("FriendlyName", board.friendlyName);
    key.setString("Class", "CAN");
    key.setString("Service", "orvekpci");
    key.setString("LocationInformation", board.location);
    machineKey(panelix::hardwareKeyPath(board.instance)).setDword("BusTypeID", board.busType);
}

std::string friendlyNameOf(const std::string& instance)
{
    return machineKey(panelix::deviceKeyPath(instance)).queryString("FriendlyName").valueOr("");
}

// The arguments carry their own quotes because devmgr joins them with plain spaces: the entry sees
// "orvek pcican" "Orvek PCIcan (%d)" and can still tell two arguments with spaces apart.
orvek::test::RunResult runNaming(const std::vector<std::string>& commandLine)
{
    std::vector<std::string> args = {"--run", binPath("libpanelix.so").string(), "CreateCanDeviceName"};
    args.insert(args.end(), commandLine.begin(), commandLine.end());
    return runProgram(binPath("devmgr").string(), args);
}

// Starts each test with two PCI boards that already bear the numbers 1 and 2, so the next board
// named is expected to get 3. The service's parameters are emptied too, which lets tests check
// that no value was written.
class DeviceNaming : public testing::Test {
protected:
    void SetUp() override
    {
        machineKey("System\\CurrentControlSet\\Enum").deleteKeyTree("");
        machineKey(panelix::serviceParametersKeyPath("orvekpci")).deleteKeyTree("");
        addDevice({"PCI\\VEN_1234\\0", "Orvek PCIcan (1)", 0, "PCI bus 2, device 3, function 0"});
        addDevice({"PCI\\VEN_1234\\1", "Orvek PCIcan (2)", 0, "PCI bus 2, device 4, function 0"});
    }
    reg::Key parameters() const { return machineKey(panelix::serviceParametersKeyPath("orvekpci")); }
};

// The new board's friendly name is still the bare description, which counts as not yet named. The
// description is passed in lower case to show that its case does not matter.
TEST_F(DeviceNaming, ThirdPciBoardGetsNumberThreeAndItsServiceValue)
{
    addDevice({"PCI\\VEN_1234\\2", kBoardDescription, 0, "PCI bus 4, device 10, function 0"});
    const auto run = runNaming({"\"orvek pcican\"", "\"Orvek PCIcan (%d)\""});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(friendlyNameOf("PCI\\VEN_1234\\2"), "Orvek PCIcan (3)");
    // The value's name holds bus and device as two hex digits each: bus 4, device 10 gives
    // BUS04DEV0A. Its value 2 is one less than the number 3 in the name; the fallback 99 makes a
    // missing value fail.
    EXPECT_EQ(parameters().queryDword("BUS04DEV0A").valueOr(99), 2u);
    EXPECT_EQ(friendlyNameOf("PCI\\VEN_1234\\0"), "Orvek PCIcan (1)");
}

// This board has no friendly name at all, and its number follows on from the PCI boards: numbering
// runs across bus types.
TEST_F(DeviceNaming, UsbBoardGetsItsNameButNoServiceValue)
{
    addDevice({"USB\\VID_1234\\7", "", 3, "Port_#0001.Hub_#0002"});
    const auto run = runNaming({"\"Orvek PCIcan\"", "\"Orvek PCIcan (%d)\""});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(friendlyNameOf("USB\\VID_1234\\7"), "Orvek PCIcan (3)");
    EXPECT_TRUE(parameters().valueNames().value.empty());
}

// The command lines have, in turn, too few arguments, too many, a conversion other than %d, two
// conversions and none. The exit code stays 0 because devmgr cannot see the entry's result, so the
// refusal must show in the error text and the untouched registry.
TEST_F(DeviceNaming, WrongArgumentsOrFormatChangeNothing)
{
    addDevice({"PCI\\VEN_1234\\2", kBoardDescription, 0, "PCI bus 4, device 10, function 0"});
    const std::vector<std::vector<std::string>> commandLines = {
        {"\"Orvek PCIcan\""},
        {"\"Orvek PCIcan\"", "\"Orvek PCIcan (%d)\"", "extra"},
        {"\"Orvek PCIcan\"", "\"Orvek PCIcan (%s)\""},
        {"\"Orvek PCIcan\"", "\"Orvek PCIcan (%d/%d)\""},
        {"\"Orvek PCIcan\"", "\"Orvek PCIcan\""},
    };
    for (const auto& commandLine : commandLines) {
        const auto run = runNaming(commandLine);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.err.find("MakeName - invalid arguments"), std::string::npos) << commandLine.back();
        EXPECT_EQ(friendlyNameOf("PCI\\VEN_1234\\2"), kBoardDescription);
        EXPECT_TRUE(parameters().valueNames().value.empty());
    }
}

// The format follows printf: %% yields one percent sign and %02d pads the number 3 to 03.
TEST_F(DeviceNaming, PercentSignsAndPaddingAreKept)
{
    addDevice({"PCI\\VEN_1234\\2", kBoardDescription, 3, ""});
    const auto run = runNaming({"\"Orvek PCIcan\"", "\"Orvek PCIcan 100%% #%02d\""});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(friendlyNameOf("PCI\\VEN_1234\\2"), "Orvek PCIcan 100% #03");
}

// Brings three boards into three states, to be listed as problem 0 for the untouched one, 22 for
// the disabled one and 10 for the one with a failure code.
TEST(DeviceList, ShowsNamesAndProblemCodesOfInstalledBoards)
{
    machineKey("System\\CurrentControlSet\\Enum").deleteKeyTree("");
    ASSERT_EQ(runProgram(binPath("devmgr").string(), {"--install"}).exitCode, 0);
    ASSERT_EQ(runProgram(binPath("devmgr").string(), {"--install"}).exitCode, 0);
    ASSERT_EQ(runProgram(binPath("devmgr").string(), {"--install"}).exitCode, 0);
    ASSERT_EQ(runProgram(binPath("devmgr").string(), {"--disable", "ROOT\\PHANTBUS\\0001"}).exitCode, 0);
    // Written straight to the registry, so a failed start can be listed without a driver host.
    machineKey(panelix::hardwareKeyPath("ROOT\\PHANTBUS\\0002")).setDword("FailReasonCode", 0x0203);

    const auto run = runProgram(binPath("devmgr").string(), {"--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string name = panelix::kVirtualBoardDescription;
    EXPECT_EQ(run.out, "ROOT\\PHANTBUS\\0000\t" + name +
                           " (1)\t0\n"
                           "ROOT\\PHANTBUS\\0001\t" +
                           name +
                           " (2)\t22\n"
                           "ROOT\\PHANTBUS\\0002\t" +
                           name + " (3)\t10\n");
    const auto board = panelix::findDevice("ROOT\\PHANTBUS\\0000");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->deviceClass, "CAN");
    EXPECT_EQ(board->service, "phantbus");
    EXPECT_EQ(machineKey(panelix::hardwareKeyPath("ROOT\\PHANTBUS\\0000")).queryDword("BusTypeID").valueOr(0), 7u);

    // Enabling must bring the code back from 22 to 0. The last check wants a path without a device
    // to be refused.
    ASSERT_EQ(runProgram(binPath("devmgr").string(), {"--enable", "ROOT\\PHANTBUS\\0001"}).exitCode, 0);
    EXPECT_EQ(panelix::findDevice("ROOT\\PHANTBUS\\0001")->problem, 0u);
    EXPECT_NE(runProgram(binPath("devmgr").string(), {"--disable", "ROOT\\NONE\\0000"}).exitCode, 0);
}

}  // namespace
