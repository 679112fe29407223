/*
 * Keeps a TCP connection to the gateway with three threads. The receive thread connects, sets up
 * the session, reads records until the connection drops and then starts over; the transmit thread
 * empties the ring of frame records; the keep-alive thread sends a command after a long silence.
 * In a ThreadSlot, run is 1 to go on, 0 to end and -1 when no thread runs, while state turns
 * positive once the thread is up. dropConnection, called with context.lock held, shuts the socket
 * down but leaves closing it to the receive thread.
 */
#include "connection.h"

#include "command.h"
#include "transfer.h"
#include "wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vylaneth {
namespace {

// Pause between connection attempts, and also the interval at which the other two threads look for
// a connection.
constexpr uint64_t kRetryPauseMs = 250;

// Only the receive thread closes the connection's socket, after its last
// read; senders hold sendLock while they use it.
void releaseSocket(CanEthContext& context)
{
    // The number is swapped for -1 under sendLock, so no sender is still using it when it is
    // closed. The system may give a closed number to another file at once, and a late send would
    // then go there.
    int socket = -1;
    {
        Locked guard(context.sendLock);
        socket = context.socket.exchange(-1);
    }
    if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }
}

// Takes context.lock although the callers of dropConnection hold it already, so this relies on a
// mutex that its owner can lock again.
void abortPendingIo(CanEthContext& context)
{
    Locked guard(context.lock);
    for (auto* record : context.handles)
        if (record && record->priv) {
            auto& handle = *static_cast<CanEthHandle*>(record->priv);
            abortTransmit(handle);
            abortReceive(handle);
        }
}

// Connects without blocking so that ConnTimeout, and not the system's much longer limit, bounds
// the attempt. Returns a blocking socket, or -1 with nothing left open.
int connectPeer(CanEthContext& context)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    // Set before the connecting flag, so that endComThreads finds the socket to shut down when it
    // sees the flag.
    context.connectSocket = socket;
    context.connecting = 1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(context.port);
    // Copied as it stands, so the address must already be in network byte order; the port is
    // converted here.
    peer.sin_addr.s_addr = context.address;
    bool ok = ::connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd descriptor{socket, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // A writable socket only shows that the attempt is over. SO_ERROR tells whether it
        // succeeded, and 0 is the one good answer.
        ok = ::poll(&descriptor, 1, context.ConnTimeout) == 1 && !(descriptor.revents & (POLLERR | POLLHUP)) &&
             ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    context.connecting = 0;
    context.connectSocket = -1;
    if (!ok) {
        ::close(socket);
        return -1;
    }
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK);
    if (context.TCPNoDelay) {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return socket;
}

bool running(const ThreadSlot& slot)
{
    return slot.run == 1;
}

// The set-up commands of a new connection; false ends this attempt.
bool setUpSession(CanEthContext& context, bool reconnection)
{
    // The commands here are synchronous because readRecords does not run yet and nobody else would
    // collect their replies. A failed information command is tolerated and leaves features at 0.
    uint8_t info[40] = {};
    put32(info + 4, 4);
    const bool informed =
        canEthSendCmd(info, nullptr, nullptr, ETHCMD_INFO, 40, context, Exchange::Synchronous) == VYLAN_SUCCESS;
    {
        Locked guard(context.lock);
        context.features = informed ? get16(info + 30) : 0;
    }
    if (!running(context.rxThread))
        return false;
    uint8_t session[4];
    {
        Locked guard(context.lock);
        for (int i = 0; i < 4; ++i)
            session[i] = uint8_t(context.sessionTag >> (8 * i));
    }
    if (canEthSendCmd(session, nullptr, nullptr, ETHCMD_SESSION, 4, context, Exchange::Synchronous) != VYLAN_SUCCESS)
        return false;
    {
        Locked guard(context.lock);
        // The answer times 1024 becomes the new tag, so an answer of 3 gives 3072.
        context.sessionTag = get32(session) * 1024;
    }
    uint8_t word[4];
    put32(word, uint32_t(context.ServerSendTimeout));
    canEthSendCmd(word, nullptr, nullptr, ETHCMD_SERVER_SEND_TIMEOUT, 4, context, Exchange::Synchronous);
    // A first connection is complete here; what follows restores the bit rate and the filters that
    // a gateway may have lost.
    if (!reconnection)
        return true;
    uint8_t rate[4] = {};
    if (canEthSendCmd(rate, nullptr, nullptr, ETHCMD_GET_BAUDRATE, 4, context, Exchange::Synchronous) != VYLAN_SUCCESS)
        return false;
    // A rate reported by the gateway replaces the remembered one. Only when it reports none is the
    // remembered rate sent back, and with neither known nothing is set.
    uint32_t kept = kNoBitrate;
    {
        Locked guard(context.lock);
        if (get32(rate) != kNoBitrate)
            context.bitrate = get32(rate);
        else
            kept = context.bitrate;
    }
    if (kept != kNoBitrate) {
        put32(rate, kept);
        if (canEthSendCmd(rate, nullptr, nullptr, ETHCMD_SET_BAUDRATE, 4, context, Exchange::Synchronous) !=
            VYLAN_SUCCESS)
            return false;
    }
    for (int index = 0; index < kFilterIndexes; ++index) {
        bool enabled = false;
        {
            // The lock covers just the look at the filter, since the command after it can wait for
            // seconds and would block every other user of the context.
            Locked guard(context.lock);
            enabled = context.filter[index][0] != -1;
        }
        if (enabled) {
            put32(word, gatewayWordOf(index));
            canEthSendCmd(word, nullptr, nullptr, ETHCMD_ID_ADD, 4, context, Exchange::Synchronous);
        }
    }
    resetTransmitQueues(context);
    return true;
}

