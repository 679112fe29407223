/*
 * Takes a device from the driver's set-up through power changes to its clean-up, and serves the
 * Unix sockets on which clients reach it. Device is the driver's face and forwards to DeviceState,
 * which holds the state. Each listener gets an accept thread once the device has started; each
 * accepted client becomes a Connection with a thread of its own, listed in connections_ until it
 * ends. pnpMutex_ lets one power or removal step run at a time and is held across the driver's
 * callbacks, while mutex_ guards flags and lists and is released before them. To take a device
 * down, call stopAccepting, disconnectClients and shutDown in that order.
 */
#include "connection.h"
#include "host.h"

#include "wdfhost/wire_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wdf {
namespace {

constexpr const char* kDevicePrefix = "\\Device\\";

// A path ending in a backslash gives an empty string, which addListener refuses; a path without
// any backslash is returned whole.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- DeviceInit ----------------------------------------------------------------

DeviceInit::DeviceInit(unsigned boardIndex, std::string boardKeyPath)
    : boardIndex_(boardIndex), boardKeyPath_(std::move(boardKeyPath))
{ }

// Something must follow the prefix: "\Device\Board0" is taken, "\Device\" alone is refused and
// leaves the earlier name in place.
NTSTATUS DeviceInit::assignName(const std::string& name)
{
    if (name.rfind(kDevicePrefix, 0) != 0 || name.size() == std::strlen(kDevicePrefix))
        return STATUS_OBJECT_NAME_INVALID;
    name_ = name;
    return STATUS_SUCCESS;
}

NTSTATUS DeviceInit::assignSddl(const std::string& sddl)
{
    if (sddl.rfind("D:", 0) != 0)
        return STATUS_INVALID_PARAMETER;
    sddl_ = sddl;
    return STATUS_SUCCESS;
}

NTSTATUS DeviceInit::openDeviceKey(RegistryKey& key) const
{
    return openRegistryKey(boardKeyPath_ + "\\Device Parameters", key);
}

// ---- Device --------------------------------------------------------------------

NTSTATUS Device::create(DeviceInit& init, std::function<void(Device&)> contextCleanup, Device** device)
{
    // One DeviceInit makes at most one device, and only while a host exists.
    if (init.created_ || !currentHost())
        return STATUS_INVALID_DEVICE_REQUEST;
    auto state = std::make_unique<DeviceState>(*currentHost(), currentHost()->driver(), init);
    state->contextCleanup = std::move(contextCleanup);
    // The state needs a pointer back to the Device that owns it, since the driver's callbacks take
    // a Device; the raw pointer is kept because the state is moved away on the next line.
    auto* raw = state.get();
    init.created_ = std::make_unique<Device>(std::move(state));
    raw->device = init.created_.get();
    *device = init.created_.get();
    return STATUS_SUCCESS;
}

Device::Device(std::unique_ptr<DeviceState> state) : state_(std::move(state))
{ }
Device::~Device() = default;

const std::string& Device::name() const
{
    return state_->name;
}
Driver& Device::driver() const
{
    return state_->driver;
}
unsigned Device::boardIndex() const
{
    return state_->boardIndex;
}

NTSTATUS Device::createDefaultQueue(QueueConfig config, Queue** queue)
{
    if (state_->queue)
        return STATUS_INVALID_DEVICE_REQUEST;
    auto created = std::make_unique<Queue>(*state_, std::move(config));
    state_->queue = std::move(created);
    if (queue)
        *queue = state_->queue.get();
    return STATUS_SUCCESS;
}

Queue* Device::defaultQueue() const
{
    return state_->queue.get();
}

NTSTATUS Device::createSymbolicLink(const std::string& linkName)
{
    return state_->addListener(linkName);
}
NTSTATUS Device::deleteSymbolicLink(const std::string& linkName)
{
    return state_->removeListener(linkName);
}
// Succeeds without registering anything: clients reach the device through the sockets of its
// symbolic links.
NTSTATUS Device::createDeviceInterface(const std::string&)
{
    return STATUS_SUCCESS;
}

NTSTATUS Device::openDeviceKey(RegistryKey& key) const
{
    return openRegistryKey(state_->boardKeyPath + "\\Device Parameters", key);
}

NTSTATUS Device::queryFriendlyName(std::string& name) const
{
    RegistryKey board;
    if (const NTSTATUS status = openRegistryKey(state_->boardKeyPath, board); !NT_SUCCESS(status))
        return status;
    return board.queryString("FriendlyName", name);
}

// ---- DeviceState ---------------------------------------------------------------

DeviceState::DeviceState(Host& host, Driver& driver, DeviceInit& init)
    : host(host), driver(driver), boardIndex(init.boardIndex_), boardKeyPath(init.boardKeyPath_), name(init.name_),
      pnp(init.pnp_), files(init.files_)
{ }

// Hardware first, then power, then the queue, then clients. If a step fails, the later ones are
// skipped, what was prepared is released and the context is cleaned up; powered_ stays false, so a
// later shutDown does not call the driver's power-down callbacks.
NTSTATUS DeviceState::start()
{
    std::lock_guard pnpLock(pnpMutex_);
    NTSTATUS status = pnp.prepareHardware ? pnp.prepareHardware(*device) : STATUS_SUCCESS;
    // Also true when the driver has no prepareHardware; releaseHardware calls the driver only when
    // this is set.
    prepared_ = NT_SUCCESS(status);
    if (NT_SUCCESS(status) && pnp.d0Entry)
        status = pnp.d0Entry(*device, PowerState::D3Final);
    if (NT_SUCCESS(status) && pnp.d0EntryPostInterruptsEnabled)
        status = pnp.d0EntryPostInterruptsEnabled(*device, PowerState::D3Final);
    if (!NT_SUCCESS(status)) {
        char text[96];
        std::snprintf(text, sizeof text, "device %s failed to start (0x%08X)", name.c_str(), uint32_t(status));
        logHostProblem(text);
        releaseHardware();
        cleanUpContext();
        return status;
    }
    {
        std::lock_guard lock(mutex_);
        powered_ = true;
    }
    // The queue runs before the first client is let in.
    if (queue)
        queue->state().powerUp();
    startAccepting();
    return STATUS_SUCCESS;
}

// Undoes the power-up in reverse: the driver is warned, the queue stops, and only then does d0Exit
// run. Callers hold pnpMutex_ and have checked that the device is powered.
void DeviceState::powerDown(PowerState target)
{
    if (pnp.d0ExitPreInterruptsDisabled)
        pnp.d0ExitPreInterruptsDisabled(*device, target);
    if (queue)
        queue->state().powerDown();
    if (pnp.d0Exit)
        pnp.d0Exit(*device, target);
    std::lock_guard lock(mutex_);
    powered_ = false;
}

// Clients stay connected and the hardware stays prepared; only power and the queue go. A device
// that is already down reports success without a callback.
NTSTATUS DeviceState::suspend()
{
    std::lock_guard pnpLock(pnpMutex_);
    {
        std::lock_guard lock(mutex_);
        if (removed_)
            return STATUS_DEVICE_REMOVED;
        if (!powered_)
            return STATUS_SUCCESS;
    }
    powerDown(PowerState::D3);
    return STATUS_SUCCESS;
}

NTSTATUS DeviceState::resume()
{
    std::lock_guard pnpLock(pnpMutex_);
    {
        std::lock_guard lock(mutex_);
        if (removed_)
            return STATUS_DEVICE_REMOVED;
        if (powered_)
            return STATUS_SUCCESS;
    }
    NTSTATUS status = pnp.d0Entry ? pnp.d0Entry(*device, PowerState::D3) : STATUS_SUCCESS;
    if (NT_SUCCESS(status) && pnp.d0EntryPostInterruptsEnabled)
        status = pnp.d0EntryPostInterruptsEnabled(*device, PowerState::D3);
    // powered_ is still false and the queue still down, so another resume can try again.
    if (!NT_SUCCESS(status))
        return status;
    {
        std::lock_guard lock(mutex_);
        powered_ = true;
    }
    if (queue)
        queue->state().powerUp();
    return STATUS_SUCCESS;
}

// The board vanishes: the driver is told, the device leaves D0 for good and
// releases its hardware; open files can only be closed, and the device is
// cleaned up when the last one is.
NTSTATUS DeviceState::surpriseRemove()
{
    std::lock_guard pnpLock(pnpMutex_);
    bool powered = false;
    {
        std::lock_guard lock(mutex_);
        if (removed_)
            return STATUS_DEVICE_REMOVED;
        // Set before the driver is told, so that admitFile refuses new files from here on.
        removed_ = true;
        powered = powered_;
    }
    if (pnp.surpriseRemoval)
        pnp.surpriseRemoval(*device);
    // A suspended device has already been through powerDown and must not leave D0 twice.
    if (powered)
        powerDown(PowerState::D3Final);
    releaseHardware();
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        // With files still open, the fileClosed that brings the count to zero does the clean-up
        // instead.
        idle = openFiles_ == 0;
    }
    if (idle)
        cleanUpContext();
    return STATUS_SUCCESS;
}

