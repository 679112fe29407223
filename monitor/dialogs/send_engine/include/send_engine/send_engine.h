#pragma once

#include "vylan/vylan.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The send engine of the monitor's send list: a table of transmit slots,
// one per list entry, and the workers that put them on the bus. A cyclic
// sender on a 1 ms tick (or on the interface clock with the hardware send
// schedule), a continuous writer (on LIN a responder that advances the
// counters of automatic answers) and a batch writer run on threads of their
// own, each with its own VYLAN handle; single sends run on the caller's
// thread. All operations are called from one thread (the GUI thread).
namespace sendengine {

// The VYLAN entry points the engine calls; the optional ones may be null.
struct SendEntryPoints {
    PFN_canOpen canOpen = nullptr;
    PFN_canClose canClose = nullptr;
    PFN_canSend canSend = nullptr;
    PFN_canWrite canWrite = nullptr;
    PFN_canRead canRead = nullptr;
    PFN_canIoctl canIoctl = nullptr;
    PFN_canWriteX canWriteX = nullptr;
    PFN_canSendX canSendX = nullptr;
    PFN_canSendT canSendT = nullptr;
    PFN_canIdRegionAdd canIdRegionAdd = nullptr;
    PFN_canIdRegionDelete canIdRegionDelete = nullptr;
};

constexpr int kSlotCapacity = 1002;

// What a list row gives its slot.
struct SlotSettings {
    CMSG_X frame{};  // the timestamp is ignored
    std::uint32_t cycleMs = 0;
    std::uint8_t counterFlags = 0;  // width in bytes in bits 0-3, bit 7 big-endian
    bool resetCounter = false;
};

// A copy of one slot.
struct SlotState {
    bool cyclicOn = false;
    bool batchOn = false;
    std::uint8_t counterFlags = 0;
    std::uint32_t txObjectId = 0;
    bool idRegionOn = false;
    std::uint32_t cycleMs = 0;
    CMSG_X frame{};
    std::uint32_t countdownMs = 0;
    std::uint64_t counter = 0;
};

struct EngineCore;

class CSendEngine {
public:
    explicit CSendEngine(const SendEntryPoints& vylan);
    ~CSendEngine();
    CSendEngine(const CSendEngine&) = delete;
    CSendEngine& operator=(const CSendEngine&) = delete;

    // timed counts only with a non-zero frequency.
    void SetOptions(bool timed, const std::uint64_t* timestampFrequency, bool fd, bool keepDarMark, bool lin);
    void SetLinBitrate(double bitsPerSecond);
    std::uint32_t LinSpacingMs() const;
    void SetNet(std::int32_t net);
    std::int32_t Net() const;
    void SetSingleOnline(bool online);
    void SetBatchPeriod(std::uint32_t periodMs);
    void UpdateBatchPeriod();
    std::uint32_t EffectiveBatchPeriodMs() const;

    void Start(bool run);
    bool IsRunning() const;
    void SetBatchActive(bool on);
    void RunBatchOnce();
    // Row 0 runs the batch once, row n >= 1 sends slot n - 1.
    void SendSingle(int row);

    // LIN transmit objects.
    void UpdateTxObjectAt(int slot, bool update, bool filter);
    void DestroyTxObjectAt(int slot);
    void ClearTxObjects();
    bool TxObjectHandleOpen() const;

    // Stops everything; waits at most limit for the workers. False when one
    // did not end in time (it is left to end on its own).
    bool Shutdown(std::chrono::milliseconds limit = std::chrono::seconds(3));

    // The slot table, each change under the locks of all workers.
    int SlotCount() const;
    bool InsertSlot(int index);
    void RemoveSlot(int index);
    void MoveSlot(int from, int to);
    void ClearSlots();
    void SetSlotCyclic(int index, bool on);
    void SetSlotBatch(int index, bool on);
    // Copies a row into its slot; a new cycle spreads the first
    // transmission over the cycle. LIN: updates the slot's transmit object.
    void SyncSlot(int index, const SlotSettings& settings);
    SlotState Slot(int index) const;

private:
    void StartThreads();
    void CreateTxObjects();
    void DestroyTxObjects();

    std::shared_ptr<EngineCore> core_;
    std::vector<std::thread> threads_;
    VYLAN_HANDLE singleHandle_ = VYLAN_NO_HANDLE;
    bool singleOpen_ = false;
};

// One counter step: the counter goes up by one and its low bytes are
// written to the frame's first data bytes.
void CounterStep(std::uint64_t& counter, std::uint8_t counterFlags, std::uint8_t* data);
// LIN spacing for a bit rate: trunc(180000 / rate + 0.5) + 1, at most 180.
std::uint32_t LinSpacing(double bitsPerSecond);
// The effective batch period for a period, the sum of the members' pauses
// and their number.
std::uint32_t EffectiveBatchPeriod(std::uint32_t periodMs, std::uint64_t pauseSumMs, std::uint32_t members);

}  // namespace sendengine
