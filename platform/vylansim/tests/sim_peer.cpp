// The other process on a simulated net for the board's tests:
//   vylansim_peer fd NET COUNT          sets a CAN FD rate, writes COUNT 64-byte frames, id 0x123
//   vylansim_peer lin NET ID            writes one LIN frame on a LIN transmit handle
//   vylansim_peer unit NET manual|timestamp [REPEAT]
//                                       arms a unit and fires it by hand, or 20 ms ahead
//                                       REPEAT times, 1 ms apart
//   vylansim_peer irig NET CONFIG YEAR  configures the net's IRIG-B receiver
// Prints nothing; the exit code is 0 on success.
#include "vylan/eiu.h"
#include "vylan/vylan.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool fd(VYLAN_HANDLE handle, int count)
{
    BitrateSettingRecord rate{};
    rate.mode = VYLAN_BITRATE_MODE_NUMERIC;
    rate.flags = VYLAN_BITRATE_FLAG_FD;
    rate.nominal.value = 500000;
    rate.data.value = 2000000;
    if (canSetBaudrateX(handle, &rate) != VYLAN_SUCCESS)
        return false;
    std::vector<CMSG_X> frames(size_t(count), CMSG_X{});
    for (int i = 0; i < count; ++i) {
        frames[size_t(i)].id = 0x123;
        frames[size_t(i)].len = VYLAN_LEN_FD | 15;
        for (int b = 0; b < 64; ++b)
            frames[size_t(i)].data[b] = uint8_t(i + b);
    }
    int32_t len = count;
    return canWriteX(handle, frames.data(), &len, nullptr) == VYLAN_SUCCESS && len == count;
}

bool lin(VYLAN_HANDLE handle, int id)
{
    CMSG frame{};
    frame.id = id;
    frame.len = 2;
    frame.data[0] = 0xA5;
    frame.data[1] = 0x5A;
    int32_t len = 1;
    return canSetBaudrate(handle, VYLAN_BAUD_NUMERIC | 19200) == VYLAN_SUCCESS &&
           canWrite(handle, &frame, &len, nullptr) == VYLAN_SUCCESS && len == 1;
}

bool unit(VYLAN_HANDLE handle, const std::string& how, uint32_t repeat)
{
    EIU_CONFIG config{};
    if (canSetBaudrate(handle, 2) != VYLAN_SUCCESS || canIoctl(handle, TVX_CREATE, &config) != VYLAN_SUCCESS)
        return false;
    config.mode_trigger = TVX_TRIGGER_TIMESTAMP;
    config.timestamp_send = TVX_TIMESTAMP_NEVER;
    config.trigger_ecc = 0x0B;
    if (repeat > 1) {
        config.mode_repeat = TVX_REPEAT;
        config.repeat = repeat;
    }
    if (how == "timestamp") {
        uint64_t now = 0, frequency = 0;
        canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &now);
        canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency);
        config.timestamp_send = now + frequency / 50;
    }
    if (canIoctl(handle, TVX_CONFIGURE, &config) != VYLAN_SUCCESS ||
        canIoctl(handle, TVX_START, &config) != VYLAN_SUCCESS)
        return false;
    if (how == "manual")
        return canIoctl(handle, TVX_TRIGGER_NOW, &config) == VYLAN_SUCCESS;
    EIU_STATUS status{};
    for (int tries = 0; tries < 200 && status.state != TVX_STATE_FINISHED; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        status.unit = config.unit;
        canIoctl(handle, TVX_STATUS, &status);
    }
    return status.state == TVX_STATE_FINISHED && status.repeat_counter == std::max(repeat, 1u);
}

bool irig(VYLAN_HANDLE handle, int configuration, int year)
{
    CMSG frame{};
    frame.id = VYLAN_EV_BASE + 0xA9;
    frame.len = 2;
    frame.data[0] = uint8_t(configuration);
    frame.data[1] = uint8_t(year);
    int32_t len = 1;
    return canWrite(handle, &frame, &len, nullptr) == VYLAN_SUCCESS && len == 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string what = argv[1];
    const int net = std::atoi(argv[2]);
    const uint32_t mode = what == "fd" ? VYLAN_MODE_FD : what == "lin" ? VYLAN_MODE_LIN_TX : 0;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, mode, 100, 100, 2000, 2000, &handle) != VYLAN_SUCCESS)
        return 3;
    bool done = false;
    if (what == "fd")
        done = fd(handle, std::atoi(argv[3]));
    else if (what == "lin")
        done = lin(handle, std::atoi(argv[3]));
    else if (what == "unit")
        done = unit(handle, argv[3], argc == 5 ? uint32_t(std::atoi(argv[4])) : 1);
    else if (what == "irig" && argc == 5)
        done = irig(handle, std::atoi(argv[3]), std::atoi(argv[4]));
    return canClose(handle) == VYLAN_SUCCESS && done ? 0 : 1;
}
