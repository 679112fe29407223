// The bus-load event: the net's bit counter, sent at a fixed interval to
// every handle that enabled event 0x40000003.

#include "nucleus_internal.h"

#include <cstring>

namespace phantbus {
namespace {

void startTimer(CAN_NODE& node)
{
    // An interval of 0 stops the timer.
    osif_timer_set(node.busloadTimer, node.busloadEnabled ? node.busloadInterval : 0);
}

}  // namespace

void nuc_busload_switch(CAN_NODE& node, bool on)
{
    node.busloadEnabled = on;
    startTimer(node);
}

void nuc_busload_set_interval(CAN_NODE& node, uint32_t milliseconds)
{
    node.busloadInterval = milliseconds;
    if (node.busloadEnabled)
        startTimer(node);
}

void nuc_busload_resume(CAN_NODE& node)
{
    startTimer(node);
}

void nuc_busload_timer(void* argument)
{
    CAN_NODE& node = *static_cast<CAN_NODE*>(argument);
    std::lock_guard guard(node.net->mutex);
    // Switched off while this callback waited for the mutex.
    if (!node.busloadEnabled || node.busloadInterval == 0)
        return;
    uint64_t bits;
    {
        std::lock_guard spin(node.net->spinLock);
        bits = node.net->statistics.counters.bit_count;
    }
    uint8_t data[8];
    std::memcpy(data, &bits, sizeof bits);
    nuc_event_queue(node, uint32_t(VYLAN_EV_BUSLOAD), sizeof data, data);
    startTimer(node);
}

}  // namespace phantbus