// Returns on a negative size or when the thread is to end; a size of 0 just means another try.
// Replies are delivered without context.lock, while bus frames are dispatched under it.
void readRecords(CanEthContext& context)
{
    uint8_t record[kCmdHeaderSize + kMaxPayload];
    while (running(context.rxThread)) {
        const long size = recvGatewayFrame(context, context.socket, record, context.CmdTimeout);
        if (size == 0)
            continue;
        if (size < 0)
            return;
        if (get32(record) == kMagicCommand) {
            deliverReply(context, record, size);
        } else {
            Locked guard(context.lock);
            dispatchGatewayFrame(context, record);
        }
    }
}

void rxThread(void* argument)
{
    auto& context = *static_cast<CanEthContext*>(argument);
    context.rxThread.state = -1;
    bool first = true;
    while (running(context.rxThread)) {
        context.sessionOpen = 0;
        const int socket = connectPeer(context);
        if (socket < 0) {
            sleepMs(kRetryPauseMs);
            continue;
        }
        context.rxBegin = context.rxEnd = 0;
        context.socket = socket;
        // Set before the commands below, because a synchronous exchange gives up when neither this
        // flag nor connected is set.
        context.sessionOpen = 1;
        if (!first)
            sleepMs(kRetryPauseMs);
        if (!setUpSession(context, !first)) {
            context.sessionOpen = 0;
            releaseSocket(context);
            continue;
        }
        // Set only after the set-up. Until then the transmit thread and asynchronous commands hold
        // back, so the set-up is the only reader of the socket.
        context.connected = 1;
        context.txFailed = 0;
        context.rxThread.state = 1;
        first = false;
        readRecords(context);
        {
            Locked guard(context.lock);
            // Another thread may have dropped the connection already, which is what ended the
            // read. The test avoids aborting the pending transfers a second time.
            if (context.connected)
                dropConnection(context);
        }
        releaseSocket(context);
        context.rxThread.state = -1;
    }
    {
        Locked guard(context.lock);
        if (context.connected)
            dropConnection(context);
        // The wake bit goes with the signal: a transmit thread that is not waiting yet would miss
        // the signal but sees the bit before it waits.
        context.txWake |= 1;
        qormCondSignal(&context.txCond);
    }
    context.sessionOpen = 0;
    releaseSocket(context);
    sleepMs(100);
    context.rxThread.state = 0;
    context.rxThread.run = -1;
}

