/*
 * Sends one command record to the gateway over the shared stream and waits for the reply with the
 * same sequence number. A synchronous exchange reads the socket itself, which suits the receive
 * thread while it sets up a session. An asynchronous one sleeps until that thread passes a reply
 * to deliverReply, or until the timer or wakeCommandWaiter ends the wait. cmdBuffer holds first
 * the request and then the reply, so cmdLock admits one asynchronous command at a time, while
 * replyLock guards the buffer and its flags.
 */
#include "command.h"

#include "connection.h"
#include "wire.h"

#include <algorithm>
#include <cstring>

namespace vylaneth {
namespace {

// Runs from 0 to 0x7FFFFFFF and starts over, so the top bit stays free. Synchronous exchanges set
// that bit, which keeps their numbers apart from the asynchronous ones.
uint32_t nextSequence(CanEthContext& context)
{
    Locked guard(context.sequenceLock);
    context.sequence = context.sequence >= 0x7FFFFFFF ? 0 : context.sequence + 1;
    return context.sequence;
}

// The buffer needs room for the header and length bytes. A null payload with a length sends that
// many zeros.
void buildRequest(uint8_t* buffer, uint32_t sequence, uint32_t command, const void* payload, int32_t length)
{
    put32(buffer, kMagicCommand);
    put32(buffer + kCmdSequence, sequence);
    put32(buffer + kCmdCode, command);
    put32(buffer + kCmdNet, 0);
    put32(buffer + kCmdLength, uint32_t(length));
    put32(buffer + kCmdStatus, 0);
    if (length > 0) {
        if (payload)
            std::memcpy(buffer + kCmdHeaderSize, payload, size_t(length));
        else
            std::memset(buffer + kCmdHeaderSize, 0, size_t(length));
    }
}

// Sends one whole request: bytes sent, or -1 with a send error, -2 short.
long sendCmdFrame(CanEthContext& context, uint8_t* request)
{
    // The size comes from the header, so buildRequest must have filled it in. sendLock then keeps
    // the request from landing in the middle of the transmit thread's records.
    const size_t size = kCmdHeaderSize + get32(request + kCmdLength);
    Locked guard(context.sendLock);
    bool failed = false;
    const size_t sent = sendAllTimed(context.CmdTimeout, context.socket, context, request, size, failed);
    if (sent == size)
        return long(size);
    put32(request + kCmdStatus, 0xFFFFFFFF);
    if (sent > 0)  // a torn request leaves the stream out of step
        context.txFailed = 1;
    return failed || sent > 0 ? -1 : -2;
}

// Without a length pointer the request's length is the limit. With *length at 4, a reply of 8
// bytes is cut to 4 and *length stays 4; a reply of 2 bytes sets it to 2.
void copyReply(void* payload, int32_t* length, int32_t requestLength, const uint8_t* reply, uint32_t replyLength)
{
    if (!payload)
        return;
    if (length) {
        const uint32_t room = uint32_t(std::max(*length, 0));
        std::memcpy(payload, reply, std::min(replyLength, room));
        if (replyLength <= room)
            *length = int32_t(replyLength);
    } else {
        std::memcpy(payload, reply, std::min(replyLength, uint32_t(std::max(requestLength, 0))));
    }
}

bool recordGone(const VylanPluginRecord* record)
{
    return record && !handleOf(record);
}

uint32_t synchronous(void* payload, int32_t* length, uint32_t command, int32_t requestLength, CanEthContext& context)
{
    uint8_t request[kCmdHeaderSize + kMaxPayload];
    const uint32_t sequence = nextSequence(context) | 0x80000000u;
    buildRequest(request, sequence, command, payload, requestLength);
    if (sendCmdFrame(context, request) < 0)
        return VYLAN_SOCK_CMD_TIMEOUT;
    // Four command timeouts for the whole exchange, in nanoseconds: a CmdTimeout of 1000 ms gives
    // 4 s, however many unrelated records arrive meanwhile.
    const uint64_t limit = now() + 4 * uint64_t(context.CmdTimeout) * 1000000;
    uint8_t reply[kCmdHeaderSize + kMaxPayload];
    while (now() < limit && context.rxThread.run == 1 && !context.txFailed &&
           (context.connected || context.sessionOpen)) {
        const long size = recvGatewayFrame(context, context.socket, reply, context.CmdTimeout);
        if (size <= 0)
            return VYLAN_SOCK_CMD_TIMEOUT;
        // Records that are not the awaited reply are dropped here, as no other reader is there to
        // take them.
        if (get32(reply) != kMagicCommand || get32(reply + kCmdSequence) != sequence)
            continue;
        const uint32_t status = get32(reply + kCmdStatus);
        if (status != 0)
            return status;
        copyReply(payload, length, requestLength, reply + kCmdHeaderSize, get32(reply + kCmdLength));
        return VYLAN_SUCCESS;
    }
    return VYLAN_SOCK_CMD_TIMEOUT;
}

uint32_t failedExchange(CanEthContext& context, const VylanPluginRecord* record)
{
    Locked guard(context.lock);
    const uint32_t result = recordGone(record) ? VYLAN_HANDLE_FORCED_CLOSE : VYLAN_SOCK_CMD_TIMEOUT;
    if (context.connected)
        dropConnection(context);
    return result;
}

uint32_t asynchronous(void* payload, int32_t* length, const VylanPluginRecord* record, uint32_t command,
                      int32_t requestLength, CanEthContext& context)
{
    Locked commandGuard(context.cmdLock);
    {
        Locked guard(context.lock);
        if (!context.connected)
            return VYLAN_WRONG_DEVICE_STATE;
    }
    uint8_t* request = context.cmdBuffer;
    // Held from before the send until the wait gives it up, so even an immediate reply cannot be
    // delivered before this thread is ready for it.
    qormMutexLock(&context.replyLock);
    const uint32_t sequence = nextSequence(context);
    buildRequest(request, sequence, command, payload, requestLength);
    context.awaitedSequence = sequence;
    context.cmdFlags &= ~(kReplyArrived | kReplyTimedOut);
    if (sendCmdFrame(context, request) < 0) {
        // Released before failedExchange takes context.lock, because endComThreads takes the two
        // in the opposite order and both threads could block forever.
        qormMutexUnlock(&context.replyLock);
        return failedExchange(context, record);
    }
    armTimer(context.cmdTimer, uint64_t(context.CmdTimeout) * 1000000);
    uint32_t result = VYLAN_SUCCESS;
    for (;;) {
        while (!(context.cmdFlags & kReplyArrived)) {
            context.cmdFlags |= kReplyWaiting;
            qormCondWait(&context.replyCond, &context.replyLock);
            context.cmdFlags &= ~kReplyWaiting;
        }
        // For a reply to an older command the loop waits again. The timer is still running then,
        // since deliverReply stops it only for the awaited number.
        context.cmdFlags &= ~kReplyArrived;
        if ((context.cmdFlags & kReplyTimedOut) || context.rxThread.run != 1) {
            qormMutexUnlock(&context.replyLock);
            return failedExchange(context, record);
        }
        const uint8_t* reply = context.cmdBuffer;
        if (get32(reply + kCmdSequence) != sequence)
            continue;
        const uint32_t status = get32(reply + kCmdStatus);
        if (status == 0)
            copyReply(payload, length, requestLength, reply + kCmdHeaderSize,
                      std::min<uint32_t>(get32(reply + kCmdLength), kMaxPayload));
        else if (status == 0xFFFFFFFE || !context.connected)
            result = VYLAN_WRONG_DEVICE_STATE;
        else
            result = status;
        break;
    }
    qormMutexUnlock(&context.replyLock);
    return result;
}

}  // namespace

// The length check protects the fixed buffers of both paths; a length outside 0 to kMaxPayload
// returns 0xFFFFFFFF with nothing sent.
uint32_t canEthSendCmd(void* payload, int32_t* length, const VylanPluginRecord* record, uint32_t command,
                       int32_t requestLength, CanEthContext& context, Exchange mode)
{
    if (requestLength > kMaxPayload || requestLength < 0)
        return 0xFFFFFFFF;
    return mode == Exchange::Synchronous ? synchronous(payload, length, command, requestLength, context)
                                         : asynchronous(payload, length, record, command, requestLength, context);
}

void deliverReply(CanEthContext& context, const uint8_t* record, long size)
{
    Locked guard(context.replyLock);
    std::memcpy(context.cmdBuffer, record, size_t(size));
    if (get32(record + kCmdSequence) == context.awaitedSequence)
        disarmTimer(context.cmdTimer);
    context.cmdFlags |= kReplyArrived;
    if (context.cmdFlags & kReplyWaiting)
        qormCondSignal(&context.replyCond);
}

void wakeCommandWaiter(CanEthContext& context)
{
    Locked guard(context.replyLock);
    context.cmdFlags |= kReplyArrived | kReplyTimedOut;
    qormCondSignal(&context.replyCond);
}

// Does nothing when nobody waits, so a timer that fires late does not mark a finished exchange as
// timed out.
void cmdTimeoutTimer(QormTimer, void* argument)
{
    auto& context = *static_cast<CanEthContext*>(argument);
    Locked guard(context.replyLock);
    if (context.cmdFlags & kReplyWaiting) {
        context.cmdFlags |= kReplyArrived | kReplyTimedOut;
        qormCondSignal(&context.replyCond);
    }
}

}  // namespace vylaneth
