#pragma once

#include "net/entry_points.h"

#include <cstdint>
#include <string>

// The retransmission (DAR) options of the CAN controller: whether the
// interface can switch automatic retransmission off for the whole
// controller or by frame kind, and what the user asked for.
struct DarOptions {
    std::uint8_t darCapable = 0;  // interface feature bit 19
    std::uint8_t frameDarCapable = 0;  // feature bit 20
    std::uint8_t modify = 0;  // "Modify DAR settings"
    std::uint8_t disableRetransmission = 0;  // "Disable automatic retransmission (DAR)"
    std::uint8_t frameBased = 0;  // "Frame-based DAR"
    std::uint8_t noDarOnArbitration = 0;  // "No DAR on arbitration"
    std::uint8_t noDarOnErrorFrame = 0;  // "No DAR on error frame"
};
static_assert(sizeof(DarOptions) == 7, "stored as seven bytes");

inline constexpr std::int32_t kDarModeUnknown = -16;
inline constexpr std::uint16_t kGlobalDarFlag = VYLAN_BITRATE_FLAG_NO_RETRANSMISSION;

// The last mode word read or written successfully, program-wide.
std::int32_t& RememberedDarMode();

// Fills the capability bytes from the net's interface and, unless the user
// modifies the settings, reads the present state back. Fails silently.
void ReadDarCapabilities(const NetEntryPoints& vylan, std::int32_t net, DarOptions& options);

// Applies the options to an open handle before its bit rate is set;
// record (may be null) gets the global DAR flag the options ask for. False
// with message when retransmission cannot be disabled; a true result may
// carry a message too.
bool ApplyDarOptions(const NetEntryPoints& vylan, VYLAN_HANDLE handle, const DarOptions* options,
                     BitrateSettingRecord* record, std::string& message, const CAN_IF_INFO* info);

// The check mark of "Disable retransmission (DAR)...".
struct DarCheckInput {
    bool linMode = false;
    bool running = false;
    const BitrateSettingRecord* record = nullptr;  // of the open net while running
    VYLAN_HANDLE txHandle = VYLAN_NO_HANDLE;  // to read an unknown mode word
};
bool DarChecked(const NetEntryPoints& vylan, const DarCheckInput& input, const DarOptions& options);