// The records of the ring from txRead, as far as one contiguous span goes.
void txThread(void* argument)
{
    auto& context = *static_cast<CanEthContext*>(argument);
    context.txThread.state = 1;
    {
        Locked guard(context.lock);
        context.txWake = 0;
    }
    while (running(context.txThread)) {
        if (!context.connected || context.txFailed) {
            sleepMs(kRetryPauseMs);
            continue;
        }
        int from = 0, to = 0;
        {
            Locked guard(context.lock);
            // Waits once and without a loop, since a wake-up with an empty ring just leads round
            // the outer loop again.
            if (context.txWrite == context.txRead && !(context.txWake & 1) && context.connected && !context.txFailed)
                qormCondWait(&context.txCond, &context.lock);
            context.txWake = 0;
            if (context.txWrite == context.txRead)
                continue;
            from = context.txRead;
            // When the records wrap, this pass stops at the end of the ring. In a ring of 8 with
            // txRead 6 and txWrite 2 it sends 6 and 7, txRead becomes 0, and the next pass sends 0
            // and 1.
            to = context.txWrite > context.txRead ? context.txWrite : kTxRingSize;
        }
        // Only this thread moves txRead, and records up to txWrite are
        // complete, so the span can be sent without the mutex.
        const size_t length = size_t(to - from) * kFrameRecordSize;
        bool failed = false;
        size_t sent = 0;
        {
            Locked guard(context.sendLock);
            // Asked again under sendLock, because the connection can drop between the first look
            // and the moment the lock is granted.
            if (!context.connected || context.txFailed)
                continue;
            sent = sendAllTimed(context.CmdTimeout, context.socket, context, context.txRing[from], length, failed);
            // A torn record cannot be resent from its start on a stream:
            // finish it, or give the connection up.
            if (sent % kFrameRecordSize) {
                bool tornFailed = false;
                // If records had 24 bytes, 60 bytes sent would be two records and 12 bytes of a
                // third, so 12 more are needed to complete it.
                const size_t rest = kFrameRecordSize - sent % kFrameRecordSize;
                if (sendAllTimed(context.CmdTimeout, context.socket, context, context.txRing[from] + sent, rest,
                                 tornFailed) == rest)
                    sent += rest;
                else
                    failed = true;
            }
        }
        Locked guard(context.lock);
        // Moved after the send and by whole records, so the slots count as occupied for as long as
        // the socket reads from them. The remainder by the ring size leads back to 0 at its end.
        context.txRead = uint16_t((from + int(sent / kFrameRecordSize)) % kTxRingSize);
        if (failed || sent % kFrameRecordSize) {
            context.txFailed = 1;
            if (context.connected)
                dropConnection(context);
        } else if (sent < length) {
            context.txWake |= 1;  // the next pass must not wait
        }
    }
    context.txThread.run = -1;
}

// Looks every 100 ms how long the gateway has been quiet, and sends a command only once that
// reaches KeepAliveTime. A busy connection therefore carries no extra traffic.
void keepAliveThread(void* argument)
{
    auto& context = *static_cast<CanEthContext*>(argument);
    context.keepAliveThread.state = 1;
    while (running(context.keepAliveThread)) {
        if (!context.connected) {
            sleepMs(kRetryPauseMs);
            continue;
        }
        sleepMs(100);
        uint64_t sinceReceive = 0;
        {
            Locked guard(context.timeLock);
            sinceReceive = now() - context.lastReceive;
        }
        if (!context.connected || sinceReceive < uint64_t(context.KeepAliveTime) * 1000000)
            continue;
        uint8_t word[4];
        put32(word, kKeepAliveWord);
        // Only a timeout counts as a dead connection. Another result means that the gateway
        // answered or that the connection was down already.
        if (canEthSendCmd(word, nullptr, nullptr, ETHCMD_KEEPALIVE, 4, context, Exchange::Asynchronous) ==
            VYLAN_SOCK_CMD_TIMEOUT) {
            Locked guard(context.lock);
            if (context.connected)
                dropConnection(context);
        }
    }
    context.keepAliveThread.run = -1;
    context.keepAliveThread.state = 0;
}

bool startThread(ThreadSlot& slot, const char* name, QormThreadFunction body, CanEthContext& context)
{
    const QormThreadAttr attributes{9, 0, 0x10000, name};
    return qormThreadCreate(&slot.thread, &attributes, body, &context) == 0;
}

// Both 0, not started, and -1, no session yet, count as not up. The deadline is a point in time as
// given by now(), not a duration.
bool waitForState(const ThreadSlot& slot, uint64_t deadline)
{
    while (slot.state <= 0) {
        if (now() >= deadline)
            return false;
        sleepMs(10);
    }
    return true;
}

bool ended(const CanEthContext& context)
{
    return context.rxThread.run == -1 && context.txThread.run != 1 && context.keepAliveThread.run != 1;
}

}  // namespace

// The caller holds context.lock. The flags are cleared before the transfers are aborted, so that
// whoever this wakes already sees the connection as gone.
void dropConnection(CanEthContext& context)
{
    context.connected = 0;
    context.sessionOpen = 0;
    context.lastDrop = now();
    // Shutting the socket down ends the receive thread's read; that thread
    // then closes it.
    const int socket = context.socket;
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    abortPendingIo(context);
}

