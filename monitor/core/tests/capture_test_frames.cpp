/*
 * Builds CAN frames and time records with predictable contents for the capture tests. Each record
 * is zeroed first, so fields that are not set read as 0. The two time functions split a count
 * since 1970 into the record's fields; HardwareTime also adds kTimeHardware.
 */
#include "capture_test_frames.h"

#include <array>
#include <cstring>

namespace captest {

namespace {
constexpr std::array<uint32_t, 16> kFdLengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
}

uint8_t DlcOfFdLength(uint32_t length)
{
    uint8_t dlc = 0;
    // Rounds up: 13 stops at code 10, which stands for 16 bytes. length must not exceed 64, or the
    // loop leaves the table.
    while (kFdLengths[dlc] < length)
        ++dlc;
    return dlc;
}

CMSG_T Classic(uint32_t id, uint8_t dlc, uint8_t first, bool remote)
{
    CMSG_T frame{};
    frame.id = static_cast<int32_t>(id);
    frame.len = static_cast<uint8_t>(dlc | (remote ? kLenRemote : 0));
    // Fills all 8 bytes whatever dlc says; values wrap at 256.
    for (uint8_t i = 0; i < 8; ++i)
        frame.data[i] = static_cast<uint8_t>(first + i);
    return frame;
}

CMSG_X Fd(uint32_t id, uint32_t length, uint8_t first)
{
    CMSG_X frame{};
    frame.id = static_cast<int32_t>(id);
    frame.len = DlcOfFdLength(length);  // intake has moved the CAN FD bit into the time record
    for (uint32_t i = 0; i < length; ++i)
        frame.data[i] = static_cast<uint8_t>(first + i);
    return frame;
}

FrameTimeRecord HardwareTime(int64_t microseconds, uint32_t frameNumber, uint16_t flags)
{
    FrameTimeRecord time{};
    time.seconds = static_cast<int32_t>(microseconds / 1'000'000);
    // For example, 1'234'567 microseconds become 1 s, 234 ms and 567 us.
    time.milliseconds = static_cast<uint16_t>(microseconds / 1000 % 1000);
    time.microseconds = static_cast<uint16_t>(microseconds % 1000);
    time.flags = static_cast<uint16_t>(flags | kTimeHardware);
    time.frameNumber = frameNumber;
    return time;
}

FrameTimeRecord SoftwareTime(int64_t milliseconds, uint32_t frameNumber, uint16_t flags)
{
    FrameTimeRecord time{};
    time.seconds = static_cast<int32_t>(milliseconds / 1000);
    time.milliseconds = static_cast<uint16_t>(milliseconds % 1000);
    time.flags = flags;
    time.frameNumber = frameNumber;
    return time;
}

uint16_t ClassicFlags(const CMSG_T& frame)
{
    // A remote frame carries no data, so its dlc is not reported as a length.
    return (frame.len & kLenRemote) ? 0 : frame.len & kLenDlcMask;
}

uint16_t FdFlags(uint32_t length)
{
    return static_cast<uint16_t>(kTimeFd | length);
}

}  // namespace captest
