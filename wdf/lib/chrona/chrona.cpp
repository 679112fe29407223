// The exports: each that talks to the receiver holds the bit-rate guard
// for its whole work.
#include "chrona/chrona.h"

#include "mode_word.h"
#include "receiver_link.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

constexpr CHRONA_RESULT kInvalidHandle = 6;
constexpr CHRONA_RESULT kNotSupported = 50;
constexpr CHRONA_RESULT kInvalidParameter = 87;
constexpr CHRONA_RESULT kNoMemory = 1450;

// After the time command the receiver is given time to take it: until the
// whole seconds of the interface timestamp change, but at most this long
// (at 10 MHz they change only every 429 s).
constexpr auto kTimeSetSettle = std::chrono::seconds(2);
// Pause between two timestamp reads, so the wait sleeps instead of spinning; within the two-second
// limit this allows at most about 2000 reads.
constexpr auto kTimeSetPoll = std::chrono::milliseconds(1);

// Reads the timestamp once as a reference, then polls until its upper 32 bits differ from it. A
// failed read ends the wait early, and the caller learns neither that nor a timeout, since nothing
// is returned.
void waitForTimestampSeconds(VYLAN_HANDLE net)
{
    uint64_t first = 0;
    if (canIoctl(net, VYLAN_IOCTL_GET_TIMESTAMP, &first) != VYLAN_SUCCESS)
        return;
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + kTimeSetSettle;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kTimeSetPoll);
        uint64_t now = 0;
        if (canIoctl(net, VYLAN_IOCTL_GET_TIMESTAMP, &now) != VYLAN_SUCCESS || (now >> 32) != (first >> 32))
            return;
    }
}

// A shorter text is followed by zero bytes, a full one has no terminator.
void copyText(const uint8_t (&reply)[8], char (&text)[8])
{
    // The bound keeps the scan inside the reply when all 8 bytes are used. A reply of 'A', 'B', 0
    // gives length 2, so two characters are copied and six zero bytes remain.
    const size_t length = strnlen(reinterpret_cast<const char*>(reply), sizeof reply);
    std::memset(text, 0, sizeof text);
    std::memcpy(text, reply, length);
}

}  // namespace

