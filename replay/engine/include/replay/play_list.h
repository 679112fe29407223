#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "replay/id_table.h"
#include "replay/replay_log.h"

// The play list of a run: the frames of the enabled identifiers with exact
// start times, then whole-millisecond delays (software schedule) or
// interface time stamps (hardware schedule).
namespace replay {

struct PlayItem {
    ReplayFrame* frame = nullptr;
    // Software schedule: µs after the first item; hardware schedule:
    // interface ticks after the first item. Before conversion: µs in the
    // log's time base.
    std::uint64_t time = 0;
    // µs since the previous item (0 for the first); whole milliseconds for
    // the software schedule.
    std::uint64_t delay = 0;
};
using PlayList = std::vector<PlayItem>;

// Net feature bits the preparation checks.
inline constexpr std::uint32_t kNetFeature29Bit = 0x2;
inline constexpr std::uint32_t kNetFeatureHwSchedule = 0x400;
inline constexpr std::uint32_t kNetFeatureCanFd = 0x8000;

struct PlaySelection {
    std::vector<std::uint32_t> ids;  // identifier words of the enabled rows, events left out
    bool uses29Bit = false;
    bool someDisabled = false;
};
PlaySelection enabledIds(const IdTable& table);

// The frames of the selection in frame-list order, with their times.
PlayList selectFrames(ReplayLog& log, const PlaySelection& selection);

// Moves every item to its start of frame (the log stamps frame ends); times
// before the log's time base stay at 0.
void backCalculate(PlayList& list, double nominalKbit, double dataKbit);

// Moves a frame that would start before the previous one has left the bus
// to the end of that frame.
void correctOverlap(PlayList& list, double nominalKbit, double dataKbit);

// The conversions for the sender; a message when times go back.
std::optional<QString> convertForSoftwareSchedule(PlayList& list);
std::optional<QString> convertForHardwareSchedule(PlayList& list, std::uint64_t ticksPerSecond);

// The kbit/s the output frames are timed with: the rate of the selected
// table-index or CAN FD entry (its name as a number, 0 when it is none), the
// typed numeric rate, else the back-calculation rate.
double outputKbit(std::uint32_t bitrateWord, const QString& choiceName, double numericKbit, double calcNominalKbit);

}  // namespace replay
