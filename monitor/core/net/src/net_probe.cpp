/*
 * Finds out what hardware sits behind a net number and builds the text shown for it in a net list.
 * The probe functions open a short-lived handle, read the board data and close the handle before
 * they return. RunNetScans walks the net numbers with ProbeNetName and hands each entry to a sink;
 * the counters and the stop flag in the requests object let another party restart or end that
 * walk.
 */
#include "net/net_probe.h"

#include <cstdlib>
#include <cstring>

namespace net {
namespace {

constexpr std::size_t kNameLimit = 13;
constexpr int kNoRecord = 254;

std::string boardName(const char* text, std::size_t size)
{
    // The search for the end stays within the smaller of field size and limit, so a field without
    // a terminating zero is not read past its end.
    return std::string(text, strnlen(text, std::min(size, kNameLimit)));
}

void canToLin(std::string& name)
{
    // The search goes on behind the replaced text until nothing is left to change: "CAN-USB"
    // becomes "LIN-USB".
    for (auto at = name.find("CAN"); at != std::string::npos; at = name.find("CAN", at + 3))
        name.replace(at, 3, "LIN");
}

}  // namespace

// Gives 0 for a complete record, -1 when the net cannot be opened, kNoRecord when neither query
// answers, and -2 when the name is empty or the clock is zero.
int QueryNetInterface(const NetEntryPoints& vylan, std::int32_t net, bool linMode, NetInterfaceRecord& record)
{
    record = NetInterfaceRecord{};
    if (!vylan.canOpen)
        return -1;
    const std::uint32_t mode = linMode ? VYLAN_MODE_LIN : 0;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (vylan.canOpen(net, mode, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
        return -1;
    CAN_IF_STATUS status{};
    if (vylan.canStatus(handle, &status) == VYLAN_SUCCESS) {
        record.boardName = boardName(status.boardid, sizeof status.boardid);
        record.features = status.features;
    }
    // The FD capability is known only after a first open, so the net is closed and opened again in
    // FD mode. If the status call failed, features is still 0 and the first handle stays in use.
    if ((record.features & VYLAN_FEATURE_CAN_FD) && !linMode) {
        vylan.canClose(handle);
        if (vylan.canOpen(net, VYLAN_MODE_FD, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
            return -1;
    }
    CAN_IF_INFO info{};
    BitrateDetails details{};
    bool read = true;
    if (vylan.canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info) == VYLAN_SUCCESS) {
        record.boardName = boardName(info.boardid, sizeof info.boardid);
        record.features = info.features;
        record.controllerClock = info.ctrl_clock;
        record.controllerType = info.ctrl_type;
    } else if (vylan.canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) == VYLAN_SUCCESS) {
        // This reply supplies only clock and type, so name and features stay as the status call
        // left them.
        record.controllerClock = details.clock;
        record.controllerType = details.ctrl_type;
    } else {
        read = false;
    }
    vylan.canClose(handle);
    if (!read)
        return kNoRecord;
    return record.boardName.empty() || record.controllerClock == 0 ? -2 : 0;
}

std::optional<std::string> ProbeNetName(const NetEntryPoints& vylan, std::int32_t net, bool linMode)
{
    if (!vylan.canOpen)
        return std::nullopt;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (vylan.canOpen(net, linMode ? VYLAN_MODE_LIN : 0, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
        return std::nullopt;
    std::optional<std::string> name;
    CAN_IF_INFO info{};
    if (vylan.canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info) == VYLAN_SUCCESS) {
        // Without the LIN feature the name stays unset, so a LIN scan leaves this net out of the
        // list.
        if (!linMode || (info.features & VYLAN_INFO_FEATURE_LIN)) {
            name = boardName(info.boardid, sizeof info.boardid);
            if (linMode)
                canToLin(*name);
        }
    } else if (!linMode) {
        CAN_IF_STATUS status{};
        vylan.canStatus(handle, &status);
        name = boardName(status.boardid, sizeof status.boardid);
    }
    vylan.canClose(handle);
    return name;
}

std::string NetEntryText(std::int32_t net, const std::string& name, const NetNameTable& names)
{
    // A name from the table wins over the board name: net 2 with the table name Engine gives "2 -
    // Engine".
    const bool named = net >= 0 && net < kNetCount && !names[net].empty();
    return std::to_string(net) + " - " + (named ? names[net] : name);
}

std::int32_t LeadingNetNumber(const std::string& text)
{
    if (text.empty())
        return -1;
    return std::int32_t(std::strtol(text.c_str(), nullptr, 10));
}

std::optional<std::string> RefreshedNetText(const NetEntryPoints& vylan, const std::string& fieldText, bool linMode,
                                            const NetNameTable& names, const CAN_IF_STATUS* status)
{
    const std::int32_t net = std::int32_t(std::strtol(fieldText.c_str(), nullptr, 10));
    CAN_IF_STATUS read{};
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    // A status handed in by the caller saves opening the net. Otherwise a failed open gives the
    // "(removed)" text, while a failed status call gives nullopt.
    if (!status) {
        if (!vylan.canOpen || vylan.canOpen(net, linMode ? VYLAN_MODE_LIN : 0, 1, 1, 1, 1, &handle) != VYLAN_SUCCESS)
            return std::to_string(net) + " - (removed)";
        const bool ok = vylan.canStatus(handle, &read) == VYLAN_SUCCESS;
        vylan.canClose(handle);
        if (!ok)
            return std::nullopt;
        status = &read;
    }
    return NetEntryText(net, boardName(status->boardid, sizeof status->boardid), names);
}

void RunNetScans(const NetEntryPoints& vylan, bool linMode, const NetNameTable& names,
                 const std::function<std::string()>& fieldText, NetScanRequests& requests, const NetScanSink& sink)
{
    while (requests.requested.load() != requests.handled.load()) {
        // Marked as handled before the walk, so a request that comes in meanwhile shows up as a
        // difference: with requested at 3 handled becomes 3, and a rise to 4 ends the walk after
        // the current net and starts again with a reset sink.
        requests.handled.store(requests.requested.load());
        sink.reset();
        const std::int32_t selected = LeadingNetNumber(fieldText());
        bool found = false;
        bool restart = false;
        for (std::int32_t net = 0; net < kNetCount && !restart; ++net) {
            if (const auto name = ProbeNetName(vylan, net, linMode)) {
                sink.add(NetEntryText(net, *name, names), net == selected);
                found = true;
            }
            if (requests.stop.load())
                return;
            restart = requests.requested.load() != requests.handled.load();
        }
        if (!restart && !found)
            sink.add(kNoDriverText, false);
    }
}

}  // namespace net
