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

// Judges the bit-rate details a net gave to canIoctl 26, whose result the
// caller that owns the handle passes in. Returns the nominal rate in bit/s,
// or kNoBitrateDetails when the call failed or the details are not valid
// (then out->valid is -1). In LIN mode the details' status is taken as valid.
std::uint32_t GetBitrateDetails(VYLAN_RESULT readResult, BitrateDetails details, BitrateDetails* out,
                                bool linMode = false);

// "%.1f" of the nominal rate in kbit/s, with the data phase "%.1f-%.1f";
// empty when the details cannot be had (judged as GetBitrateDetails does).
std::string FormatNetBitrate(VYLAN_RESULT readResult, const BitrateDetails& details, bool dataPhase,
                             bool linMode = false);

}  // namespace processing
