/*
 * Collects what an adapter reports about itself, using a vylan library loaded at run time for the
 * length of one query. The net is opened, the status is read first and the ioctls second, because
 * the later records may replace values from the status. Each step that fails leaves its fields at
 * their defaults. If the library cannot be used or the net does not open, the result comes back
 * with answered not set.
 */
#include "panelix/adapter_query.h"

#include "panelix/adapter_texts.h"

#include <vylan/vylan.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace panelix {
namespace {

// Byte offsets into CAN_IF_INFO, from which readIoctls takes the two port counts; they depend on
// the layout of that structure.
constexpr std::size_t kInfoPortsOffset = 29;
constexpr std::size_t kInfoLinPortsOffset = 214;

// The folder this library's code was loaded from.
std::string ownFolder()
{
    // The address of this very function lies in the library, so dladdr reports the library's own
    // file rather than the program's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    // The slash is kept so that a file name can be appended directly; a path without one gives an
    // empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// By name on the library search path first, so that whatever the user
// (or a test) puts in front is taken; else the one installed beside us,
// which is where our own run path would have found it.
void* loadVylan()
{
    if (void* handle = dlopen(kVylanLibrary, RTLD_NOW | RTLD_LOCAL))
        return handle;
    const std::string beside = ownFolder() + kVylanLibrary;
    // With an empty folder the name would be the same as before and the search would only repeat,
    // so it ends here.
    return beside == kVylanLibrary ? nullptr : dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The library and its entries, unloaded when the query is over.
class VylanLibrary {
public:
    VylanLibrary() : handle_(loadVylan())
    {
        if (!handle_) {
            std::fprintf(stderr, "QueryAdapterInfo - cannot load %s: %s\n", kVylanLibrary, dlerror());
            return;
        }
        open = entry<PFN_canOpen>("canOpen");
        close = entry<PFN_canClose>("canClose");
        status = entry<PFN_canStatus>("canStatus");
        ioctl = entry<PFN_canIoctl>("canIoctl");
    }
    // The entry pointers are dead after dlclose, so any net opened through them has to be closed
    // before this object goes.
    ~VylanLibrary()
    {
        if (handle_)
            dlclose(handle_);
    }
    VylanLibrary(const VylanLibrary&) = delete;
    VylanLibrary& operator=(const VylanLibrary&) = delete;

    // canIoctl is left out on purpose of the check: without it a query still delivers the status
    // part.
    bool usable() const { return open && close && status; }

    PFN_canOpen open = nullptr;
    PFN_canClose close = nullptr;
    PFN_canStatus status = nullptr;
    PFN_canIoctl ioctl = nullptr;

private:
    template <typename Function>
    Function entry(const char* name)
    {
        auto* address = dlsym(handle_, name);
        if (!address)
            std::fprintf(stderr, "QueryAdapterInfo - %s has no entry %s\n", kVylanLibrary, name);
        return reinterpret_cast<Function>(address);
    }

    void* handle_;
};

// Whole megahertz, rounded down: 1500000 gives "1 MHz".
std::string megahertzText(std::uint64_t hertz)
{
    return std::to_string(hertz / 1000000) + " MHz";
}

void readStatus(const VylanLibrary& vylan, VYLAN_HANDLE handle, AdapterInfo& info)
{
    CAN_IF_STATUS status{};
    if (vylan.status(handle, &status) != VYLAN_SUCCESS)
        return;
    // Zero means no version was reported, and the default text stays.
    if (status.firmware != 0)
        info.firmwareVersion = versionText(status.firmware);
    info.driverVersion = versionText(status.driver);
    info.hardwareVersion = versionText(status.hardware);
    info.capabilities = status.features;
    info.boardStatus = std::uint16_t(status.boardstatus);
    // The bare number is kept beside the text because the version checks in this library compare
    // numbers.
    info.driverVersionWord = status.driver;
}

void readIoctls(const VylanLibrary& vylan, VYLAN_HANDLE handle, AdapterInfo& info)
{
    // Each ioctl stands alone: a failure loses only its own field. A complaint about the firmware
    // from any call made through this lambda also raises firmwareUpdate.
    const auto call = [&](std::uint32_t code, void* argument) {
        const VYLAN_RESULT result = vylan.ioctl(handle, code, argument);
        if (result == VYLAN_INVALID_FIRMWARE)
            info.firmwareUpdate = true;
        return result == VYLAN_SUCCESS;
    };
    std::uint32_t serial = 0;
    if (call(VYLAN_IOCTL_GET_SERIAL, &serial))
        info.serialNumber = serialText(serial);
    std::uint64_t frequency = 0;
    if (call(VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency))
        info.timestampFrequency = megahertzText(frequency);
    BitrateDetails details{};
    if (call(VYLAN_IOCTL_GET_BITRATE_DETAILS, &details))
        info.controller = controllerText(details.ctrl_type) + " @ " + megahertzText(details.clock);

    // Called directly rather than through the lambda, so the result of this ioctl has no effect on
    // firmwareUpdate.
    CAN_IF_INFO record{};
    if (vylan.ioctl(handle, VYLAN_IOCTL_GET_INFO, &record) != VYLAN_SUCCESS)
        return;
    // Only an adapter that reports two firmware versions gets the joined text; otherwise the one
    // from readStatus stands.
    if (record.firmware != 0 && record.firmware2 != 0)
        info.firmwareVersion = versionText(record.firmware) + " / " + versionText(record.firmware2);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    // Replaces the features taken from the status.
    info.capabilities = record.features;
    info.ports = bytes[kInfoPortsOffset];
    info.linPorts = bytes[kInfoLinPortsOffset];
}

}  // namespace

AdapterInfo queryAdapterInfo(int net)
{
    AdapterInfo info;
    const VylanLibrary vylan;
    if (!vylan.usable())
        return info;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (const VYLAN_RESULT result = vylan.open(net, 0, 2, 2, 1000, 1000, &handle); result != VYLAN_SUCCESS) {
        std::fprintf(stderr, "QueryAdapterInfo - canOpen of net %d failed (0x%X)\n", net, unsigned(result));
        return info;
    }
    // Set once the net is open, whether or not the reads that follow succeed.
    info.answered = true;
    readStatus(vylan, handle, info);
    if (vylan.ioctl)
        readIoctls(vylan, handle, info);
    // Has to come before the return, where vylan is destroyed and the library unloaded.
    vylan.close(handle);
    return info;
}

}  // namespace panelix
