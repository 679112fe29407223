/*
 * Sends a selection of captured frames again, one after the other, and tallies the results. The
 * transmitter's mode selects one of three paths: LIN headers, FD messages or classic messages.
 * Frames that do not suit the path are passed over and count neither as sent nor as failed. A
 * failed send does not stop the rest.
 */
#include "shell/send_selected_ids.h"

#include <algorithm>
#include <cstring>

namespace sendbar {

namespace {

constexpr std::uint8_t kLengthBits = 0x1F;  // DLC and remote request
constexpr std::uint8_t kFdLength = 0x80;
constexpr std::uint8_t kNoBitrateSwitch = 0x10;
constexpr std::uint8_t kLinHeaderOnly = 0x10;

void count(SelectedIdsResult& result, VYLAN_RESULT code)
{
    if (code == VYLAN_SUCCESS) {
        ++result.sent;
        return;
    }
    // Only the first error code is kept; later failures just raise the count.
    if (result.failed++ == 0)
        result.firstError = code;
}

}  // namespace

SelectedIdsResult SendSelectedIds(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times,
                                  const SelectedIdsTransmitter& transmitter)
{
    SelectedIdsResult result;
    // Frames and times belong together by index, so a surplus in the longer list is ignored.
    const std::size_t n = std::min(frames.size(), times.size());
    for (std::size_t i = 0; i < n; ++i) {
        const CapturedFrame& frame = frames[i];
        if (frame.id & kIdFlagEvent)
            continue;
        const std::uint8_t length = frame.len & kLengthBits;
        std::int32_t one = 1;
        if (transmitter.linMode) {
            // In LIN mode only header requests go out, that is a length byte of exactly 0x10;
            // frames with data are passed over.
            if (length != kLinHeaderOnly || !transmitter.canSend)
                continue;
            CMSG msg{};
            msg.id = std::int32_t(frame.id);
            msg.len = length;
            count(result, transmitter.canSend(transmitter.txHandle, &msg, &one));
            if (transmitter.linPause)
                transmitter.linPause();
        } else if (transmitter.fdMode) {
            if (!transmitter.canWriteX)
                continue;
            CMSG_X msg{};
            msg.id = std::int32_t(frame.id);
            msg.len = length;
            // An FD frame with length code 9 sent without bitrate switch ends up as 0x99: 9, 0x80
            // and 0x10 combined.
            if (IsFdFrame(times[i]))
                msg.len |= kFdLength;
            if (times[i].flags & kTimeFdNoBitrateSwitch)
                msg.len |= kNoBitrateSwitch;
            std::memcpy(msg.data, frame.data, sizeof msg.data);
            count(result, transmitter.canWriteX(transmitter.txHandle, &msg, &one, nullptr));
        } else {
            // A classic message cannot carry an FD frame, so such frames are left out.
            if (IsFdFrame(times[i]) || !transmitter.canWrite)
                continue;
            CMSG msg{};
            msg.id = std::int32_t(frame.id);
            msg.len = length;
            std::memcpy(msg.data, frame.data, sizeof msg.data);
            count(result, transmitter.canWrite(transmitter.txHandle, &msg, &one, nullptr));
        }
    }
    return result;
}

}  // namespace sendbar
