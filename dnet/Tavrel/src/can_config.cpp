/*
 * Brings one CAN net from closed to delivering frames, and back again. canConfigInit opens the net
 * at the DeviceNet rate, then starts a thread that reads frames in batches, drops events and
 * screened-out identifiers, and puts the rest in the shared ring, posting to the host thread when
 * the ring stops being empty. A failing step writes its text to the record and leads to
 * canConfigCleanup, which copes with a half-built configuration.
 */
#include "can_config.h"

#include "entry_time.h"
#include "trace.h"
#include "win/thread_message.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace tavrel {
namespace {

// Registered beside the 2048 data identifiers; receive drops frames whose id has the VYLAN_EV_BASE
// bit, so events do not reach the ring.
constexpr int32_t kEvents[] = {VYLAN_EV_BASE + 0, VYLAN_EV_BASE + 1, VYLAN_EV_BASE + 2};
constexpr char kPrefix[] = "Orvek VYLAN wrapper:\n";

DNetTestRxEntry entryOf(const CanIfConfig& config, const CMSG_T& frame)
{
    // Zeroed first, so both time fields stay 0 when the net has no timestamps.
    DNetTestRxEntry entry{};
    entry.id = uint16_t(frame.id);
    entry.len = frame.len;
    // Bytes beyond the length are zero, never left from an earlier frame.
    std::memcpy(entry.data, frame.data, std::min<size_t>(frame.len & 0x0F, 8));
    if (config.timestamps) {
        const EntryTime time = entryTime(frame.timestamp, config.frequency);
        entry.milliseconds = time.milliseconds;
        entry.microseconds = time.microseconds;
    }
    return entry;
}

// Runs on the receive thread until running turns false, also when that happens during a wait on a
// full ring. A failed read just goes back to the running test.
void receive(CanIfConfig& config)
{
    static constexpr char kFunction[] = "fnVylanRxProc";
    const auto keepWaiting = [&config] { return config.running.load(); };
    while (config.running.load()) {
        CMSG_T frames[64];
        int32_t count = 64;
        if (canReadT(config.handle, frames, &count, nullptr) != VYLAN_SUCCESS)
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const CMSG_T& frame = frames[i];
            if (frame.id & VYLAN_EV_BASE)
                continue;
            // A frame passes when the bits selected by amr equal acr. With amr 0x7F0 and acr
            // 0x120, 0x12A passes and 0x130 does not; the initial 0 and 0 let everything through.
            if ((uint32_t(frame.id) & config.amr.load()) != config.acr.load()) {
                traceFrame(kFunction, "Skip frame", uint32_t(frame.id), frame.len, frame.data);
                continue;
            }
            traceFrame(kFunction, "RxFrame", uint32_t(frame.id), frame.len, frame.data);
            bool turnedNonEmpty = false;
            if (!config.ring->put(entryOf(config, frame), keepWaiting, turnedNonEmpty))
                return;
            // Only the step from empty to non-empty is announced, so the host has to drain the
            // ring on a message rather than take one entry.
            if (turnedNonEmpty && !win::PostThreadMessage(config.hostThread, DNETTEST_MSG_RX, config.driverId,
                                                          int64_t(reinterpret_cast<intptr_t>(config.ring->control()))))
                trace("%s(): PostThreadMessage -> failed\n", kFunction);
        }
    }
}

