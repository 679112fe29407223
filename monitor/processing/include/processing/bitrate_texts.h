#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vylan/vylan.h"

// Texts of the 32-bit bit-rate word (a table index, 0x80000000 plus a
// register value, 0x20000000 plus a rate, 0x7FFFFFFF none, low 24 bits
// 0xFFFFFE automatic, 0xFFFFFD CAN FD; bit 30 listen-only) and of a net's
// bit-rate details.
namespace processing {

struct IndexBitrateRow {
    std::int32_t index;
    const char* text;
    double kbit;
};
extern const std::array<IndexBitrateRow, 17> kIndexBitrateRows;

// The short form of bit-rate change events ("tab-ix:2,LISTEN", "NUM:10.0").
std::string FormatBitrateSetting(std::uint32_t word);

// The form of log headers, events, the status line and the title; kbit
// (when given) receives the rate in kbit/s, 0 when the word names none.
std::string FormatBitrateText(std::uint32_t word, bool shortForm, double* kbit = nullptr, bool linMode = false);

// The rate of a table-index word; false (and 0) when the index is not in the table.
bool GetIndexBitrateKbit(std::uint32_t word, double* kbit);

inline constexpr std::uint32_t kNoBitrateDetails = 0xFFFFFFFF;

// Asks the net (canIoctl 26) for its bit-rate details. Returns the nominal
// rate in bit/s, or kNoBitrateDetails when the call fails or the details
// are not valid (then out->valid is -1). In LIN mode the details' status is
// taken as valid.
std::uint32_t GetBitrateDetails(VYLAN_HANDLE handle, BitrateDetails* out, bool linMode = false);

// "%.1f" of the nominal rate in kbit/s, with the data phase "%.1f-%.1f";
// empty for no handle or when the details cannot be had.
std::string FormatHandleBitrate(VYLAN_HANDLE handle, bool dataPhase, bool linMode = false);

}  // namespace processing
