#pragma once

// Bit rates of the virtual board's controller (type 6, 80 MHz): bit-rate
// words, extended records and the bit timing and details they give. Pure
// functions; the net keeps the result (nucleus.h).

#include "phantbus/ntstatus.h"

#include "vylan/vylan.h"

#include <cstdint>

namespace phantbus {

constexpr uint32_t BAUD_TABLE_ENTRIES = 17;

// bit/s of a table index; 0 outside the table.
uint32_t baud_table_rate(uint32_t index);

// The four words a bit-rate setting hands to the board: nominal word,
// data-phase word (VYLAN_NO_BAUDRATE when none), flags and fourth word.
struct BitrateSetting {
    uint32_t nominal = VYLAN_NO_BAUDRATE;
    uint32_t data = VYLAN_NO_BAUDRATE;
    uint32_t flags = 0;
    uint32_t fourth = 0;

    bool operator==(const BitrateSetting&) const = default;
};

// Details of "no bit rate": invalid, no rate, the controller's clock and type.
BitrateDetails baud_no_details();

// The details a bit-rate word gives, and the controller register value that
// the board is given for it. STATUS_NOT_SUPPORTED for automatic detection,
// STATUS_INVALID_PARAMETER for a word that names no reachable rate.
NTSTATUS baud_word_details(uint32_t word, BitrateDetails& details, uint32_t& registerWord);

// The best bit timing for a rate: the smallest rate error, then the sample
// point nearest 88 %, preferring smaller prescalers among near ones.
NTSTATUS baud_timing_from_rate(uint32_t rate, BitrateDetails& details, uint32_t& registerWord);

// The details of a controller register value (bit 30 ignored).
BitrateDetails baud_register_details(uint32_t registerWord);

// The extended record that reports a bit-rate word.
BitrateSettingRecord baud_record_of_word(uint32_t word);

// The bit-rate word of a classic extended record (without VYLAN_BITRATE_FLAG_FD).
NTSTATUS baud_record_word(const BitrateSettingRecord& record, uint32_t& word);

// The setting and details of a CAN FD record. STATUS_NOT_IMPLEMENTED for
// automatic detection, STATUS_INVALID_PARAMETER for what the board cannot run.
NTSTATUS baud_fd_setting(const BitrateSettingRecord& record, BitrateSetting& setting, BitrateDetails& details);

// The word that the change event of a CAN FD record carries for its nominal rate.
uint32_t baud_fd_event_word(const BitrateSettingRecord& record, const BitrateSetting& setting);

}  // namespace phantbus
