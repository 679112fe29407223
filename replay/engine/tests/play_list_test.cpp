/*
 * Checks the steps between a loaded log and a run, and what the window shows during it. Frames are
 * selected by the enabled rows of the identifier table, their times are moved back or apart
 * according to the bitrate, and a conversion turns the times into delays for the software or
 * hardware schedule. The list items point to the frames of the log, so the log must outlive the
 * list. The display tests feed modes and events straight into the display state, without a running
 * thread.
 */
#include <gtest/gtest.h>

#include "replay/frame_timing.h"
#include "replay/play_display.h"
#include "replay/play_events.h"
#include "replay/play_list.h"
#include "vylan/vylan.h"

namespace replay {
namespace {

// A log of classic 8-byte frames at the given times (µs).
ReplayLog logAt(std::initializer_list<std::pair<std::uint32_t, std::int64_t>> frames)
{
    ReplayLog log;
    // The tests look at identifiers and times, so one set of data bytes serves every frame. The
    // length of 8 matters for the bus time calculated further down.
    const std::uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (const auto& [id, time] : frames) {
        ReplayFrame f;
        f.id = id;
        f.len = 8;
        f.dataLength = 8;
        f.timeUs = time;
        log.append(f, data);
    }
    return log;
}

std::vector<std::uint64_t> delays(const PlayList& list)
{
    std::vector<std::uint64_t> d;
    for (const PlayItem& i : list)
        d.push_back(i.delay);
    return d;
}

TEST(PlayList, SelectionFollowsTheEnabledRows)
{
    ReplayLog log = logAt({{1, 0}, {2, 10}, {kIdFlag29Bit | 3, 20}, {1, 30}});
    IdStatisticsMap map;
    for (const ReplayFrame& f : log.frames())
        countFrame(map, f);
    IdTable table;
    table.reset(map);
    PlaySelection all = enabledIds(table);
    EXPECT_TRUE(all.uses29Bit);
    EXPECT_FALSE(all.someDisabled);
    EXPECT_EQ(selectFrames(log, all).size(), 4u);
    // Row 0 is identifier 1, which occurs twice, so disabling it takes two of the four frames out.
    table.setRowEnabled(0, false);
    const PlaySelection some = enabledIds(table);
    EXPECT_TRUE(some.someDisabled);
    const PlayList list = selectFrames(log, some);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].frame->id, kIdFlag29Bit | 3u);
}

TEST(PlayList, SoftwareDelaysAreWholeMilliseconds)
{
    ReplayLog log = logAt({{1, 1000}, {2, 1400}, {3, 3000}, {4, 4600}});
    PlayList list = selectFrames(log, {{1, 2, 3, 4}, false, false});
    ASSERT_FALSE(convertForSoftwareSchedule(list));
    // The steps of 400, 1600 and 1600 µs are rounded to 0, 2000 and 2000. The time itself is
    // counted from the first frame and keeps its exact value, 4600 - 1000 = 3600.
    EXPECT_EQ(delays(list), (std::vector<std::uint64_t>{0, 0, 2000, 2000}));
    EXPECT_EQ(list[3].time, 3600u);

    ReplayLog back = logAt({{1, 1000}, {2, 500}});
    PlayList wrong = selectFrames(back, {{1, 2}, false, false});
    EXPECT_EQ(convertForSoftwareSchedule(wrong), QString("Found negative time between two frames"));
    // Selected again, because the conversion before works on the list in place.
    wrong = selectFrames(back, {{1, 2}, false, false});
    EXPECT_EQ(convertForHardwareSchedule(wrong, 10000000), QString("Found negative time between two frames."));

    ReplayLog hardware = logAt({{1, 100}, {2, 1700}});
    PlayList ticks = selectFrames(hardware, {{1, 2}, false, false});
    ASSERT_FALSE(convertForHardwareSchedule(ticks, 10000000));
    // At 10 MHz a tick is 100 ns, so the 1600 µs after the first frame are 16000 ticks. The delay
    // stays in microseconds.
    EXPECT_EQ(ticks[1].time, 16000u);
    EXPECT_EQ(ticks[1].delay, 1600u);
}

TEST(PlayList, BackCalculationAndOverlap)
{
    ReplayLog log = logAt({{0x123, 1000}, {0x123, 1100}, {0x123, 150}});
    PlayList list = selectFrames(log, {{0x123}, false, false});
    backCalculate(list, 500, 0);
    // At 500 kbit/s a bit takes 2 µs, so 224 µs are 112 bit times for this 8-byte frame. The
    // logged time marks the end of a frame; taking the bus time off gives its start.
    EXPECT_EQ(list[0].time, 1000u - 224);
    EXPECT_EQ(list[2].time, 0u);  // before the log's time base: held at 0
    list[2].time = 2000;
    correctOverlap(list, 500, 0);
    EXPECT_EQ(list[1].time, list[0].time + 224);  // starts when the first has left the bus
    // The first frame occupies the bus from 776 to 1000, so the second moves from 876 to 1000. The
    // third moves by the same 124 µs, to 2124, which keeps its distance to the second.
    EXPECT_EQ(list[2].time, 2000u + (list[1].time - (1100 - 224)));
}