// Also works after a surprise removal or a failed start: the flags turn the steps already done
// into no-ops, and what remains is to remove the listeners.
void DeviceState::shutDown()
{
    std::lock_guard pnpLock(pnpMutex_);
    bool powered = false;
    {
        std::lock_guard lock(mutex_);
        powered = powered_;
    }
    if (powered)
        powerDown(PowerState::D3Final);
    releaseHardware();
    cleanUpContext();
    // The names are copied because removeListener takes mutex_ itself and erases from listeners_.
    std::vector<std::string> links;
    {
        std::lock_guard lock(mutex_);
        for (const auto& listener : listeners_)
            links.push_back(listener->linkName);
    }
    for (const auto& link : links)
        removeListener(link);
}

// For a device whose add failed: it was not started, so there is no power or hardware to give
// back.
void DeviceState::discard()
{
    std::lock_guard pnpLock(pnpMutex_);
    cleanUpContext();
}

void DeviceState::releaseHardware()
{
    if (prepared_ && pnp.releaseHardware)
        pnp.releaseHardware(*device);
    prepared_ = false;
}

// Start failure, discard, removal, the last close and shutDown can all lead here; cleanedUp_ lets
// only the first through. Callers hold pnpMutex_. mutex_ must be free again before stopAccepting,
// which takes it and joins threads that may be waiting for it.
void DeviceState::cleanUpContext()
{
    {
        std::lock_guard lock(mutex_);
        if (cleanedUp_)
            return;
        cleanedUp_ = true;
    }
    stopAccepting();
    if (contextCleanup)
        contextCleanup(*device);
    // Dropped only after contextCleanup, which may still need the context.
    device->setContext(nullptr);
}