// The caller must hold context.lock exactly once: it is released while waiting, and a second hold
// would keep the new threads out. It is held again on return, whatever the result.
uint32_t startComThreads(CanEthContext& context)
{
    if (context.threadsStarted)
        return VYLAN_SUCCESS;
    // Set before a thread is created, because each one tests its run flag first and would leave at
    // once without it.
    context.rxThread.run = context.txThread.run = context.keepAliveThread.run = 1;
    context.rxThread.state = context.txThread.state = context.keepAliveThread.state = 0;
    const uint64_t start = now();
    // Covers connecting and set-up together, since the receive thread reports itself up only after
    // both. With 100 ms added below, a ConnTimeout of 3000 waits 3.1 s, and failed attempts are
    // repeated within that time.
    const uint64_t deadline = start + uint64_t(context.ConnTimeout) * 1000000;
    const auto give_up = [&] {
        // A running thread goes from 1 to 0, the request to end. A slot already at -1 stays there,
        // as it has no thread that could answer the request.
        context.rxThread.run = context.rxThread.run == 1 ? 0 : -1;
        context.txThread.run = context.txThread.run == 1 ? 0 : -1;
        context.keepAliveThread.run = context.keepAliveThread.run == 1 ? 0 : -1;
        context.threadsStarted = 1;  // so that the failed open ends them
        return VYLAN_SOCK_CONN_TIMEOUT;
    };
    if (!startThread(context.rxThread, "rxThrd", rxThread, context)) {
        context.rxThread.run = context.txThread.run = context.keepAliveThread.run = -1;
        return uint32_t(errno);
    }
    // The receive thread needs the mutex to deliver: wait without it.
    qormMutexUnlock(&context.lock);
    const bool up = waitForState(context.rxThread, deadline + 100000000) && now() < deadline + 100000000;
    qormMutexLock(&context.lock);
    if (!up) {
        // These two were never started. The receive thread may still be trying to connect and
        // keeps its run at 1 until endComThreads changes it.
        context.txThread.run = context.keepAliveThread.run = -1;
        context.threadsStarted = 1;
        return VYLAN_SOCK_CONN_TIMEOUT;
    }
    if (!startThread(context.txThread, "txThrd", txThread, context)) {
        context.txThread.run = -1;
        return give_up();
    }
    if (!startThread(context.keepAliveThread, "kpAlvThrd", keepAliveThread, context)) {
        context.keepAliveThread.run = -1;
        return give_up();
    }
    qormMutexUnlock(&context.lock);
    // Each thread gets a second of its own, as the second deadline is worked out after the first
    // wait is over. The lock is free meanwhile because the transmit thread needs it to begin.
    const bool started = waitForState(context.txThread, now() + 1000000000ull) &&
                         waitForState(context.keepAliveThread, now() + 1000000000ull);
    qormMutexLock(&context.lock);
    if (!started)
        return give_up();
    context.threadsStarted = 1;
    return VYLAN_SUCCESS;
}

int endComThreads(CanEthContext& context)
{
    for (ThreadSlot* slot : {&context.rxThread, &context.txThread, &context.keepAliveThread}) {
        int32_t expected = 1;
        // Only a 1 is turned into 0. Overwriting the -1 of a thread that has already ended would
        // make the wait below run to its limit.
        slot->run.compare_exchange_strong(expected, 0);
    }
    // Shutting down a socket that is still connecting ends the poll in connectPeer, so the thread
    // need not sit out its ConnTimeout.
    if (context.connecting) {
        context.connecting = 0;
        context.sessionOpen = 0;
        context.lastDrop = now();
        const int socket = context.connectSocket.load();
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
        abortPendingIo(context);
    }
    if (context.connected)
        dropConnection(context);
    wakeCommandWaiter(context);
    // The threads take this lock on their way out and could not end while it is held here.
    qormMutexUnlock(&context.lock);
    // At most 400 rounds of 50 ms, about 20 s, and fewer as soon as the threads are done.
    for (int round = 0; round < 400 && !ended(context); ++round) {
        // Repeated in each round, because a command that starts after an earlier wake-up clears
        // the flags again and would go on waiting.
        wakeCommandWaiter(context);
        {
            Locked guard(context.lock);
            context.txWake |= 1;
            qormCondSignal(&context.txCond);
        }
        sleepMs(50);
    }
    // A thread sets its run flag as its last step: give it time to leave
    // the library's code too.
    sleepMs(20);
    qormMutexLock(&context.lock);
    context.threadsStarted = 0;
    context.resolved = 0;
    // Deleted after the wait, since commands of the keep-alive thread arm this timer for as long
    // as that thread runs.
    qormTimerDelete(context.cmdTimer);
    context.cmdTimer = QORM_NO_TIMER;
    // A 1 tells the caller that a thread did not end in time and may still be using the context.
    return ended(context) ? 0 : 1;
}

}  // namespace vylaneth
