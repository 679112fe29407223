#pragma once

#include "net/bitrate_box.h"
#include "net/entry_points.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Asking nets what they are: the interface of one net for the Bitrate box,
// and the scan of all 256 net numbers for the Net list.
namespace net {

inline constexpr int kNetCount = 256;
inline constexpr const char* kNoDriverText = "no driver";

// 0; -1 the net cannot be opened; -2 no board name or no controller clock;
// 254 neither the interface information nor the bit-rate details could be read.
int QueryNetInterface(const NetEntryPoints& vylan, std::int32_t net, bool linMode, NetInterfaceRecord& record);

// Names from the profile's "NetNames" section, by net number.
using NetNameTable = std::array<std::string, kNetCount>;

// The name a net is listed under, or nothing when it is not listed.
std::optional<std::string> ProbeNetName(const NetEntryPoints& vylan, std::int32_t net, bool linMode);

// "%d - %s" with the net's table name, else its interface name.
std::string NetEntryText(std::int32_t net, const std::string& name, const NetNameTable& names);

// The leading decimal number of the Net field's text; -1 for an empty text.
std::int32_t LeadingNetNumber(const std::string& text);

// What the Net field shows for its net after a device change: the board's
// name, "(removed)" when the net cannot be opened, or nothing (leave the
// text) when its status cannot be read.
std::optional<std::string> RefreshedNetText(const NetEntryPoints& vylan, const std::string& fieldText, bool linMode,
                                            const NetNameTable& names, const CAN_IF_STATUS* status = nullptr);

// Where one scan reports.
struct NetScanSink {
    std::function<void()> reset;  // empty the list (the field's text stays)
    std::function<void(const std::string& text, bool select)> add;
};

// The scan of the enumeration worker: repeated while requests are
// outstanding, abandoned for a newer request, ended by the stop flag.
struct NetScanRequests {
    std::atomic<std::int32_t> requested{0};
    std::atomic<std::int32_t> handled{0};
    std::atomic<bool> stop{false};
};
void RunNetScans(const NetEntryPoints& vylan, bool linMode, const NetNameTable& names,
                 const std::function<std::string()>& fieldText, NetScanRequests& requests, const NetScanSink& sink);

}  // namespace net
