// Load, open and close of the gateway plug-in, and its operation table.

#include "command.h"
#include "connection.h"
#include "context.h"
#include "control.h"
#include "gateway_config.h"
#include "transfer.h"

#include "win/messagebox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netdb.h>

namespace vylaneth {
namespace {

CanEthContext* contexts = nullptr;
// Set once every context has its mutex and settings; while it is false, the array may be null and
// must not be indexed.
bool loaded = false;

uint32_t notImplemented(VylanPluginRecord*)
{
    return VYLAN_NOT_IMPLEMENTED;
}

// One function serves four table slots; the table pairs Timestamped with CMSG_T and the plain
// slots with CMSG.
template <bool Timestamped, bool Blocking, typename Record>
uint32_t receive(VylanPluginRecord* record, Record* records, int32_t* count)
{
    return canEthReceive(record, records, count, Timestamped, Blocking);
}

template <bool Blocking>
uint32_t transmit(VylanPluginRecord* record, const CMSG* frames, int32_t* count)
{
    return canEthTransmit(record, frames, count, Blocking);
}

uint32_t canEthClose(VylanPluginRecord* record);

const VylanPluginOps kOperations = [] {
    VylanPluginOps ops{};
    ops.close = canEthClose;
    ops.unused1 = notImplemented;
    ops.take = receive<false, false, CMSG>;
    ops.read = receive<false, true, CMSG>;
    ops.send = transmit<false>;
    ops.write = transmit<true>;
    ops.status = canEthStatus;
    ops.ioctl = canEthIoctl;
    ops.takeT = receive<true, false, CMSG_T>;
    ops.readT = receive<true, true, CMSG_T>;
    // Spare slots get a function rather than null, so a call through one returns a result code.
    for (auto& slot : ops.unused)
        slot = notImplemented;
    ops.end = VYLAN_PLUGIN_TABLE_END;
    return ops;
}();

void createContextLocks(CanEthContext& context)
{
    // A context is reused by later opens, and its locks must not be set up twice. The context
    // mutex is absent from the list because the open already holds it; loading creates it.
    if (context.locksCreated)
        return;
    for (QormMutex* mutex : {&context.sequenceLock, &context.replyLock, &context.cmdLock, &context.timeLock,
                             &context.rangeLock, &context.sendLock})
        qormMutexInit(mutex);
    qormCondInit(&context.replyCond);
    qormCondInit(&context.txCond);
    context.locksCreated = true;
}

uint32_t resolvePeer(CanEthContext& context)
{
    in_addr address{};
    // A dotted IPv4 address needs no name lookup; anything else goes to the resolver, and an empty
    // name fails without asking it.
    if (context.PeerName[0] && inet_pton(AF_INET, context.PeerName, &address) == 1) {
        context.address = address.s_addr;
        return VYLAN_SUCCESS;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!context.PeerName[0] || getaddrinfo(context.PeerName, nullptr, &hints, &found) != 0 || !found)
        return VYLAN_SOCK_HOST_NOT_FOUND;
    // The hints allow IPv4 results alone, which makes this cast valid; the first result is used.
    context.address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return VYLAN_SUCCESS;
}

uint32_t resolveContext(CanEthContext& context)
{
    context.gatewayNet = 0;
    if (const uint32_t result = resolvePeer(context))
        return result;
    // 0 is a valid handle index, so an empty filter list has to be filled with -1.
    for (auto& list : context.filter)
        std::fill(std::begin(list), std::end(list), -1);
    context.cmdFlags = 0;
    context.txWake = 0;
    context.bitrate = kNoBitrate;
    context.txWrite = context.txRead = 0;
    context.txRingSize = kTxRingSize;
    for (auto& record : context.txRing) {
        std::fill(std::begin(record), std::end(record), 0);
        record[0] = 'C', record[1] = 'T', record[2] = 'X', record[3] = 'M';
    }
    context.cmdTimer = qormTimerCreate(cmdTimeoutTimer, &context);
    if (context.cmdTimer == QORM_NO_TIMER)
        return uint32_t(errno);
    context.socket = -1;
    context.connected = context.sessionOpen = context.txFailed = 0;
    context.lastDrop = now();
    // Set last: after a failure above, the context still counts as unresolved and the next open
    // starts over.
    context.resolved = 1;
    return VYLAN_SUCCESS;
}

void freeHandle(VylanPluginRecord* record, CanEthHandle* h)
{
    // The timers go first because their callbacks are given the handle. Either may be missing when
    // an open failed early.
    if (h->rxTimer != QORM_NO_TIMER)
        qormTimerDelete(h->rxTimer);
    if (h->txTimer != QORM_NO_TIMER)
        qormTimerDelete(h->txTimer);
    qormCondDestroy(&h->rxCond);
    qormCondDestroy(&h->txCond);
    delete[] h->rxRing;
    delete[] h->txQueue;
    delete h;
    record->priv = nullptr;
}

// Undoes a partial open. A non-null context means the caller holds its mutex, which is released
// here before the handle is freed.
uint32_t failOpen(VylanPluginRecord* record, CanEthHandle* h, CanEthContext* context, uint32_t result)
{
    if (context) {
        if (h->index >= 0) {
            context->handles[h->index] = nullptr;
            // The failing handle was not yet counted, so 0 means that no other handle uses the
            // context. Then running threads are ended; if none were started, the command timer is
            // removed and the next open resolves the peer again.
            if (context->openHandles == 0 && context->threadsStarted)
                endComThreads(*context);
            else if (context->openHandles == 0 && context->cmdTimer != QORM_NO_TIMER) {
                qormTimerDelete(context->cmdTimer);
                context->cmdTimer = QORM_NO_TIMER;
                context->resolved = 0;
            }
        }
        qormMutexUnlock(&context->lock);
    }
    freeHandle(record, h);
    std::free(record->info);
    record->info = nullptr;
    record->state = -1;
    // A failed open leaves no usable handle behind.
    record->magic = VYLAN_PLUGIN_CLOSED;
    return result;
}

int findContext(int32_t net)
{
    // If two instances share a net number, the lower one is found.
    for (int i = 0; i < kContexts; ++i)
        if (contexts[i].Net == net)
            return i;
    return -1;
}

uint32_t canEthClose(VylanPluginRecord* record)
{
    // A magic of 0 is accepted as well. A second close fails on priv, which the first one cleared.
    if (!record || (record->magic != VYLAN_PLUGIN_MAGIC && record->magic != 0) || !record->priv)
        return VYLAN_INVALID_HANDLE;
    auto* h = static_cast<CanEthHandle*>(record->priv);
    CanEthContext& context = contextOf(*h);
    qormMutexLock(&context.lock);
    // From here on handleOf gives null for this record, so new calls are refused and calls that
    // look again after a wait leave the handle alone.
    record->magic = VYLAN_PLUGIN_CLOSED;
    // Wakes a blocked reader, then a blocked writer, and waits for each to clear its flag. The
    // mutex is released for the sleep so that the woken thread can take it. Each wait is limited
    // to 100 rounds of 100 ms, about 10 seconds.
    for (auto [cond, flag] : {std::pair{&h->rxCond, kReaderBlocked}, std::pair{&h->txCond, kWriterBlocked}})
        for (int round = 0; round < 100; ++round) {
            qormCondSignal(cond);
            if (!(h->flags & flag))
                break;
            qormMutexUnlock(&context.lock);
            sleepMs(100);
            qormMutexLock(&context.lock);
        }
    context.handles[h->index] = nullptr;
    h->idCount = 0;
    for (auto& list : context.filter) {
        // Closing index 5 turns 3, 5, 7, -1 into 3, 7, -1, -1: the entries stay packed and the
        // list keeps its end mark.
        int32_t* end = std::remove(std::begin(list), std::end(list), h->index);
        std::fill(end, std::end(list), -1);
    }
    --context.openHandles;
    record->state = -1;
    if (context.openHandles == 0)
        endComThreads(context);
    qormMutexUnlock(&context.lock);
    // Timer callbacks take the context mutex: delete the timers without it,
    // so that a callback in progress finishes before the handle goes.
    freeHandle(record, h);
    return VYLAN_SUCCESS;
}

void load()
{
    QormInfo info{};
    // The version is judged only when the library reports the full structure size. Returning early
    // leaves loaded false, so later opens find no net.
    if (qormInfo(&info, sizeof info) == QORM_INFO_SIZE && info.version < 0x1601) {
        char text[160];
        std::snprintf(text, sizeof text, "libqorm.dll %#x found.\nMinimum version needed by vylaneth.dll is %#x!",
                      unsigned(info.version), 0x1601u);
        win::MessageBoxA(nullptr, text, "vylaneth.dll: Invalid libqorm.dll version", win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    const auto key = openGatewayConfigKey();
    if (!key)
        return;
    contexts = new CanEthContext[kContexts];
    for (int i = 0; i < kContexts; ++i) {
        // Needed before the first open, which locks the context before it creates the other locks.
        qormMutexInit(&contexts[i].lock);
        contexts[i].instance = i;
        readGatewayConfig(*key, i, contexts[i]);
    }
    loaded = true;
}

}  // namespace

CanEthContext& context(int index)
{
    return contexts[index];
}

// Takes no lock itself. A result obtained before a wait may be stale, so callers look again once
// they hold the context mutex.
CanEthHandle* handleOf(const VylanPluginRecord* record)
{
    if (!record || record->magic != VYLAN_PLUGIN_MAGIC || !record->priv)
        return nullptr;
    return static_cast<CanEthHandle*>(record->priv);
}

uint64_t now()
{
    uint64_t nanoseconds = 0;
    qormTimeGet(&nanoseconds);
    return nanoseconds;
}

void sleepMs(uint64_t milliseconds)
{
    const uint64_t nanoseconds = milliseconds * 1000000;
    qormSleep(&nanoseconds);
}

void armTimer(QormTimer timer, uint64_t nanoseconds)
{
    // A time of 0 makes the same setting as disarmTimer, so a zero timeout leaves the timer off.
    const QormTimerSpec dueOnce{nanoseconds, 0};
    qormTimerSet(timer, 0, &dueOnce, nullptr);
}

void disarmTimer(QormTimer timer)
{
    const QormTimerSpec never{0, 0};
    qormTimerSet(timer, 0, &never, nullptr);
}

__attribute__((constructor)) void loadPlugin()
{
    load();
}

// The threads run code of this library: end them before it can go.
__attribute__((destructor)) void unloadPlugin()
{
    if (!loaded)
        return;
    for (int i = 0; i < kContexts; ++i) {
        CanEthContext& context = contexts[i];
        Locked guard(context.lock);
        if (context.threadsStarted)
            endComThreads(context);
    }
}

}  // namespace vylaneth

using namespace vylaneth;

// Opens a handle in stages: record, net lookup, context, slot, timers, queues, threads. Each
// failure after the handle is allocated goes through failOpen, which gets the context only once
// its mutex is locked.
extern "C" __attribute__((visibility("default"))) uint32_t canOpenEth(int32_t net, uint32_t mode, int32_t txQueueSize,
                                                                      int32_t rxQueueSize, int32_t txTimeout,
                                                                      int32_t rxTimeout, VylanPluginRecord* record)
{
    if (!record || record->magic != VYLAN_PLUGIN_MAGIC)
        return VYLAN_INVALID_HANDLE;
    auto* h = new (std::nothrow) CanEthHandle;
    if (!h)
        return VYLAN_INSUFFICIENT_RESOURCES;
    record->ops = &kOperations;
    record->priv = h;
    record->info = std::calloc(1, sizeof(VylanPluginInfo));
    if (!record->info)
        return failOpen(record, h, nullptr, VYLAN_INSUFFICIENT_RESOURCES);
    auto* info = static_cast<VylanPluginInfo*>(record->info);
    info->tag = VYLAN_PLUGIN_INFO_TAG;
    info->version = VYLAN_PLUGIN_INTERFACE_VERSION;
    info->slots = VYLAN_PLUGIN_SLOTS;
    qormCondInit(&h->rxCond);
    qormCondInit(&h->txCond);
    h->record = record;
    const int index = loaded ? findContext(net) : -1;
    if (index < 0)
        return failOpen(record, h, nullptr, VYLAN_NET_NOT_FOUND);
    CanEthContext& context = vylaneth::context(index);
    qormMutexLock(&context.lock);
    // Settings are reread only while no handle is open, since open handles share them. They go
    // into a temporary first, so a changed net number refuses the open without altering the
    // context.
    if (context.openHandles == 0) {
        if (const auto key = openGatewayConfigKey()) {
            CanEthContext reread;
            readGatewayConfig(*key, context.instance, reread);
            if (reread.Net != context.Net)
                return failOpen(record, h, &context, VYLAN_NET_NOT_FOUND);
            std::copy(std::begin(reread.PeerName), std::end(reread.PeerName), context.PeerName);
            context.port = reread.port;
            context.CmdTimeout = reread.CmdTimeout;
            context.ConnTimeout = reread.ConnTimeout;
            context.KeepAliveTime = reread.KeepAliveTime;
            context.ServerSendTimeout = reread.ServerSendTimeout;
            context.TCPNoDelay = reread.TCPNoDelay;
        }
    }
    if (!context.resolved)
        if (const uint32_t result = resolveContext(context))
            return failOpen(record, h, &context, result);
    createContextLocks(context);
    record->state = 0;
    h->context = index;
    h->mode = mode;
    h->idCount = 0;
    // Takes the lowest free slot; its number is what the filter lists store for this handle.
    for (int slot = 0; slot < kHandleSlots && h->index < 0; ++slot)
        if (!context.handles[slot]) {
            h->index = slot;
            context.handles[slot] = record;
        }
    if (h->index < 0)
        return failOpen(record, h, &context, VYLAN_INSUFFICIENT_RESOURCES);
    if (txTimeout < 0 || rxTimeout < 0)
        return failOpen(record, h, &context, VYLAN_INVALID_PARAMETER);
    h->txTimeout = uint64_t(txTimeout) * 1000000;
    h->rxTimeout = uint64_t(rxTimeout) * 1000000;
    h->rxTimer = qormTimerCreate(rxTimeoutTimer, h);
    h->txTimer = qormTimerCreate(txTimeoutTimer, h);
    if (h->rxTimer == QORM_NO_TIMER || h->txTimer == QORM_NO_TIMER)
        return failOpen(record, h, &context, VYLAN_INSUFFICIENT_RESOURCES);
    // One entry stays unused, so that equal read and write positions can mean empty. A request for
    // 100 frames gives 101 entries, 0 gives 2 and 100000 is cut to 16385.
    h->rxSize = std::clamp(rxQueueSize, 1, 0x4000) + 1;
    h->txSize = std::clamp(txQueueSize, 1, 0x4000) + 1;
    h->rxRing = new (std::nothrow) QueueEntry[size_t(h->rxSize)]();
    h->txQueue = new (std::nothrow) QueueEntry[size_t(h->txSize)]();
    if (!h->rxRing || !h->txQueue)
        return failOpen(record, h, &context, VYLAN_INSUFFICIENT_RESOURCES);
    if (const uint32_t result = startComThreads(context))
        return failOpen(record, h, &context, result);
    // Counted after the last step that can fail, because failOpen reads the count as the number of
    // other handles.
    ++context.openHandles;
    qormMutexUnlock(&context.lock);
    return VYLAN_SUCCESS;
}

// Exported under a second name; arguments and result pass through unchanged.
extern "C" __attribute__((visibility("default"))) uint32_t canOpenPlugin(int32_t net, uint32_t mode,
                                                                         int32_t txQueueSize, int32_t rxQueueSize,
                                                                         int32_t txTimeout, int32_t rxTimeout,
                                                                         VylanPluginRecord* record)
{
    return canOpenEth(net, mode, txQueueSize, rxQueueSize, txTimeout, rxTimeout, record);
}
