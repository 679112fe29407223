/*
 * Runs one driver: calls its entry, creates a device for each enabled board in the registry, and
 * takes everything down again. devicesMutex_ covers the start, restart and stop of boards, while
 * socket names have their own lock, because devices claim and release them while a board change
 * holds the first one.
 */
#include "host.h"

#include "registry/registry.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace wdf {
namespace {

Host* runningHost = nullptr;

constexpr uint32_t kConfigFlagDisabled = 0x1;

// A key that cannot be opened, or one without ConfigFlags, counts as enabled.
bool boardDisabled(const std::string& keyPath)
{
    const auto key = reg::Key::open(reg::Root::Machine, keyPath);
    return key.ok() && (key.value.queryDword("ConfigFlags").valueOr(0) & kConfigFlagDisabled) != 0;
}

}  // namespace

Host* currentHost()
{
    return runningHost;
}

// The log takes the folder and the driver, so both members must stay declared before it.
Host::Host(std::filesystem::path runtimeFolder, const std::string& serviceName)
    : runtimeFolder_(std::move(runtimeFolder)),
      driver_(serviceName, "\\Registry\\Machine\\" + serviceKeyPath(serviceName)),
      eventLog_(runtimeFolder_ / wire::kEventLogFile, driver_)
{
    runningHost = this;
}

Host::~Host()
{
    stop();
    runningHost = nullptr;
}

NTSTATUS Host::start(DriverEntryFunction entry)
{
    const NTSTATUS status = entry(driver_, driver_.registryPath());
    if (!NT_SUCCESS(status)) {
        char text[64];
        std::snprintf(text, sizeof text, "driver entry failed (0x%08X)", uint32_t(status));
        logHostProblem(text);
        return status;
    }
    {
        std::lock_guard lock(devicesMutex_);
        const auto boards = boardKeyPaths(driver_.serviceName());
        for (unsigned index = 0; index < boards.size(); ++index)
            addBoard(index, boards[index]);
    }
    startControl();
    return STATUS_SUCCESS;
}

// A board whose add or start fails is left out, and so is a disabled one;
// the host serves the others.
void Host::addBoard(unsigned index, const std::string& keyPath)
{
    if (!driver_.config().deviceAdd || boardDisabled(keyPath))
        return;
    DeviceInit init(index, keyPath);
    const NTSTATUS status = driver_.config().deviceAdd(driver_, init);
    // The driver made no device, so there is nothing to start or discard.
    if (!init.created_)
        return;
    Device& device = *init.created_;
    // Kept even if the start then fails, so that stop and removeBoard still find it and remove its
    // sockets.
    devices_.push_back(std::move(init.created_));
    if (NT_SUCCESS(status))
        device.state().start();
    else
        device.state().discard();
}

// The caller holds devicesMutex_. A board without a device is left alone.
void Host::removeBoard(const std::string& keyPath)
{
    const auto board = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const auto& device) { return device->state().boardKeyPath == keyPath; });
    if (board == devices_.end())
        return;
    DeviceState& state = (*board)->state();
    state.stopAccepting();
    state.disconnectClients();
    state.shutDown();
    devices_.erase(board);
}

NTSTATUS Host::restartBoard(const std::string& keyPath)
{
    std::lock_guard lock(devicesMutex_);
    if (stopped_)
        return STATUS_NO_SUCH_DEVICE;
    const auto boards = boardKeyPaths(driver_.serviceName());
    // Key names are compared as the registry does, ignoring case.
    const auto found = std::find_if(boards.begin(), boards.end(), [&](const std::string& board) {
        return strcasecmp(board.c_str(), keyPath.c_str()) == 0;
    });
    if (found == boards.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    // The registry's spelling is passed on, not the caller's: removeBoard compares exactly. The
    // position in the list gives the board the index it would get at start.
    removeBoard(*found);
    addBoard(unsigned(found - boards.begin()), *found);
    return STATUS_SUCCESS;
}

// The destructor calls this again, hence stopped_. Each phase covers all devices before the next
// begins, and the driver is unloaded only when every device is shut down.
void Host::stop()
{
    stopControl();
    std::lock_guard lock(devicesMutex_);
    if (stopped_)
        return;
    stopped_ = true;
    for (const auto& device : devices_)
        device->state().stopAccepting();
    for (const auto& device : devices_)
        device->state().disconnectClients();
    for (const auto& device : devices_)
        device->state().shutDown();
    if (driver_.config().unload)
        driver_.config().unload(driver_);
    devices_.clear();
}

bool Host::claimSocketName(const std::string& name)
{
    std::lock_guard lock(namesMutex_);
    // False when the name is already taken; the set is then unchanged.
    return socketNames_.insert(name).second;
}

void Host::releaseSocketName(const std::string& name)
{
    std::lock_guard lock(namesMutex_);
    socketNames_.erase(name);
}

}  // namespace wdf