// Test and count happen under one lock, so a file is either refused or already counted when
// surpriseRemove reads openFiles_. Each success must be paired with one fileClosed.
bool DeviceState::admitFile()
{
    std::lock_guard lock(mutex_);
    if (removed_ || cleanedUp_)
        return false;
    ++openFiles_;
    return true;
}

void DeviceState::fileClosed()
{
    bool cleanUp = false;
    {
        std::lock_guard lock(mutex_);
        // With two files open at a surprise removal, the first close leaves 1 and does nothing,
        // the second reaches 0 and cleans up. Without a removal, reaching 0 has no effect.
        cleanUp = --openFiles_ == 0 && removed_;
    }
    if (cleanUp) {
        // Waits for a surpriseRemove still in progress, so the hardware is released before the
        // context goes.
        std::lock_guard pnpLock(pnpMutex_);
        cleanUpContext();
    }
}

// ---- Sockets -------------------------------------------------------------------

NTSTATUS DeviceState::addListener(const std::string& linkName)
{
    const std::string socketName = lastComponent(linkName);
    const auto path = host.runtimeFolder() / socketName;
    sockaddr_un address;
    if (socketName.empty() || !wire::socketAddress(path, address))
        return STATUS_OBJECT_NAME_INVALID;
    // Claimed before the unlink below, which would otherwise delete the live socket file of
    // another device in this host that uses the same name.
    if (!host.claimSocketName(socketName))
        return STATUS_OBJECT_NAME_COLLISION;

    // The host holds the runtime folder's lock: a socket file left there
    // belongs to a host that died.
    unlink(path.c_str());
    // Whatever the umask: only this user may connect.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is set before listen, so no client can connect while the file still has the
    // permissions the umask gave it.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        fchmodat(AT_FDCWD, path.c_str(), 0600, 0) != 0 || listen(fd, 64) != 0) {
        logHostProblem("cannot listen on " + path.string() + ": " + std::strerror(errno));
        if (fd >= 0)
            close(fd);
        host.releaseSocketName(socketName);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    auto listener = std::make_unique<Listener>();
    listener->linkName = linkName;
    listener->path = path;
    listener->fd = fd;
    std::lock_guard lock(mutex_);
    // Before the start there is no thread yet: clients that connect wait in the socket's backlog
    // until startAccepting.
    if (accepting_)
        listener->acceptThread = std::thread([this, raw = listener.get()] { acceptLoop(*raw); });
    listeners_.push_back(std::move(listener));
    return STATUS_SUCCESS;
}

