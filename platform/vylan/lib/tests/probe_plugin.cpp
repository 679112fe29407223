// A plug-in for the routing tests: it serves its nets with nothing behind
// them and tells the test, through its frames, what reached it.
//   take:  one frame {id 0x100 + slot, data: the net, mode and queue sizes of the open}
//   ioctl: the code and the first two 32-bit words of the argument, kept for
//          the next ioctl 0x7000, which copies them out
// Slot 1 and the X forms are left empty.

#include "vylan/vylan.h"
#include "vylan/vylan_plugin.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Probe {
    int32_t open[4];
    uint32_t lastIoctl[3];
};

Probe* probeOf(VylanPluginRecord* record)
{
    return record && record->magic == VYLAN_PLUGIN_MAGIC ? static_cast<Probe*>(record->priv) : nullptr;
}

uint32_t closeProbe(VylanPluginRecord* record)
{
    Probe* probe = probeOf(record);
    if (!probe)
        return VYLAN_INVALID_HANDLE;
    delete probe;
    record->priv = nullptr;
    record->magic = VYLAN_PLUGIN_CLOSED;
    record->state = -1;
    return VYLAN_SUCCESS;
}

uint32_t frameOf(VylanPluginRecord* record, CMSG* frames, int32_t* count, int slot)
{
    Probe* probe = probeOf(record);
    if (!probe)
        return VYLAN_INVALID_HANDLE;
    if (*count < 1)
        return VYLAN_INVALID_PARAMETER;
    frames[0] = CMSG{};
    frames[0].id = 0x100 + slot;
    frames[0].len = 8;
    std::memcpy(frames[0].data, probe->open, 8);
    *count = 1;
    return VYLAN_SUCCESS;
}

uint32_t take(VylanPluginRecord* record, CMSG* frames, int32_t* count)
{
    return frameOf(record, frames, count, 2);
}

uint32_t read(VylanPluginRecord* record, CMSG* frames, int32_t* count)
{
    return frameOf(record, frames, count, 3);
}

uint32_t sendFrames(VylanPluginRecord* record, const CMSG*, int32_t* count)
{
    if (!probeOf(record))
        return VYLAN_INVALID_HANDLE;
    *count -= 1;  // one frame short, so a test sees the count come back
    return VYLAN_SUCCESS;
}

uint32_t status(VylanPluginRecord* record, CAN_IF_STATUS* status)
{
    if (!probeOf(record))
        return VYLAN_INVALID_HANDLE;
    *status = CAN_IF_STATUS{};
    status->hardware = 0x1234;
    std::strcpy(status->boardid, "PROBE CAN");
    return VYLAN_SUCCESS;
}

uint32_t ioctl(VylanPluginRecord* record, uint32_t code, void* argument)
{
    Probe* probe = probeOf(record);
    if (!probe)
        return VYLAN_INVALID_HANDLE;
    if (code == 0x7000) {
        std::memcpy(argument, probe->lastIoctl, sizeof probe->lastIoctl);
        return VYLAN_SUCCESS;
    }
    probe->lastIoctl[0] = code;
    probe->lastIoctl[1] = probe->lastIoctl[2] = 0;
    if (code == VYLAN_PLUGIN_IOCTL_GET_BAUDRATE) {
        *static_cast<uint32_t*>(argument) = 0x20000000 | 19200;
        return VYLAN_SUCCESS;
    }
    if (argument)
        std::memcpy(&probe->lastIoctl[1], argument, code == VYLAN_PLUGIN_IOCTL_ID_RANGE ? 8 : 4);
    return VYLAN_SUCCESS;
}

const VylanPluginOps kOps = [] {
    VylanPluginOps ops{};
    ops.close = closeProbe;
    ops.take = take;
    ops.read = read;
    ops.send = sendFrames;
    ops.write = sendFrames;
    ops.status = status;
    ops.ioctl = ioctl;
    ops.end = VYLAN_PLUGIN_TABLE_END;
    return ops;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t canOpenPlugin(int32_t net, uint32_t mode,
                                                                         int32_t txQueueSize, int32_t rxQueueSize,
                                                                         int32_t, int32_t, VylanPluginRecord* record)
{
    if (!record || record->magic != VYLAN_PLUGIN_MAGIC)
        return VYLAN_INVALID_HANDLE;
    if (mode == 0xBAD)
        return VYLAN_INVALID_PARAMETER;
    record->priv = new Probe{{net, int32_t(mode), txQueueSize, rxQueueSize}, {}};
    record->info = std::calloc(1, sizeof(VylanPluginInfo));
    record->ops = &kOps;
    record->state = 0;
    return VYLAN_SUCCESS;
}
