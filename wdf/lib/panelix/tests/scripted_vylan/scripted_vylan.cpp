// A VYLAN library that answers as the environment variable SCRIPTED_VYLAN
// says ("driver=0x4002,serial=0x12000042,..."): the device page's tests put
// it in front of the real one on the library search path.
#include <vylan/vylan.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Looks up one key in the comma-separated script and returns the fallback when the variable or the
// key is missing.
std::uint32_t scripted(const char* key, std::uint32_t fallback)
{
    const char* script = std::getenv("SCRIPTED_VYLAN");
    if (!script)
        return fallback;
    const std::string text = script;
    const std::string wanted = std::string(key) + "=";
    for (std::size_t start = 0; start < text.size();) {
        // For the last entry find() returns npos, which min() turns into the end of the text;
        // start then passes the end and the loop stops.
        const std::size_t end = std::min(text.find(',', start), text.size());
        // Compares at the start of an entry and with the "=" included, so "firmware" does not
        // match "firmware2=0x2104". Base 0 lets strtoul take both 0x4002 and 66.
        if (text.compare(start, wanted.size(), wanted) == 0)
            return std::uint32_t(std::strtoul(text.c_str() + start + wanted.size(), nullptr, 0));
        start = end + 1;
    }
    return fallback;
}

// Shared by the queries that fail on old firmware; canStatus() and the info query succeed
// regardless, so the version can still be read.
VYLAN_RESULT firmwareResult()
{
    return scripted("oldFirmware", 0) ? VYLAN_INVALID_FIRMWARE : VYLAN_SUCCESS;
}

}  // namespace

extern "C" {

// Any net opens and gets the same handle, which the other calls ignore.
VYLAN_API VYLAN_RESULT canOpen(int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, VYLAN_HANDLE* handle)
{
    *handle = 7;
    return VYLAN_SUCCESS;
}

VYLAN_API VYLAN_RESULT canClose(VYLAN_HANDLE)
{
    return VYLAN_SUCCESS;
}

VYLAN_API VYLAN_RESULT canStatus(VYLAN_HANDLE, CAN_IF_STATUS* status)
{
    *status = CAN_IF_STATUS{};
    // The fallback keeps scripts short: a test names just the values it checks.
    status->hardware = std::uint16_t(scripted("hardware", 0x1100));
    status->firmware = std::uint16_t(scripted("firmware", 0));
    status->driver = std::uint16_t(scripted("driver", 0x4002));
    status->boardstatus = scripted("boardStatus", 0);
    status->features = std::uint16_t(scripted("features", 0x20));
    return VYLAN_SUCCESS;
}

VYLAN_API VYLAN_RESULT canIoctl(VYLAN_HANDLE, uint32_t command, void* argument)
{
    switch (command) {
    case VYLAN_IOCTL_GET_SERIAL:
        *static_cast<std::uint32_t*>(argument) = scripted("serial", 0);
        // The serial number is stored even when the result is an error, so a caller that ignores
        // the result would show it.
        return firmwareResult();
    case VYLAN_IOCTL_GET_TIMESTAMP_FREQ:
        *static_cast<std::uint64_t*>(argument) = 8000000;
        return firmwareResult();
    case VYLAN_IOCTL_GET_BITRATE_DETAILS: {
        auto* details = static_cast<BitrateDetails*>(argument);
        details->ctrl_type = 13;
        details->clock = 80000000;
        return firmwareResult();
    }
    case VYLAN_IOCTL_GET_INFO: {
        auto* info = static_cast<CAN_IF_INFO*>(argument);
        info->firmware = std::uint16_t(scripted("firmware", 0));
        info->firmware2 = std::uint16_t(scripted("firmware2", 0));
        info->features = scripted("features", 0x20);
        info->nets = std::uint8_t(scripted("ports", 1));
        info->first_net = 42;
        // The LIN port count goes in as a raw byte at offset 214 of the structure, so this line
        // depends on the layout of CAN_IF_INFO.
        reinterpret_cast<std::uint8_t*>(info)[214] = std::uint8_t(scripted("linPorts", 0));
        return VYLAN_SUCCESS;
    }
    // Commands not answered above report that they are unsupported and leave the argument
    // untouched.
    default:
        return VYLAN_NOT_SUPPORTED;
    }
}

}  // extern "C"
