// The library's entry points over one process-wide state.

#include "nodix/nodix.h"

#include "adapters.h"
#include "client_table.h"
#include "deadline.h"
#include "diagnostics.h"
#include "options.h"
#include "packet.h"
#include "transport.h"
#include "worker.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace nodix {
namespace {

constexpr uint16_t kLibraryVersion = 0x1605;

// The worker holds references to transport and clients, so both are declared before it: they are
// constructed earlier and destroyed later. The pending request lives on between the calls that add
// options and the one that sends it.
struct Library {
    int references = 0;
    Transport transport;
    ClientTable clients;
    bool clientsOpen = false;
    Request pending;
    Worker worker{transport, clients};
    bool callbackMode = false;
};

Library& library()
{
    static Library state;
    return state;
}

// Guards the reference count against init and cleanup on two threads.
std::mutex& lifecycleMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Also undoes an open that failed halfway, so the two flags tell which parts were really started.
// The worker stops first because it uses the transport and the client table closed after it.
void closeLibrary(Library& lib)
{
    if (lib.callbackMode)
        lib.worker.stop();
    lib.callbackMode = false;
    lib.transport.close();
    if (lib.clientsOpen)
        lib.clients.close();
    lib.clientsOpen = false;
    lib.pending.clear();
    lib.references = 0;
}

// Opens the parts in the order in which they depend on each other, with the worker last, once
// transport and table are ready for it. Each failure goes through closeLibrary, which also sets
// the count back to 0, so a later nodixInit starts afresh.
int openLibrary(Library& lib, int maxClients, NodixCallback callback)
{
    lib.references = 1;
    const auto adapters = enumerateUDPAdapters();
    if (adapters.empty()) {
        printError(errno, "enumerateUDPAdapters");
        closeLibrary(lib);
        return NODIX_NO_ADAPTERS;
    }
    if (const int result = lib.transport.open(adapters); result != NODIX_OK) {
        closeLibrary(lib);
        return result;
    }
    lib.clientsOpen = lib.clients.open(maxClients);
    if (!lib.clientsOpen) {
        closeLibrary(lib);
        return NODIX_MUTEX;
    }
    if (!callback)
        return NODIX_OK;
    if (!lib.worker.start(callback)) {
        std::printf("Error starting worker thread\n");
        std::fflush(stdout);
        closeLibrary(lib);
        return NODIX_WORKER_THREAD;
    }
    // Set only after a successful start, so that closeLibrary never stops a worker that did not
    // start.
    lib.callbackMode = true;
    return NODIX_OK;
}

bool isReply(std::span<const uint8_t> datagram)
{
    return isPacket(datagram) && packetType(datagram) == NODIX_TYPE_REPLY;
}

// Uses up the whole time-out, since the number of devices that will answer is unknown. A receive
// error is printed and does not end the wait.
void collectReplies(Library& lib, int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    while (!deadline.passed()) {
        const Transport::Received received = lib.transport.receive(deadline.remainingMs());
        if (received.result < 0)
            printError(-received.result, "recvFromAll{2}");
        else if (isReply(received.datagram))
            lib.clients.store(received.datagram);
    }
}

// Waits for the target's acknowledgement (0) or rejection (-1); anything
// else, a late discovery reply included, decides nothing.
int awaitVerdict(Library& lib, const Mac& target, int timeoutMs)
{
    // One deadline covers the whole wait, so unrelated packets do not extend it: with 1000 ms and
    // a stray packet after 300, the next receive gets about 700.
    const Deadline deadline(timeoutMs);
    while (!deadline.passed()) {
        const Transport::Received received = lib.transport.receive(deadline.remainingMs());
        if (received.result < 0) {
            printError(-received.result, "recvFromAll{3}");
            continue;
        }
        // Other devices may be heard as well, so only a packet with the target's hardware address
        // can decide.
        if (!isPacket(received.datagram) || packetMac(received.datagram) != target)
            continue;
        if (packetType(received.datagram) == NODIX_TYPE_ACK)
            return NODIX_OK;
        if (packetType(received.datagram) == NODIX_TYPE_NACK)
            return NODIX_FAILED;
    }
    return NODIX_FAILED;
}

}  // namespace
}  // namespace nodix

using namespace nodix;

// Only the first call opens anything. A later one is counted and returns NODIX_STILL_OPEN, and its
// maxClients and callback are ignored.
extern "C" int nodixInit(int maxClients, NodixCallback callback)
{
    std::lock_guard guard(lifecycleMutex());
    Library& lib = library();
    if (lib.references > 0) {
        ++lib.references;
        return NODIX_STILL_OPEN;
    }
    return openLibrary(lib, maxClients, callback);
}

