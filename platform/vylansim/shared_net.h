#pragma once

#include "vylan/eiu.h"

#include <cstdint>
#include <memory>
#include <pthread.h>

namespace vylansim {

constexpr unsigned kUnitsPerNet = 4;
constexpr uint8_t kNoUnit = 0xFF;

// One error-injection unit of a net; free while ownerPid is 0.
struct UnitSlot {
    int32_t ownerPid;
    uint32_t ownerToken;
    uint8_t state;  // TVX_STATE_...
    uint8_t started;
    uint16_t repeatCounter;
    EIU_CONFIG config;
};

struct IrigBState {
    uint8_t configuration;
    uint8_t year;
    uint8_t timeSet;
    uint64_t time;  // as last set: seconds since 1970 in the upper 32 bits
    uint64_t setAtTick;  // the shared clock when it was set
};

// What every process that uses a simulated net sees of it: its units, its
// controller's error counters, its IRIG-B receiver and a LIN bit rate.
struct NetState {
    pthread_mutex_t mutex;  // robust, shared between processes
    uint32_t linBaud;  // VYLAN_NO_BAUDRATE until set
    uint8_t rxErrors;
    uint8_t txErrors;
    uint8_t busState;  // VYLAN_CTRL_STATE_...
    UnitSlot units[kUnitsPerNet];
    IrigBState irigB;
};

// The state of one net, in a file of the runtime folder that every process
// maps. Work on it runs under its lock.
class SharedNet {
public:
    // The process's mapping of the net's state; null when the file cannot
    // be set up.
    static std::shared_ptr<SharedNet> forNet(int32_t net);
    ~SharedNet();
    SharedNet(const SharedNet&) = delete;
    SharedNet& operator=(const SharedNet&) = delete;

    template <typename Work>
    auto locked(Work work)
    {
        lock();
        struct Unlock {
            SharedNet* net;
            ~Unlock() { net->unlock(); }
        } unlock{this};
        return work(*state_);
    }

private:
    explicit SharedNet(NetState* state) : state_(state) { }
    void lock();
    void unlock();

    NetState* state_;
};

}  // namespace vylansim
