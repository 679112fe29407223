#pragma once

// "Send selected IDs" of the frame list's menu: the selected frames written
// again on the net's transmit handle, one at a time, as the net's mode
// allows them.

#include "core/frame_records.h"
#include "vylan/vylan.h"

#include <functional>
#include <vector>

namespace sendbar {

struct SelectedIdsTransmitter {
    PFN_canWrite canWrite = nullptr;
    PFN_canWriteX canWriteX = nullptr;  // bound by name; null without it
    PFN_canSend canSend = nullptr;
    VYLAN_HANDLE txHandle = VYLAN_NO_HANDLE;
    bool fdMode = false;  // the net is open with CAN FD records
    bool linMode = false;
    std::function<void()> linPause;  // the send list's frame spacing
};

struct SelectedIdsResult {
    int sent = 0;
    int failed = 0;
    VYLAN_RESULT firstError = VYLAN_SUCCESS;
};

// Events are never sent; outside CAN FD mode CAN FD frames are skipped; in
// LIN mode only header frames (length byte 0x10) go out.
SelectedIdsResult SendSelectedIds(const std::vector<CapturedFrame>& frames, const std::vector<FrameTimeRecord>& times,
                                  const SelectedIdsTransmitter& transmitter);

}  // namespace sendbar
