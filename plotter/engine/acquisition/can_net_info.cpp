/*
 * Fills a table with what each net number offers by opening it briefly, asking for status,
 * timestamp frequency and CAN FD support, and closing it again. A net counts as found only if both
 * open and status succeed.
 */
#include "acquisition/can_net_info.h"

#include <cstring>

#include "acquisition/driver_entries.h"

namespace {

void probeNet(int net, CanNetInfo& info)
{
    info.found = false;
    info.canFd = false;
    info.timestampFrequency = 0;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, 0, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
        return;
    if (canStatus(handle, &info.status) == VYLAN_SUCCESS) {
        info.found = true;
        if ((info.status.features & VYLAN_FEATURE_TIMESTAMP) && driverTimestampsUsable() &&
            canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &info.timestampFrequency) != VYLAN_SUCCESS)
            info.timestampFrequency = 0;
    }
    // Without canReadX or a known timestamp frequency the interface is not even asked, and canFd
    // stays false.
    if (optionalDriverEntries().canReadX && info.timestampFrequency != 0) {
        CAN_IF_INFO ifInfo{};
        info.canFd = canIoctl(handle, VYLAN_IOCTL_GET_INFO, &ifInfo) == VYLAN_SUCCESS && (ifInfo.features & 0x8000);
    }
    canClose(handle);
}

}  // namespace

void enumerateCanNets(CanNetTable& nets)
{
    bool any = false;
    for (int net = 0; net < int(nets.size()); ++net) {
        probeNet(net, nets[std::size_t(net)]);
        any = any || nets[std::size_t(net)].found;
    }
    if (!any) {
        nets[0] = CanNetInfo{};
        nets[0].found = true;
        // The size includes the terminating zero, so 9 bytes are copied.
        std::memcpy(nets[0].status.boardid, "(no net)", sizeof "(no net)");
    }
}