NTSTATUS DeviceState::removeListener(const std::string& linkName)
{
    std::unique_ptr<Listener> listener;
    {
        std::lock_guard lock(mutex_);
        auto found =
            std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l->linkName == linkName; });
        if (found == listeners_.end())
            return STATUS_OBJECT_NAME_NOT_FOUND;
        // Taken out of the list under the lock but joined outside it, since the accept thread
        // needs mutex_ to finish handling a new client.
        listener = std::move(*found);
        listeners_.erase(found);
    }
    // Wakes the thread blocked in accept4, which then fails and ends the loop. The descriptor is
    // closed only after the join, so its number cannot be reused while the thread still works with
    // it.
    shutdown(listener->fd, SHUT_RDWR);
    if (listener->acceptThread.joinable())
        listener->acceptThread.join();
    close(listener->fd);
    unlink(listener->path.c_str());
    // Given back after the unlink, so that the next owner of the name does not lose its new socket
    // file.
    host.releaseSocketName(lastComponent(linkName));
    return STATUS_SUCCESS;
}

void DeviceState::startAccepting()
{
    std::lock_guard lock(mutex_);
    accepting_ = true;
    for (auto& listener : listeners_)
        if (!listener->acceptThread.joinable())
            listener->acceptThread = std::thread([this, raw = listener.get()] { acceptLoop(*raw); });
}

// Ends the accept threads but leaves the listeners, their descriptors and socket files in place
// for removeListener. Existing connections go on. Calling it again does no harm, as a joined
// thread is not joinable.
void DeviceState::stopAccepting()
{
    std::vector<Listener*> listeners;
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        for (auto& listener : listeners_)
            listeners.push_back(listener.get());
    }
    for (auto* listener : listeners) {
        shutdown(listener->fd, SHUT_RDWR);
        if (listener->acceptThread.joinable())
            listener->acceptThread.join();
    }
}

namespace {

// Only this user's programs are clients; the socket's mode says the same,
// the check holds even when a descriptor of it is handed on.
bool sameUser(int fd)
{
    // These are the credentials the peer had when it connected. If they cannot be read, the client
    // is refused.
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

}  // namespace

// Out of descriptors, the loop keeps going: a spare descriptor lets it take
// the waiting connection and close it at once (that client gets an error
// instead of hanging), and connections that end give theirs back at once.
void DeviceState::acceptLoop(Listener& listener)
{
    int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (;;) {
        int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Anything but a shortage ends the thread, including the error that follows the
            // shutdown of the listening socket.
            if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM)
                break;
            logHostProblem(std::string("cannot take a connection on ") + listener.path.string() + ": " +
                           std::strerror(errno));
            if (spare >= 0) {
                close(spare);
                // Takes the descriptor just freed. If the client has gone meanwhile, this waits
                // for the next one.
                fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    close(fd);
                spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
            } else {
                // Another thread took the spare's slot for a moment (the
                // event log opens its file per line): take it back as soon
                // as a descriptor is free again, or the waiting clients
                // would hang until their time-outs.
                poll(nullptr, 0, 50);
                spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            continue;
        }
        if (!sameUser(fd)) {
            logHostProblem("refused a client of another user on " + listener.path.string());
            close(fd);
            continue;
        }
        // Held until the connection is in the list: serve needs the same lock to erase it, so even
        // a client that leaves at once is added before it is removed.
        std::lock_guard lock(mutex_);
        // A client accepted just before stopAccepting cleared the flag is dropped here, so none is
        // added after that call.
        if (!accepting_) {
            close(fd);
            break;
        }
        auto connection = std::make_shared<Connection>(*this, fd);
        try {
            std::thread([this, connection]() mutable { serve(std::move(connection)); }).detach();
        } catch (const std::system_error&) {
            logHostProblem("no thread for a new client on " + listener.path.string());
            continue;  // the connection closes as it goes
        }
        connections_.push_back(connection);
    }
    if (spare >= 0)
        close(spare);
}

// The connection's own thread; the connection leaves the device's list (and
// closes its socket) the moment it ends.
void DeviceState::serve(std::shared_ptr<Connection> connection)
{
    connection->run();
    std::lock_guard lock(mutex_);
    std::erase(connections_, connection);
    // Let go under the lock and before the wake-up, so that disconnectClients does not return
    // while this thread still keeps a Connection that refers to the device.
    connection.reset();
    connectionsChanged_.notify_all();
}

// Returns when every connection thread has left the list. Call stopAccepting first, or new clients
// could keep the list from emptying.
void DeviceState::disconnectClients()
{
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections = connections_;
    }
    for (const auto& connection : connections)
        connection->disconnect();
    // These copies must go before the wait; otherwise they, and not serve, could hold the last
    // reference and keep the sockets open.
    connections.clear();
    std::unique_lock lock(mutex_);
    connectionsChanged_.wait(lock, [this] { return connections_.empty(); });
}

}  // namespace wdf
