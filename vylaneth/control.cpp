/*
 * Answers I/O control codes and status queries for an open handle, either from the handle's own
 * state or by an exchange with the gateway. The dispatcher resolves the record to its handle and
 * context; codes that need the gateway go through one helper that sends a buffer and finds the
 * reply in that same buffer. The context mutex guards the queue indexes and the cached bitrate but
 * is not held here during an exchange, so a handle touched afterwards is looked up again. Status
 * is built from the information one of these codes fetches.
 */
#include "control.h"

#include "command.h"
#include "transfer.h"
#include "wire.h"

#include <cstring>

namespace vylaneth {
namespace {

uint32_t command(VylanPluginRecord* record, CanEthContext& context, uint32_t code, void* payload, int32_t length,
                 int32_t* replyLength = nullptr)
{
    return canEthSendCmd(payload, replyLength, record, code, length, context, Exchange::Asynchronous);
}

uint32_t readWord(VylanPluginRecord* record, CanEthContext& context, uint32_t code, void* argument)
{
    uint8_t reply[4] = {};
    const uint32_t result = command(record, context, code, reply, 4);
    // A null argument still runs the command and returns its result; a failed command leaves the
    // caller's value as it was.
    if (result == VYLAN_SUCCESS && argument)
        *static_cast<uint32_t*>(argument) = get32(reply);
    return result;
}

uint32_t readQuad(VylanPluginRecord* record, CanEthContext& context, uint32_t code, void* argument)
{
    uint8_t reply[8] = {};
    const uint32_t result = command(record, context, code, reply, 8);
    // Unlike the 32-bit read, a failure stores 0, so the caller does not keep an old value.
    if (argument)
        *static_cast<uint64_t*>(argument) = result == VYLAN_SUCCESS ? get64(reply) : 0;
    return result;
}

uint32_t setTimeout(uint64_t& field, const void* argument)
{
    const int32_t milliseconds = argument ? *static_cast<const int32_t*>(argument) : -1;
    if (milliseconds < 0)
        return VYLAN_INVALID_PARAMETER;
    // Widened before multiplying, because 2500 ms is 2500000000 ns and would overflow 32 signed
    // bits.
    field = uint64_t(milliseconds) * 1000000;
    return VYLAN_SUCCESS;
}

uint32_t setBitrate(VylanPluginRecord* record, CanEthContext& context, uint32_t word)
{
    {
        Locked guard(context.lock);
        // A word equal to the cached one needs no command. kNoBitrate is what a freshly resolved
        // context starts with, so it is sent even when it matches.
        if (word == context.bitrate && word != kNoBitrate)
            return VYLAN_SUCCESS;
        context.bitrate = word;
    }
    uint8_t payload[4];
    put32(payload, word);
    return command(record, context, ETHCMD_SET_BAUDRATE, payload, 4);
}

uint32_t identifierRange(VylanPluginRecord* record, CanEthContext& context, const int32_t* range)
{
    if (!range)
        return VYLAN_INVALID_PARAMETER;
    // The first word carries the disable flag along with the lowest identifier; the flag is split
    // off for the comparison and put back on each identifier below.
    const uint32_t disable = uint32_t(range[0]) & VYLAN_PLUGIN_ID_DISABLE;
    const int64_t first = int64_t(uint32_t(range[0]) & ~VYLAN_PLUGIN_ID_DISABLE);
    const int64_t last = range[1];
    if (first > last)
        return uint32_t(-1);
    Locked guard(context.rangeLock);
    // Both ends are included: 0x100 to 0x102 makes three updates. The 64-bit counter can step past
    // a last value of 0x7FFFFFFF, so the loop ends. The first failure stops it, with the earlier
    // identifiers already updated.
    for (int64_t id = first; id <= last; ++id)
        if (const uint32_t result = canEthIdUpdate(int32_t(uint32_t(id) | disable), record, true))
            return result;
    return VYLAN_SUCCESS;
}

uint32_t raw(VylanPluginRecord* record, CanEthContext& context, void* argument)
{
    struct RawRequest {
        uint32_t length;
        uint8_t* data;
    };
    auto* request = static_cast<RawRequest*>(argument);
    if (!request || !request->data || request->length == 0 || request->length > uint32_t(kMaxPayload))
        return VYLAN_INVALID_PARAMETER;
    // The reply may be longer than the caller's buffer: copy no more than it holds.
    int32_t length = int32_t(request->length);
    const uint32_t result = command(record, context, ETHCMD_RAW, request->data, length, &length);
    // The length is the buffer's size on entry and the reply's size on success; after a failure it
    // stays unchanged.
    if (result == VYLAN_SUCCESS)
        request->length = uint32_t(length);
    return result;
}

uint32_t extended(VylanPluginRecord* record, CanEthContext& context, uint32_t code, void* argument)
{
    switch (code) {
    case 22: {
        uint8_t payload[4];
        put32(payload, argument ? *static_cast<uint32_t*>(argument) : 0);
        return command(record, context, ETHCMD_SET_IOCTL22, payload, 4);
    }
    case 23:
        return readWord(record, context, ETHCMD_GET_IOCTL23, argument);
    case 24: {
        uint8_t reply[80] = {};
        if (!argument)
            return command(record, context, ETHCMD_STATISTICS, nullptr, 0);
        const uint32_t result = command(record, context, ETHCMD_STATISTICS, reply, 80);
        if (result == VYLAN_SUCCESS) {
            auto* out = static_cast<uint8_t*>(argument);
            // The 80 bytes are one quad at 0, sixteen words at 8 to 71 and one quad at 72. Each is
            // converted on its own, then copied bytewise, which asks no alignment of the caller's
            // buffer.
            const uint64_t head = get64(reply), tail = get64(reply + 72);
            std::memcpy(out, &head, 8);
            for (int i = 0; i < 16; ++i) {
                const uint32_t word = get32(reply + 8 + 4 * i);
                std::memcpy(out + 8 + 4 * i, &word, 4);
            }
            std::memcpy(out + 72, &tail, 8);
        }
        return result;
    }
    case 25: {
        uint8_t reply[4] = {};
        const uint32_t result = command(record, context, ETHCMD_CTRL_STATUS, reply, 4);
        if (result == VYLAN_SUCCESS && argument)
            std::memcpy(argument, reply, 4);
        return result;
    }
    default: {
        uint8_t reply[40] = {};
        const uint32_t result = command(record, context, ETHCMD_BITRATE_DETAILS, reply, 40);
        if (result == VYLAN_SUCCESS && argument) {
            auto* out = static_cast<uint8_t*>(argument);
            for (int i = 0; i < 10; ++i) {
                const uint32_t word = get32(reply + 4 * i);
                // Word 4, bytes 16 to 19, is copied as it arrived; the other nine go through
                // get32.
                std::memcpy(out + 4 * i, i == 4 ? reply + 16 : reinterpret_cast<const uint8_t*>(&word), 4);
            }
        }
        return result;
    }
    }
}

}  // namespace

uint32_t canEthIoctl(VylanPluginRecord* record, uint32_t code, void* argument)
{
    CanEthHandle* h = handleOf(record);
    if (!h)
        return VYLAN_INVALID_HANDLE;
    CanEthContext& context = contextOf(*h);
    switch (code) {
    case 1: {
        uint8_t payload[4];
        put32(payload, kFlushWord);
        command(record, context, ETHCMD_FLUSH_RX, payload, 4);
        Locked guard(context.lock);
        // The handle may have been closed during the exchange. Closing changes the record's magic
        // under this same mutex, so a second lookup tells whether h still exists.
        if (handleOf(record))
            h->rxRead = h->rxWrite;
        return VYLAN_SUCCESS;
    }
    case 2: {
        Locked guard(context.lock);
        // Adding the size keeps the difference from going negative after a wrap: size 5, write 1,
        // read 4 gives (1 - 4 + 5) % 5 = 2 waiting frames.
        if (argument)
            *static_cast<int32_t*>(argument) = (h->rxWrite - h->rxRead + h->rxSize) % h->rxSize;
        return VYLAN_SUCCESS;
    }
    case 3:
    case 4:
        if (argument)
            *static_cast<int32_t*>(argument) = int32_t((code == 3 ? h->rxTimeout : h->txTimeout) / 1000000);
        return VYLAN_SUCCESS;
    case 6:
        return readWord(record, context, ETHCMD_SERIAL, argument);
    case 7:
        return readQuad(record, context, ETHCMD_TIMESTAMP_FREQ, argument);
    case 8:
        return readQuad(record, context, ETHCMD_TIMESTAMP, argument);
    case 9:
    case 10: {
        Locked guard(context.lock);
        if (handleOf(record))
            code == 9 ? abortReceive(*h) : abortTransmit(*h);
        return VYLAN_SUCCESS;
    }
    case 11:
    case 12: {
        Locked guard(context.lock);
        return setTimeout(code == 11 ? h->rxTimeout : h->txTimeout, argument);
    }
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: {
        uint16_t features = 0;
        {
            Locked guard(context.lock);
            features = context.features;
        }
        return (features & kExtendedCommands) ? extended(record, context, code, argument) : VYLAN_NOT_SUPPORTED;
    }
    case VYLAN_PLUGIN_IOCTL_SET_BAUDRATE:
        return argument ? setBitrate(record, context, *static_cast<uint32_t*>(argument)) : VYLAN_INVALID_PARAMETER;
    case VYLAN_PLUGIN_IOCTL_GET_BAUDRATE: {
        uint8_t reply[4] = {};
        const uint32_t result = command(record, context, ETHCMD_GET_BAUDRATE, reply, 4);
        if (result == VYLAN_SUCCESS) {
            Locked guard(context.lock);
            // The answer also refreshes the cache, so setting this same word next sends nothing,
            // unless it is kNoBitrate.
            context.bitrate = get32(reply);
            if (argument)
                *static_cast<uint32_t*>(argument) = context.bitrate;
        }
        return result;
    }
    case VYLAN_PLUGIN_IOCTL_ID_RANGE:
        return identifierRange(record, context, static_cast<const int32_t*>(argument));
    case 0x8006: {
        if (!argument)
            return VYLAN_INVALID_PARAMETER;
        auto* info = static_cast<uint8_t*>(argument);
        // The caller's buffer must hold 40 bytes: two request words are written at its start, and
        // the reply lands in the same place.
        put32(info, 0);
        put32(info + 4, 4);
        return command(record, context, ETHCMD_INFO, info, 40);
    }
    case 0x800C:
        return raw(record, context, argument);
    default:
        return VYLAN_NOT_IMPLEMENTED;
    }
}

uint32_t canEthStatus(VylanPluginRecord* record, CAN_IF_STATUS* status)
{
    if (!handleOf(record))
        return VYLAN_INVALID_HANDLE;
    if (!status)
        return VYLAN_INVALID_PARAMETER;
    *status = CAN_IF_STATUS{};
    uint8_t info[40] = {};
    if (const uint32_t result = canEthIoctl(record, 0x8006, info))
        return result;
    status->hardware = get16(info + 12);
    status->firmware = get16(info + 10);
    status->driver = VYLAN_PLUGIN_INTERFACE_VERSION;
    status->dll = 0;
    // Bytes 14 and 15 fill the low half and byte 32 the top eight bits: 0x0012 with 0x03 gives
    // 0x03000012.
    status->boardstatus = get16(info + 14) | uint32_t(info[32]) << 24;
    std::memcpy(status->boardid, info + 16, 14);
    status->features = get16(info + 30) & 0x863;
    return VYLAN_SUCCESS;
}

}  // namespace vylaneth
