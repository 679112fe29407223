#include "host.h"

#include <cstdio>

namespace wdf {
namespace {

Host* runningHost = nullptr;

}  // namespace

Host* currentHost()
{
    return runningHost;
}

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
    const auto boards = boardKeyPaths(driver_.serviceName());
    for (unsigned index = 0; index < boards.size(); ++index)
        addBoard(index, boards[index]);
    return STATUS_SUCCESS;
}

// A board whose add or start fails is left out; the host serves the others.
void Host::addBoard(unsigned index, const std::string& keyPath)
{
    if (!driver_.config().deviceAdd)
        return;
    DeviceInit init(index, keyPath);
    const NTSTATUS status = driver_.config().deviceAdd(driver_, init);
    if (!init.created_)
        return;
    Device& device = *init.created_;
    devices_.push_back(std::move(init.created_));
    if (NT_SUCCESS(status))
        device.state().start();
    else
        device.state().discard();
}

void Host::stop()
{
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
    return socketNames_.insert(name).second;
}

void Host::releaseSocketName(const std::string& name)
{
    std::lock_guard lock(namesMutex_);
    socketNames_.erase(name);
}

}  // namespace wdf