extern "C" {

// Allocates the handle, opens the net, checks for the IRIG-B feature and only then creates the
// request mutex. The caller's pointer is written only on success and keeps its old value on
// failure.
CHRONA_API CHRONA_RESULT chronaOpen(int32_t net, ChronaHandle** handle)
{
    if (!handle)
        return kInvalidParameter;
    auto* opened = new (std::nothrow) ChronaHandle();
    if (!opened)
        return kNoMemory;
    CHRONA_RESULT result = canOpen(net, 0, 10, 10, 0, 0, &opened->net);
    if (result != VYLAN_SUCCESS) {
        // The net did not open, so only the allocation has to be undone.
        delete opened;
        return result;
    }
    CAN_IF_STATUS status{};
    result = canStatus(opened->net, &status);
    if (result == VYLAN_SUCCESS && !(status.features & VYLAN_FEATURE_IRIGB))
        result = kNotSupported;
    // The mutex comes last, so the failure path below never has one to destroy.
    if (result == VYLAN_SUCCESS) {
        const int32_t mutexResult = qormMutexInit(&opened->requestMutex);
        if (mutexResult != 0) {
            std::fputs("ERROR: Failed to init request mutex!\n", stdout);
            result = CHRONA_RESULT(mutexResult);
        }
    }
    if (result != VYLAN_SUCCESS) {
        canClose(opened->net);
        delete opened;
        return result;
    }
    *handle = opened;
    return 0;
}

CHRONA_API CHRONA_RESULT chronaClose(ChronaHandle* handle)
{
    // A null handle is reported as an error, not ignored. After a successful close the handle's
    // memory is freed and the pointer must not be used again.
    if (!handle)
        return kInvalidHandle;
    canClose(handle->net);
    qormMutexDestroy(&handle->requestMutex);
    delete handle;
    return 0;
}

CHRONA_API CHRONA_RESULT chronaInfo(ChronaHandle* handle, ChronaInfo* info)
{
    if (!handle)
        return kInvalidHandle;
    if (!info)
        return kInvalidParameter;
    info->version = CHRONA_INFO_VERSION;
    const chrona::BitrateGuard guard(handle->net);
    CHRONA_RESULT first = 0;
    // Asks for three consecutive events, offsets 0xAD to 0xAF, one per text. A failure does not
    // stop the loop: the remaining texts are still fetched, and the first error is the one
    // returned.
    for (int i = 0; i < 3; ++i) {
        uint8_t reply[8]{};
        const CHRONA_RESULT result = chrona::request(*handle, VYLAN_EV_BASE + 0xAD + i, 8, reply);
        if (result != 0 && first == 0)
            first = result;
        copyText(reply, info->texts[i]);
    }
    return first;
}

CHRONA_API CHRONA_RESULT chronaConfigTimeSet(ChronaHandle* handle, uint32_t mode, uint64_t time)
{
    if (!handle)
        return kInvalidHandle;
    // Mode and year are checked before the guard is taken, so a rejected argument sends nothing to
    // the receiver.
    const auto configuration = chrona::configurationOf(mode);
    if (!configuration)
        return kInvalidParameter;
    // The second byte stays 0 unless the mode has the year form.
    uint8_t command[2] = {configuration->configuration, 0};
    if (configuration->yearForm) {
        const auto year = chrona::yearByteOf(time);
        if (!year)
            return kInvalidParameter;
        command[1] = *year;
    }
    const chrona::BitrateGuard guard(handle->net);
    // The configuration goes out before the time; if it fails, the time is not sent.
    const CHRONA_RESULT configured = chrona::send(*handle, chrona::kConfigurationEvent, command, sizeof command);
    if (configured != 0)
        return configured;
    uint8_t timeBytes[8];
    std::memcpy(timeBytes, &time, sizeof timeBytes);
    const CHRONA_RESULT result = chrona::send(*handle, chrona::kTimeEvent, timeBytes, sizeof timeBytes);
    // Runs even when sending the time failed, and with the guard still held, so the call can take
    // about two seconds longer. The result is that of the send alone.
    waitForTimestampSeconds(handle->net);
    return result;
}

CHRONA_API CHRONA_RESULT chronaConfigGet(ChronaHandle* handle, uint32_t* mode)
{
    if (!handle)
        return kInvalidHandle;
    if (!mode)
        return kInvalidParameter;
    const chrona::BitrateGuard guard(handle->net);
    uint8_t reply[2]{};
    const CHRONA_RESULT result = chrona::request(*handle, chrona::kConfigurationEvent, sizeof reply, reply);
    // Two bytes are requested but only the first is decoded; on failure the caller's mode stays
    // unchanged.
    if (result == 0)
        *mode = chrona::modeOf(reply[0]);
    return result;
}

CHRONA_API CHRONA_RESULT chronaTimeGet(ChronaHandle* handle, uint64_t* timestamp, uint32_t* status)
{
    if (!handle)
        return kInvalidHandle;
    if (!timestamp || !status)
        return kInvalidParameter;
    const chrona::BitrateGuard guard(handle->net);
    uint32_t reply = 0;
    // The status comes from the receiver, the time from the interface's own timestamp. If this
    // request fails, neither output is written.
    const CHRONA_RESULT result = chrona::request(*handle, chrona::kStatusEvent, sizeof reply, &reply);
    if (result != 0)
        return result;
    *status = reply & 0xFF;
    const CHRONA_RESULT read = canIoctl(handle->net, VYLAN_IOCTL_GET_TIMESTAMP, timestamp);
    // Without a timestamp the status already stored is cleared again, so it is not left standing
    // alone.
    if (read != VYLAN_SUCCESS)
        *status = 0;
    return read;
}

CHRONA_API CHRONA_RESULT chronaDebug(ChronaHandle* handle, uint32_t set, uint8_t* buffer)
{
    if (!handle)
        return kInvalidHandle;
    const chrona::BitrateGuard guard(handle->net);
    // Event offsets per set; a 0 ends a row early.
    static constexpr int32_t kSets[3][3] = {{0xAB, 0xAC, 0}, {0xAD, 0xAE, 0xAF}, {0xB0, 0xB1, 0}};
    if (!buffer || set > 2)
        return kInvalidParameter;
    CHRONA_RESULT first = 0;
    // Reply i always lands at byte 8 * i, even after an earlier one failed. Set 1 uses all 24
    // bytes; sets 0 and 2 make two requests and leave bytes 16 to 23 alone.
    for (int i = 0; i < 3 && kSets[set][i] != 0; ++i) {
        const CHRONA_RESULT result = chrona::request(*handle, VYLAN_EV_BASE + kSets[set][i], 8, buffer + 8 * i);
        if (result != 0 && first == 0)
            first = result;
    }
    return first;
}

}  // extern "C"
