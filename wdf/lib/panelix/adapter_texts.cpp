/*
 * Turns the raw numbers of an adapter into the texts shown for it, and answers what a driver
 * version or feature bit means for the display. The functions keep no state and do not depend on
 * each other; the tables are fixed. A number beyond the end of a name table gets a fallback text
 * instead of an error.
 */
#include "panelix/adapter_texts.h"

#include <array>
#include <cstdio>

namespace panelix {

// The digits are hexadecimal and the last part is not padded: 0x1234 gives "1.2.34" and 0x1001
// gives "1.0.1".
std::string versionText(std::uint16_t version)
{
    char text[32];
    std::snprintf(text, sizeof text, "%X.%X.%X", unsigned(version >> 12), unsigned((version >> 8) & 0xF),
                  unsigned(version & 0xFF));
    return text;
}

// The top two groups of four bits become letters from A to P, and the low 24 bits a decimal
// number: 0x12000345 gives "BC000837".
std::string serialText(std::uint32_t serial)
{
    if (serial == 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%c%c%06lu", char('A' + (serial >> 28)), char('A' + ((serial >> 24) & 0xF)),
                  static_cast<unsigned long>(serial & 0xFFFFFF));
    return text;
}

std::string busTypeText(std::uint32_t busType)
{
    static constexpr std::array kNames = {"PCI", "ISA", "LPT", "USB", "PCIe", "PCI-104", "PMC", "Virtual", "XMC"};
    return busType < kNames.size() ? kNames[busType] : "Unknown";
}

std::string controllerText(std::uint8_t index)
{
    static constexpr std::array kNames = {"SJA1000",   "Intel C527", "MBxxxxx MCU",  "LPC2xxx MCU", "Freescale MCU",
                                          "Atmel ARM", "Nuvicore",   "STM32Fxx MCU", "Bosch CC770", "SPEAr320",
                                          "iMX MCU",   "TI AM335x",  "MCP2515",      "Bosch M_CAN", "CAST IP Core",
                                          "Reserved",  "Orvek LIN",  "SAM E70"};
    return index < kNames.size() ? kNames[index] : "";
}

// Only the most serious condition is shown: a failed start hides a firmware update, which hides
// the board status. A code of 0x0102 prints as 01.02.
std::string statusLineText(std::uint32_t failReasonCode, bool firmwareUpdate, std::uint16_t boardStatus)
{
    char text[64];
    if (failReasonCode != 0) {
        std::snprintf(text, sizeof text, "! Failed driver start (%02x.%02x) !", unsigned((failReasonCode >> 8) & 0xFF),
                      unsigned(failReasonCode & 0xFF));
        return text;
    }
    if (firmwareUpdate)
        return "!! FW Update Required !!";
    if (boardStatus != 0) {
        std::snprintf(text, sizeof text, "!! Hardware status: %d !!", int(boardStatus));
        return text;
    }
    return "Device Info";
}

// 9735 is 0x2607, so this holds from 0x2608 to 0x2FFF and again from 0x4002 upwards.
bool driverKeepsSmartSuspend(std::uint16_t driverVersion)
{
    return driverVersion > 9735 && !(driverVersion >= 0x3000 && driverVersion <= 0x4001);
}

const std::vector<CapabilityLabel>& capabilityLabels()
{
    // The order is not that of the bits (0x8 follows 0x2000), and the last entry covers two bits.
    static const std::vector<CapabilityLabel> labels = {
        {0x2, "EFF"},    {0x10, "RXOB"},  {0x20, "TS"},     {0x40, "LOM"},    {0x80, "SDIS"},   {0x100, "ECHO"},
        {0x200, "SIDF"}, {0x400, "SCHD"}, {0x800, "DIAG"},  {0x1000, "ERIN"}, {0x2000, "IRIG"}, {0x8, "TSTX"},
        {0x4000, "PXI"}, {0x8000, "FD"},  {0x10000, "STM"}, {0x20000, "TRS"}, {0x40000, "TXP"}, {0x180000, "DAR"},
    };
    return labels;
}

}  // namespace panelix
