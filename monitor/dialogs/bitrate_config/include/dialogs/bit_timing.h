#pragma once

#include "processing/bitrate_table.h"

#include <array>
#include <cstdint>
#include <string>

// The bit-rate configurator's rules without a window: the rate a bit
// timing gives, the warnings about an entry's values, and the texts of the
// net and of an entry's scope.
namespace bitrateconfig {

// The net the configurator works on, as the main window probed it.
struct NetRecord {
    std::string interfaceName;
    std::uint32_t featureFlags = 0;  // 0x8000: CAN FD
    std::uint32_t controllerClock = 0;  // Hz
    std::uint32_t controllerType = 0;
};

bool IsCanFdNet(const NetRecord& net);
processing::BitrateInterface InterfaceOf(const NetRecord& net);

// The table indexes of the index combos, in item order; CAN FD entries offer
// only the first kFdNominalItems of the nominal ones.
inline constexpr std::array<int, 17> kNominalIndexItems = {0, 14, 2, 4, 6, 7, 9, 11, 13, 15, 1, 3, 5, 16, 8, 10, 12};
inline constexpr int kFdNominalItems = 5;
inline constexpr std::array<int, 10> kDataIndexItems = {21, 20, 19, 18, 17, 0, 14, 2, 4, 6};
// "2: 500 kB/s": the index, a colon and the rate.
std::string IndexItemText(int index);

// The number at the start of a field's text as a decimal; 0 when there is none.
std::uint32_t DecimalOfText(const std::string& text);
std::uint32_t HexOfText(const std::string& text);

// What a phase's bit timing gives: the rate text and its tip (time quantum,
// quanta, sample point). Empty when a field is empty.
struct BitTimingTexts {
    std::string text;
    std::string toolTip;
};
BitTimingTexts CalcBitTiming(const std::string& brp, const std::string& tseg1, const std::string& tseg2,
                             std::uint32_t clock, bool canFd);

// The one warning about an entry's values ("" when there is none).
std::string CheckEntry(const processing::BitrateEntry* entry);

// " Net 42: VIRTUAL CAN, controller: MCAN  80.0 MHz, CAN FD enabled".
std::string FormatNetText(std::int32_t net, const NetRecord& record);
// Where an entry can be used: "all controllers, all frequencies", ...
std::string FormatEntryScope(const processing::BitrateEntry& entry);

}  // namespace bitrateconfig
