#pragma once

// The driver's event-log messages and the fail reason of a board's start.

#include "phantbus/ntstatus.h"
#include "wdfhost/framework.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvekcan {

struct CAN_CARD;

// Message ids of the driver's message table.
constexpr uint32_t MSG_BOARD_INFO = 0x40070005;
constexpr uint32_t MSG_LINK_CREATED = 0x40070013;
constexpr uint32_t MSG_CANNOT_CREATE_NET = 0xC0070006;
constexpr uint32_t MSG_INSUFFICIENT_RESOURCES = 0xC0070007;
constexpr uint32_t MSG_INTERFACE_FAILED = 0xC0070015;

// Unique values of the entries.
constexpr uint32_t UNIQUE_NAME_ASSIGN = 1;
constexpr uint32_t UNIQUE_LINK_CREATED = 5;
constexpr uint32_t UNIQUE_QUEUE = 8;
constexpr uint32_t UNIQUE_DEVICE_CREATE = 0x100;  // plus the net number
constexpr uint32_t UNIQUE_LINK_CREATE = 0x200;  // plus the net number

// FailReasonCode values: high byte the place, low byte the detail.
constexpr uint32_t FAIL_NET_DEVICE = 0x0600;  // plus the net number (low 8 bits)
constexpr uint32_t FAIL_NAME_ASSIGN = 0x0701;
constexpr uint32_t FAIL_QUEUE = 0x0708;
constexpr uint32_t FAIL_INTERFACE = 0x1500;

const std::vector<std::pair<uint32_t, std::string>>& orvekcanMessageTable();

phantbus::NTSTATUS orvekcanWriteFailReasonCode(const wdf::RegistryKey& deviceKey, uint32_t value);
phantbus::NTSTATUS orvekcanWriteEventLog(const wdf::Device* device, uint32_t messageId, uint32_t uniqueValue,
                                         const std::vector<std::string>& strings);
// The board message with the card's versions.
void orvekcanReportBoard(const wdf::Device& device, const CAN_CARD& card);

// A net number as the messages show it: hexadecimal.
std::string netNumberText(uint32_t net);

}  // namespace orvekcan
