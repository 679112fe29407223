#pragma once

#include "net/entry_points.h"
#include "processing/bitrate_table.h"

#include <cstdint>
#include <string>

// The retransmission (DAR) options of the CAN controller (the record the
// profile keeps): what the interface can do and what the user asked for,
// read from and applied to the interface.

inline constexpr std::int32_t kDarModeUnknown = -16;
inline constexpr std::uint16_t kGlobalDarFlag = VYLAN_BITRATE_FLAG_NO_RETRANSMISSION;

// The last mode word read or written successfully, program-wide.
std::int32_t& RememberedDarMode();

// Fills the capability bytes from the net's interface and, unless the user
// modifies the settings, reads the present state back. Fails silently.
void ReadDarCapabilities(const NetEntryPoints& vylan, std::int32_t net, processing::DarOptions& options);

// Applies the options to an open handle before its bit rate is set;
// record (may be null) gets the global DAR flag the options ask for. False
// with message when retransmission cannot be disabled; a true result may
// carry a message too.
bool ApplyDarOptions(const NetEntryPoints& vylan, VYLAN_HANDLE handle, const processing::DarOptions* options,
                     BitrateSettingRecord* record, std::string& message, const CAN_IF_INFO* info);

// The check mark of "Disable retransmission (DAR)...".
struct DarCheckInput {
    bool linMode = false;
    bool running = false;
    const BitrateSettingRecord* record = nullptr;  // of the open net while running
    VYLAN_HANDLE txHandle = VYLAN_NO_HANDLE;  // to read an unknown mode word
};
bool DarChecked(const NetEntryPoints& vylan, const DarCheckInput& input, const processing::DarOptions& options);
