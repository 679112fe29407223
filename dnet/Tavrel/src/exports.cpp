// The five entries; one configuration is installed at a time.
#include "can_config.h"
#include "select_dialog.h"
#include "tavrel/tavrel.h"
#include "trace.h"
#include "win/thread_message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Guards installed, and keeps the configuration from being freed while another entry uses it.
std::mutex installedLock;
tavrel::CanIfConfig* installed = nullptr;

// Call with installedLock held. Null means that nothing is installed or that another driver id is.
tavrel::CanIfConfig* installedFor(uint32_t driverId)
{
    return installed && installed->driverId == driverId ? installed : nullptr;
}

// Chooses the net and opens it; the configuration is freed on failure.
tavrel::CanIfConfig* setUp(DNetTestStartRecord& record)
{
    auto* config = new (std::nothrow) tavrel::CanIfConfig();
    if (!config) {
        tavrel::setError(record, "Orvek VYLAN wrapper:\ncalloc(CAN_IF_CONFIG) failed");
        return nullptr;
    }
    if (!tavrel::runSelectionDialog(config->net, config->boardName)) {
        tavrel::setError(record, "Create HW selection dialog failed, 0x%x:\n", 0u);
        delete config;
        return nullptr;
    }
    // Set ahead of canConfigInit because its failures go through setError or setVylanError, which
    // put it back to 0.
    record.result = 1;
    if (!tavrel::canConfigInit(*config, record)) {
        delete config;
        return nullptr;
    }
    return config;
}

}  // namespace

extern "C" {

// The outcome reaches the host by message: DNETTEST_MSG_STARTED is posted after success and
// failure alike, so the record must stay valid until the host has read it. The return value only
// says whether the message was posted.
TAVREL_API int32_t DNetTest_StartDrv(DNetTestStartRecord* record)
{
    if (!record)
        return 0;
    std::snprintf(record->errorText, sizeof record->errorText, "Orvek VYLAN wrapper:\nNo error information available");
    {
        // Held while the dialog is open too, so a call that needs the lock waits until the user
        // has finished there.
        const std::lock_guard lock(installedLock);
        if (!installedFor(record->driverId)) {
            if (tavrel::CanIfConfig* config = setUp(*record)) {
                // Another driver id holds the place. The new configuration is already receiving,
                // so its thread is joined before the delete.
                if (installed) {
                    tavrel::setError(*record, "Orvek VYLAN wrapper:\nCouldn't update CAN configuration");
                    tavrel::canConfigCleanup(*config);
                    delete config;
                } else {
                    installed = config;
                    record->result = 1;
                }
            }
        }
    }
    if (!win::PostThreadMessage(record->threadId, DNETTEST_MSG_STARTED, 0,
                                int64_t(reinterpret_cast<intptr_t>(record)))) {
        tavrel::trace("%s(): PostThreadMessage -> %lx\n", __func__, 0ul);
        return 0;
    }
    return 1;
}

// Takes the configuration out under the lock but cleans up outside it, so the wait for the receive
// thread does not hold up other entries. The ring is freed with the configuration; the host must
// not use its pointer afterwards.
TAVREL_API void DNetTest_StopDrv(uint32_t driverId)
{
    tavrel::CanIfConfig* config = nullptr;
    {
        const std::lock_guard lock(installedLock);
        config = installedFor(driverId);
        if (config)
            installed = nullptr;
    }
    if (!config)
        return;
    tavrel::canConfigCleanup(*config);
    delete config;
}

// Returns 0 when canSend succeeds and 1 on failure, the reverse of DNetTest_StartDrv and
// DNetTest_ReConfig. Null data gives length 0 whatever the length code.
TAVREL_API int32_t DNetTest_Produce(uint32_t lengthCode, uint32_t id, const uint8_t* data, uint32_t driverId)
{
    const std::lock_guard lock(installedLock);
    const tavrel::CanIfConfig* config = installedFor(driverId);
    if (!config)
        return 1;
    CMSG frame{};
    // Higher bits are dropped: 0x923 goes out as 0x123.
    frame.id = int32_t(id & 0x7FF);
    frame.len = data ? uint8_t(lengthCode & 0x0F) : 0;
    if (data)
        std::memcpy(frame.data, data, std::min<size_t>(frame.len, 8));
    tavrel::traceFrame(__func__, "TxFrame", uint32_t(frame.id), frame.len, frame.data);
    int32_t count = 1;
    const VYLAN_RESULT result = canSend(config->handle, &frame, &count);
    if (result != VYLAN_SUCCESS) {
        char text[100] = {};
        canFormatError(result, 1, text, sizeof text);
        tavrel::trace("%s(): canSend -> %s\n", __func__, text);
        return 1;
    }
    return 0;
}

// Bits set in mask are the ones the screen ignores. Mask 0x00F with code 0x123 gives amr 0x7F0 and
// acr 0x120, so 0x120 to 0x12F pass; mask 0x7FF gives 0 and 0, which passes all.
TAVREL_API void DNetTest_SetScreen(uint32_t mask, uint32_t code, uint32_t driverId)
{
    const std::lock_guard lock(installedLock);
    tavrel::CanIfConfig* config = installedFor(driverId);
    tavrel::trace("%s(): mask 0x%X code 0x%X\n", __func__, unsigned(mask), unsigned(code));
    if (!config)
        return;
    if (mask == 0xFFFF) {
        // No 11-bit identifier passes.
        config->amr = 0x800;
        config->acr = 0x800;
    } else {
        const uint32_t amr = ~mask & 0x7FF;
        config->amr = amr;
        config->acr = amr & code;
    }
    tavrel::trace("%s(): AMR 0x%03X ACR 0x%03X\n", __func__, unsigned(config->amr.load()),
                  unsigned(config->acr.load()));
}

// Returns 1 once the rate is changed, otherwise 0. Only the low byte of baudIndex counts, so 0x101
// is taken as 1; if canSetBaudrate fails, config->baud keeps its old value.
TAVREL_API int32_t DNetTest_ReConfig(uint32_t driverId, uint32_t baudIndex)
{
    uint32_t baud = 0;
    if (!tavrel::deviceNetBaud(baudIndex & 0xFF, baud)) {
        tavrel::trace("%s(): illegal baud index %u\n", __func__, unsigned(baudIndex & 0xFF));
        return 0;
    }
    const std::lock_guard lock(installedLock);
    tavrel::CanIfConfig* config = installedFor(driverId);
    if (!config)
        return 0;
    if (const VYLAN_RESULT result = canSetBaudrate(config->handle, baud); result != VYLAN_SUCCESS) {
        tavrel::trace("%s(): canSetBaudrate(%u) -> 0x%X\n", __func__, unsigned(baud), unsigned(result));
        return 0;
    }
    config->baud = baud;
    return 1;
}

}  // extern "C"
