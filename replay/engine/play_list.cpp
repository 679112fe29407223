/*
 * Builds the list of frames to send and turns their log times into a schedule. enabledIds reads
 * the wanted ids from the table and selectFrames picks the matching frames; backCalculate and
 * correctOverlap then adjust the times in microseconds. One of the two convert functions comes
 * last, because it makes the times relative to the first frame and fills in the delays. The items
 * point to frames inside the log, which must outlive the list and keep them in place.
 */
#include "replay/play_list.h"

#include <algorithm>
#include <unordered_set>

#include "replay/frame_timing.h"
#include "vylan/vylan.h"

namespace replay {

PlaySelection enabledIds(const IdTable& table)
{
    PlaySelection selection;
    for (int row = 0; row < table.rowCount(); ++row) {
        // Event rows are passed over before the enabled test, so a disabled one does not set
        // someDisabled.
        if (table.isEventRow(row))
            continue;
        if (!table.isRowEnabled(row)) {
            selection.someDisabled = true;
            continue;
        }
        selection.ids.push_back(table.rowId(row));
        if (table.rowId(row) & kIdFlag29Bit)
            selection.uses29Bit = true;
    }
    return selection;
}

PlayList selectFrames(ReplayLog& log, const PlaySelection& selection)
{
    const std::unordered_set<std::uint32_t> ids(selection.ids.begin(), selection.ids.end());
    PlayList list;
    // The ESI flag is masked out, so frames with and without it match the same table id. Negative
    // times become 0, as item times are unsigned.
    for (ReplayFrame& frame : log.frames())
        if (ids.count(frame.id & ~kIdFlagEsi))
            list.push_back({&frame, static_cast<std::uint64_t>(std::max<std::int64_t>(frame.timeUs, 0)), 0});
    return list;
}

void backCalculate(PlayList& list, double nominalKbit, double dataKbit)
{
    if (nominalKbit == 0)
        return;
    for (PlayItem& item : list) {
        // Moves the time from the end of the frame to its start: with a duration of 230 us, 1000
        // becomes 770 and 100 becomes 0.
        const long double start = item.time - frameDurationUs(*item.frame, nominalKbit, dataKbit);
        item.time = start <= 0 ? 0 : static_cast<std::uint64_t>(start);
    }
}

// Lets no frame start before the previous one has ended: with frames of 230 us at 1000 and 1100,
// the second moves to 1230. Without a nominal rate the durations are 0, and the times still come
// out in the rising order the convert functions demand.
void correctOverlap(PlayList& list, double nominalKbit, double dataKbit)
{
    long double shift = 0;
    long double end = 0;
    long double duration = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        PlayItem& item = list[i];
        long double time = item.time;
        if (i > 0) {
            time += shift;
            if (end > time) {
                shift = end - time;
                time = end;
            }
            item.time = static_cast<std::uint64_t>(time);
        }
        if (nominalKbit != 0)
            duration = frameDurationUs(*item.frame, nominalKbit, dataKbit);
        end = time + duration;
    }
}

std::optional<QString> convertForSoftwareSchedule(PlayList& list)
{
    if (list.empty())
        return std::nullopt;
    const auto t0 = static_cast<std::int64_t>(list.front().time);
    std::int64_t sum = 0;
    std::int64_t previous = 0;
    for (PlayItem& item : list) {
        const std::int64_t v = static_cast<std::int64_t>(item.time) - t0;
        if (v < previous)
            return QStringLiteral("Found negative time between two frames");
        // Rounds to whole milliseconds against the sum already given out, so rounding errors do
        // not add up: offsets of 0, 1400 and 2800 us give delays of 0, 1000 and 2000.
        const std::int64_t ms = (v + 500 - sum) / 1000;
        item.delay = static_cast<std::uint64_t>(ms * 1000);
        sum += ms * 1000;
        item.time = static_cast<std::uint64_t>(v);
        previous = v;
    }
    return std::nullopt;
}

std::optional<QString> convertForHardwareSchedule(PlayList& list, std::uint64_t ticksPerSecond)
{
    if (list.empty())
        return std::nullopt;
    const auto t0 = static_cast<std::int64_t>(list.front().time);
    std::int64_t previousTime = t0;
    std::uint64_t previousTicks = 0;
    for (PlayItem& item : list) {
        const auto time = static_cast<std::int64_t>(item.time);
        if (time < previousTime)
            return QStringLiteral("Found negative time between two frames.");
        // The product is formed in 128 bits so that it cannot overflow. With 10000000 ticks per
        // second, an offset of 2500 us gives 25000 ticks.
        const auto ticks =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(time - t0) * ticksPerSecond / 1000000);
        if (ticks < previousTicks)
            return QStringLiteral("Found negative time between two frames.");
        // The delay stays in microseconds, while the time becomes ticks.
        item.delay = static_cast<std::uint64_t>(time - previousTime);
        item.time = ticks;
        previousTime = time;
        previousTicks = ticks;
    }
    return std::nullopt;
}

double outputKbit(std::uint32_t bitrateWord, const QString& choiceName, double numericKbit, double calcNominalKbit)
{
    // A numeric word has only bit 29 of the top four bits: "DEFAULT"
    // (0x7FFFFFFF), bit timings (0xFFFFFFFF) and register values carry bit
    // 29 too but keep the back-calculation rate.
    if ((bitrateWord & 0xF0000000u) == VYLAN_BAUD_NUMERIC)
        return numericKbit;
    if (bitrateWord <= 0x7FFFFFFEu)
        return choiceName.toDouble();
    return calcNominalKbit;
}

}  // namespace replay