// Undoes one nodixInit. After two of them, the first cleanup returns NODIX_STILL_OPEN and only the
// second closes the library.
extern "C" int nodixCleanup(void)
{
    std::lock_guard guard(lifecycleMutex());
    Library& lib = library();
    if (lib.references <= 0)
        return NODIX_NOT_INITIALISED;
    if (lib.references > 1) {
        --lib.references;
        return NODIX_STILL_OPEN;
    }
    closeLibrary(lib);
    return NODIX_OK;
}

extern "C" int nodixEnumerate(unsigned flags, int timeoutMs)
{
    Library& lib = library();
    if (lib.references <= 0)
        return NODIX_NOT_INITIALISED;
    // Without this bit, clients found by earlier calls stay in the table.
    if (flags & 1u)
        lib.clients.clear();
    Request discover;
    discover.makeDiscover();
    lib.transport.sendToAll(discover.bytes());
    // In callback mode the call returns right after sending and ignores the time-out, as the
    // worker takes in the replies.
    if (!lib.callbackMode)
        collectReplies(lib, timeoutMs);
    return NODIX_OK;
}

extern "C" int nodixGetNumClients(int* count)
{
    Library& lib = library();
    if (lib.references <= 0)
        return NODIX_NOT_INITIALISED;
    *count = lib.clients.count();
    return NODIX_OK;
}

extern "C" int nodixGetOption(int clientIndex, int ordinal, NodixOptDesc* option)
{
    Library& lib = library();
    if (lib.references <= 0)
        return NODIX_NOT_INITIALISED;
    // The descriptor is copied out inside the lambda, so the caller gets no pointer into the
    // stored reply.
    return lib.clients.withReply(
        clientIndex, [&](std::span<const uint8_t> reply) { return optionByOrdinal(reply, ordinal, *option); });
}

extern "C" int nodixGetConfData(int clientIndex, NodixOptDesc* desc, void* buffer)
{
    Library& lib = library();
    if (lib.references <= 0)
        return NODIX_NOT_INITIALISED;
    return lib.clients.withReply(clientIndex, [&](std::span<const uint8_t> reply) {
        return readOptionValue(reply, *desc, static_cast<uint8_t*>(buffer));
    });
}

// Only collects options, and nothing is sent before nodixConfigure. A configuration therefore
// begins with a null descriptor, followed by one call per option.
extern "C" int nodixSetConfData(const NodixOptDesc* desc, const void* data)
{
    Request& pending = library().pending;
    if (!desc) {
        pending.clear();
        return NODIX_OK;
    }
    return pending.appendOption(*desc, static_cast<const uint8_t*>(data)) ? NODIX_OK : NODIX_ROOM_TOO_SMALL;
}

extern "C" int nodixConfigure(const uint8_t* mac, int clientIndex, const char* password, int timeoutMs)
{
    Library& lib = library();
    if (lib.references <= 0)
        return NODIX_NOT_INITIALISED;
    // A given hardware address wins and clientIndex is then ignored. Otherwise the address is
    // taken from the client's last reply, and a failed lookup ends the call before anything is
    // sent.
    Mac target{};
    if (mac) {
        std::copy_n(mac, kMacSize, target.begin());
    } else {
        const int result = lib.clients.withReply(clientIndex, [&](std::span<const uint8_t> reply) {
            target = packetMac(reply);
            return NODIX_OK;
        });
        if (result != NODIX_OK)
            return result;
    }
    lib.pending.makeConfigSet(target, password);
    // The request goes out through the transport to all, and the address inside it names the
    // device meant. The options are not cleared here; a null descriptor does that before the next
    // configuration.
    lib.transport.sendToAll(lib.pending.bytes());
    // Here success means only that the request was handed to the transport; the device's verdict
    // arrives through the callback.
    if (lib.callbackMode)
        return NODIX_OK;
    return awaitVerdict(lib, target, timeoutMs);
}

// Needs no open library, since two of the numbers are constants and the third is asked from
// libqorm on each call.
extern "C" int nodixGetVersion(NodixVersion* version)
{
    if (!version)
        return NODIX_FAILED;
    QormInfo info{};
    qormInfo(&info, QORM_INFO_SIZE);
    version->library = kLibraryVersion;
    version->protocol = kProtocolVersion;
    version->qorm = info.version;
    return NODIX_OK;
}