// A failure after canOpen leaves the handle open for canConfigInit to clean up.
bool openNet(CanIfConfig& config, DNetTestStartRecord& record)
{
    static constexpr char kFunction[] = "canConfigInit";
    uint32_t baud = 0;
    if (!deviceNetBaud(record.baudIndex, baud)) {
        setError(record, "%sIllegal DeviceNet baudrate '%u' provided", kPrefix, unsigned(record.baudIndex));
        return false;
    }
    VYLAN_RESULT result = canOpen(config.net, 0, 64, 128, 0, 0, &config.handle);
    if (result != VYLAN_SUCCESS) {
        config.handle = VYLAN_NO_HANDLE;
        setVylanError(record, result, "%scanOpen(%d) for interface -> ", kPrefix, config.net);
        return false;
    }
    if ((result = canSetBaudrate(config.handle, baud)) != VYLAN_SUCCESS) {
        setVylanError(record, result, "%scanSetBaudrate(%lu) -> ", kPrefix, static_cast<unsigned long>(baud));
        return false;
    }
    config.baud = baud;
    CAN_IF_STATUS status{};
    if ((result = canStatus(config.handle, &status)) != VYLAN_SUCCESS) {
        setVylanError(record, result, "%scanSetStatus() -> ", kPrefix);
        return false;
    }
    record.timeWrapMs = 0;
    record.timeWrapUs = 0;
    if (status.features & VYLAN_FEATURE_TIMESTAMP) {
        result = canIoctl(config.handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &config.frequency);
        // entryTime divides by the frequency, so 0 is refused before timestamps is set.
        if (result != VYLAN_SUCCESS || config.frequency == 0) {
            setVylanError(record, result, "%scanSetIoctl(VYLAN_IOCTL_TIMESTAMP_FREQ) -> ", kPrefix);
            return false;
        }
        config.timestamps = true;
        trace("%s(): Real us wrap %lluus\n", kFunction,
              static_cast<unsigned long long>(timestampWrapMicroseconds(config.frequency)));
        // Entry times are 32-bit milliseconds of the real time.
        record.timeWrapMs = 0xFFFFFFFF;
        record.timeWrapUs = 999;
    }
    return true;
}

// The ring and the running flag come before the thread because receive needs both from its start.
// The identifiers come after it, so a refused one leaves a live thread for canConfigCleanup to
// join.
bool startReceiving(CanIfConfig& config, DNetTestStartRecord& record)
{
    config.ring = std::make_unique<RxRing>();
    config.running = true;
    try {
        config.receiveThread = std::thread(receive, std::ref(config));
    } catch (const std::system_error& failure) {
        config.running = false;
        setError(record, "%sCreateThread(RxProc) -> 0x%08lx", kPrefix,
                 static_cast<unsigned long>(failure.code().value()));
        return false;
    }
    for (const int32_t event : kEvents) {
        if (const VYLAN_RESULT result = canIdAdd(config.handle, event); result != VYLAN_SUCCESS) {
            setVylanError(record, result, "%scanEvControl(1) -> ", kPrefix);
            return false;
        }
    }
    // All 11-bit identifiers are registered and the screen is applied in receive, so
    // DNetTest_SetScreen only has to store two values.
    for (int32_t id = 0; id < 2048; ++id) {
        if (const VYLAN_RESULT result = canIdAdd(config.handle, id); result != VYLAN_SUCCESS) {
            setVylanError(record, result, "%scanIdAdd(%#x) -> ", kPrefix, unsigned(id));
            return false;
        }
    }
    return true;
}

}  // namespace

// An index of 3 or more leaves baud untouched; index 1 gives 4.
bool deviceNetBaud(uint32_t baudIndex, uint32_t& baud)
{
    static constexpr uint32_t kTableIndex[] = {6, 4, 2};
    if (baudIndex >= 3)
        return false;
    baud = kTableIndex[baudIndex];
    return true;
}

bool canConfigInit(CanIfConfig& config, DNetTestStartRecord& record)
{
    config.driverId = record.driverId;
    config.hostThread = record.threadId;
    config.window = record.window;
    config.handle = VYLAN_NO_HANDLE;
    config.baud = VYLAN_NO_BAUDRATE;
    if (openNet(config, record) && startReceiving(config, record))
        return true;
    canConfigCleanup(config);
    return false;
}

// Must not run on the receive thread, which it joins, and must come before the configuration is
// destroyed, since destroying a joinable std::thread terminates the process. A second call finds
// no handle and nothing to join.
void canConfigCleanup(CanIfConfig& config)
{
    if (config.handle != VYLAN_NO_HANDLE) {
        canSetBaudrate(config.handle, VYLAN_NO_BAUDRATE);
        // Cleared before the close, so that the read ended by it is followed by a false running
        // test; a put waiting on a full ring sees it too and gives up.
        config.running = false;
        for (const int32_t event : kEvents)
            canIdDelete(config.handle, event);
        canClose(config.handle);  // ends the thread's pending read
        config.handle = VYLAN_NO_HANDLE;
        config.baud = VYLAN_NO_BAUDRATE;
    }
    config.running = false;
    if (config.receiveThread.joinable())
        config.receiveThread.join();
}

}  // namespace tavrel
