/*
 * Pins the texts made from raw adapter numbers, the order of the status line's problems and the
 * driver versions that keep Smart Suspend.
 */
#include <panelix/adapter_texts.h>

#include <gtest/gtest.h>

namespace {

using namespace panelix;

TEST(AdapterTexts, VersionsSerialsBusAndController)
{
    EXPECT_EQ(versionText(0x4A12), "4.A.12");
    EXPECT_EQ(versionText(0), "0.0.0");
    // Each nibble of the top byte counts from A, so 0x12 gives BC; the low 24 bits follow in
    // decimal, padded to six digits.
    EXPECT_EQ(serialText(0x12000000u | 4711), "BC004711");
    EXPECT_EQ(serialText(0xF1FFFFFFu), "PB16777215");
    EXPECT_EQ(serialText(0), "n/a");
    EXPECT_EQ(busTypeText(7), "Virtual");
    EXPECT_EQ(busTypeText(3), "USB");
    EXPECT_EQ(busTypeText(9), "Unknown");
    EXPECT_EQ(controllerText(13), "Bosch M_CAN");
    EXPECT_EQ(controllerText(17), "SAM E70");
    EXPECT_EQ(controllerText(18), "");
}

TEST(AdapterTexts, StatusLineTakesTheFirstProblem)
{
    EXPECT_EQ(statusLineText(0x0203, true, 4), "! Failed driver start (02.03) !");
    EXPECT_EQ(statusLineText(0, true, 4), "!! FW Update Required !!");
    EXPECT_EQ(statusLineText(0, false, 0x0004), "!! Hardware status: 4 !!");
    EXPECT_EQ(statusLineText(0, false, 0), "Device Info");
}

TEST(AdapterTexts, SmartSuspendFollowsTheDriverVersion)
{
    for (std::uint16_t version : {0x4002, 0x2608, 0xFFFF})
        EXPECT_TRUE(driverKeepsSmartSuspend(version)) << version;
    // The versions have a gap: 0x2608 passes, 0x3000 to 0x4001 do not, 0x4002 passes again. A
    // single lower bound would fail here.
    for (std::uint16_t version : {0x3FFF, 0x2607, 0x3000, 0x4001, 0})
        EXPECT_FALSE(driverKeepsSmartSuspend(version)) << version;
}

}  // namespace
