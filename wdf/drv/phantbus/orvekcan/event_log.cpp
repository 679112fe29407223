// The driver's event-log messages and the fail reason of a board's start.

#include "event_log.h"
#include "orvekcan.h"

#include <cstdio>

namespace orvekcan {
namespace {

// Up to eight upper-case digits without a prefix, since the message texts bring their own 0x:
// 0x4200 gives "4200" and 0 gives "0".
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

// Placeholders start at %2: the first string handed to orvekcanWriteEventLog fills %2, the next
// %3, and so on.
const std::vector<std::pair<uint32_t, std::string>>& orvekcanMessageTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<uint32_t, std::string>> table = {
        {MSG_BOARD_INFO, "Board-Msg of Card %2: ID=%3  Drv-Version=0x%4  FW-Version=0x%5(allowed:0x%6-0x%7)  "
                         "HW-Version=0x%8(allowed:0x%9-0x%10) .\r\n"},
        {MSG_LINK_CREATED, "%2 successfully created for Card %3\r\n"},
        {MSG_CANNOT_CREATE_NET, "Cannot create Net-Device 0x%2 for Card %3.\r\n"},
        {MSG_INSUFFICIENT_RESOURCES, "Insufficient Resources for Card %2.\r\n"},
        {MSG_INTERFACE_FAILED, "Registering device interface failed for Card %2.\r\n"},
    };
    return table;
}

NTSTATUS orvekcanWriteFailReasonCode(const wdf::RegistryKey& deviceKey, uint32_t value)
{
    return deviceKey.assignULong("FailReasonCode", value);
}

NTSTATUS orvekcanWriteEventLog(const wdf::Device* device, uint32_t messageId, uint32_t uniqueValue,
                               const std::vector<std::string>& strings)
{
    return wdf::writeEventLog(device, messageId, uniqueValue, strings);
}

void orvekcanReportBoard(const wdf::Device& device, const CAN_CARD& card)
{
    // Nine strings fill %2 to %10 by position, so one added or moved shifts those after it. The
    // fixed "0" and "FFFF" are the allowed ranges.
    orvekcanWriteEventLog(&device, MSG_BOARD_INFO, 0,
                          {std::to_string(card.cardIndex), kBoardTypeName, hex(kDriverVersion), hex(0), "0", "FFFF",
                           hex(kHardwareVersion), "0", "FFFF"});
}

std::string netNumberText(uint32_t net)
{
    return hex(net);
}

}  // namespace orvekcan
