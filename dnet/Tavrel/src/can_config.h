#pragma once

#include "rx_ring.h"
#include "tavrel/tavrel.h"
#include "vylan/vylan.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace tavrel {

// One configuration: the net, its handle and bit rate, the receive thread
// with its ring, and the acceptance screen.
struct CanIfConfig {
    uint32_t driverId = 0;
    uint32_t hostThread = 0;
    uint32_t window = 0;
    int net = -1;
    std::thread receiveThread;
    std::atomic<bool> running{false};
    bool timestamps = false;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    uint64_t frequency = 0;  // timestamp ticks per second
    uint32_t baud = VYLAN_NO_BAUDRATE;
    std::atomic<uint32_t> acr{0};
    std::atomic<uint32_t> amr{0};
    std::string boardName = "Testboard";
    std::unique_ptr<RxRing> ring;
};

// DeviceNet baud index 0, 1, 2 to the VYLAN bit-rate table index.
bool deviceNetBaud(uint32_t baudIndex, uint32_t& baud);

// Opens the net at the record's rate and starts the receive thread; on
// failure the record has the text and everything is cleaned up.
bool canConfigInit(CanIfConfig& config, DNetTestStartRecord& record);
// Takes the bit rate away, closes the handle and waits for the thread.
void canConfigCleanup(CanIfConfig& config);

}  // namespace tavrel
