#pragma once

#include "board_config.h"
#include "error_unit.h"
#include "shared_net.h"

#include "vylan/vylan.h"

#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace vylansim {

// One handle on a simulated net. Its frames travel on a handle of the
// driver-host net of the same number; the units of the board sit on top:
// IRIG-B answers wait in a queue of their own, unit events arrive as
// carrier frames and are turned back into events on the way out.
class SimHandle {
public:
    SimHandle(int32_t net, NetConfig config, uint32_t mode, VYLAN_HANDLE carrier, std::shared_ptr<SharedNet> shared);
    ~SimHandle();

    template <typename Record>
    VYLAN_RESULT receive(Record* records, int32_t* count, bool wait);
    template <typename Record>
    VYLAN_RESULT transmit(const Record* records, int32_t* count, bool wait);
    VYLAN_RESULT status(CAN_IF_STATUS* status);
    VYLAN_RESULT ioctl(uint32_t code, void* argument);
    // Ends calls blocked on the handle and frees its unit.
    void close();

private:
    VYLAN_RESULT setBaudrate(uint32_t baud);
    VYLAN_RESULT getBaudrate(uint32_t* baud);
    VYLAN_RESULT bitrateDetails(BitrateDetails* details);
    VYLAN_RESULT ids(int32_t first, int32_t last);
    VYLAN_RESULT eventIds(int32_t first, int32_t last, bool disable);
    VYLAN_RESULT unitCommand(uint32_t code, void* record);
    VYLAN_RESULT information(CAN_IF_INFO* info);
    void sendCarriers(const std::vector<CMSG>& carriers);
    void runUnitClock();
    void stopUnitClock();
    template <typename Record>
    int32_t takeAnswers(Record* records, int32_t capacity);
    template <typename Record>
    int32_t translate(Record* records, int32_t count);
    template <typename Record>
    VYLAN_RESULT toReceiver(const Record& record);
    uint32_t features() const;

    const int32_t net_;
    const NetConfig config_;
    const uint32_t mode_;
    const VYLAN_HANDLE carrier_;
    const std::shared_ptr<SharedNet> shared_;
    const eiu::Owner owner_;

    std::mutex mutex_;
    std::deque<CMSG_X> answers_;  // IRIG-B answers for this handle
    std::bitset<256> events_;  // event numbers enabled on this handle
    VYLAN_HANDLE unitSender_ = VYLAN_NO_HANDLE;  // sends the carriers of this handle's unit
    uint64_t unitDue_ = 0;
    uint64_t unitInterval_ = 0;
    bool unitClockStop_ = false;
    std::condition_variable unitClockWake_;
    std::thread unitClock_;
};

}  // namespace vylansim