TEST(PlayList, OutputRate)
{
    EXPECT_EQ(outputKbit(6, "125.0", 400, 1000), 125);
    // The numeric rate 400 and the calculation rate 1000 are passed as decoys: CAN FD must give 0.
    // The numeric rate counts for a numeric bitrate word, and the calculation rate where the word
    // tells no rate, as with BTR01 or DEFAULT.
    EXPECT_EQ(outputKbit(VYLAN_BAUD_FD, "FD 500-2000", 400, 1000), 0);
    EXPECT_EQ(outputKbit(0x20000000u + 83500, "Numeric", 83.5, 1000), 83.5);
    EXPECT_EQ(outputKbit(0x8000001Cu, "BTR01", 400, 250), 250);
    EXPECT_EQ(outputKbit(VYLAN_NO_BAUDRATE, "DEFAULT", 400, 250), 250);
}

TEST(PlayDisplay, ModesEventsAndBusLabel)
{
    PlayDisplay display;
    display.state().runByCommandLine = true;
    display.setPlayMode(kModeRunning);
    EXPECT_EQ(display.state().modeText, "RUNNING");
    EXPECT_EQ(display.state().startButtonText, "Stop  ");

    // The values are progress, frame number and wait in ms.
    const PlayEvent progress(5, 6, 12);
    EXPECT_TRUE(display.handleEvent(&progress, 2));
    EXPECT_EQ(display.state().frameText, "6");
    EXPECT_EQ(display.state().countdown, "12 ms");
    EXPECT_TRUE(display.state().repetitionsVisible);
    const CanErrorEvent error;
    display.handleEvent(&error, 0);
    EXPECT_TRUE(display.state().frameRed);

    display.updateBusLabel(1, 0, false);
    EXPECT_EQ(display.state().busText, "Bus: Warn");
    EXPECT_TRUE(display.state().busStyle.startsWith("color:rgb(255,150,0)"));
    display.updateBusLabel(2, 3, false);
    EXPECT_EQ(display.state().busText, "Bus: Passive\nError frames");
    EXPECT_TRUE(display.state().busStyle.startsWith("color:red"));
    display.updateBusLabel(0, 0, true);  // the last state stays after the run
    EXPECT_EQ(display.state().busText, "Bus: Passive\nError frames");

    const ModeEvent finished(kModeFinished);
    display.handleEvent(&finished, 0);
    EXPECT_EQ(display.state().modeText, "FINISHED");
    EXPECT_TRUE(display.state().closeRequested);  // "--run" ends with the run
    EXPECT_FALSE(display.state().busEnabled);

    PlayDisplay stopped;
    stopped.state().runByCommandLine = true;
    stopped.setPlayMode(kModeStopped);
    EXPECT_EQ(stopped.state().modeText, "STOPPED");
    // The command line asked for a run here too, but a stopped run leaves the window open.
    EXPECT_FALSE(stopped.state().closeRequested);
    stopped.setPlayMode(7);
    EXPECT_EQ(stopped.state().modeText, "?????");
}

TEST(PlayDisplay, ControlsPerMode)
{
    const ControlEnabling idle = controlEnablingOf(kModeStopped, true, false, true);
    EXPECT_EQ(idle, (ControlEnabling{false, true, true, true, true, true, true}));
    EXPECT_FALSE(controlEnablingOf(kModeFinished, true, false, false).hardwareSchedule);
    EXPECT_EQ(controlEnablingOf(kModeStopped, false, false, true), ControlEnabling{});  // no rows: nothing to set up
    // 9 is no known mode and is treated like a run in progress, so the settings stay locked.
    for (const int playing : {int(kModeRunning), int(kModePaused), 9}) {
        const ControlEnabling e = controlEnablingOf(playing, true, true, true);
        EXPECT_TRUE(e.pauseButton);
        EXPECT_TRUE(e.repeatButton);  // can still be switched off
        EXPECT_FALSE(e.netAndBitrate || e.repeatSettings || e.hardwareSchedule || e.enableColumn);
        EXPECT_FALSE(controlEnablingOf(playing, true, false, true).repeatButton);  // but not on
    }
}

}  // namespace
}  // namespace replay
