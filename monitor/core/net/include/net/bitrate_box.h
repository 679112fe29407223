#pragma once

#include "processing/bitrate_table.h"
#include "vylan/vylan.h"

#include <cstdint>
#include <string>
#include <vector>

// The content of the Bitrate box and the bit-rate word it stands for, kept
// apart from the combo box so that the rules can be run without a window.
namespace net {

inline constexpr std::uint32_t kInvalidBitrate = 0x7AABBBFF;
inline constexpr std::uint32_t kDefaultBitrate = 0xFFFFFFFF;

// Positions of the fixed entries.
inline constexpr int kDefaultEntry = 0;
inline constexpr int kBtrEntry = 17;
inline constexpr int kRegisterEntry = 18;
inline constexpr int kAutoEntry = 19;
inline constexpr int kFirstUserEntry = 20;
inline constexpr const char* kConfiguratorText = "Configurator...";

struct BitrateItem {
    std::string text;
    std::uint32_t word = 0;
    double kbit = 0;  // rate of a fixed entry, for the bit-rate display
    const processing::BitrateEntry* entry = nullptr;  // a user entry
};

// What the combo box holds: its items, the selected position (-1 when the
// text was typed) and the text of its edit field.
struct BitrateBox {
    std::vector<BitrateItem> items;
    int selection = -1;
    std::string text;

    void Select(int position);
    bool IsConfigurator(int position) const;
};

// The flags that decide whether the default CAN FD entries are offered.
struct BitrateTableFlags {
    bool fdEdited = false;  // the configurator edited the CAN FD entries
    bool defaultsAdded = false;
};

void FillCanBitrateList(BitrateBox& box);
void FillLinBitrateList(BitrateBox& box);
// Drops every entry after the fixed ones.
void TrimBitrateList(BitrateBox& box);
// The user entries listed now (from position 20 up to the one before the last).
std::vector<const processing::BitrateEntry*> CollectListedEntries(const BitrateBox& box);
void AddDefaultFdEntries(processing::BitrateTable& table, BitrateTableFlags& flags);

// The position of a fixed entry the text names ("250" finds "250.0"), or -1.
int FindBitrateEntry(const BitrateBox& box, const std::string& text);
// A non-zero decimal number of digits with at most one "."; false otherwise.
bool ParseDecimalRate(const std::string& text, double& value);
// A typed bit-timing register value; kInvalidBitrate when the text is none.
std::uint32_t ParseRegisterValue(const std::string& text);
std::uint32_t ParseLinBitrate(const std::string& text);

// The label left of the Bitrate box. For a selection: "&BTR:" on the two
// register entries, else "&Bitrate:". For what the field holds: "&BTR:" in
// register mode without a name; typed text that names no rate reads
// "&BTR:" when it is a register value and "&Bitrate?" when it is nothing.
// What the Bitrate field shows while a net runs, from what the driver
// reports about the transmit handle.
struct DriverBitrate {
    bool read = false;  // the driver answered with a word
    std::uint32_t word = 0;
    std::string details;  // the handle's details text, for a register value or the CAN FD word
    std::string name;  // the statistics engine's name of the rate; empty for none
    bool fdListenOnly = false;  // the CAN FD record's listen-only flag
};
struct DriverBitrateView {
    std::string text;
    const char* label = "&Bitrate:";
    bool listenOnly = false;
    bool sendingAllowed = false;
};
DriverBitrateView ViewOfDriverBitrate(const DriverBitrate& bitrate, const BitrateBox& box);

const char* BitrateLabelForSelection(int selection);
const char* BitrateLabelText(bool btrMode, bool named, const BitrateBox& box);

// The bit-rate word of the box's selection or text. It may change the
// selection (a found entry, "BTR" moved to the register entry, a typed
// register value); selectionChanged (when given) tells the caller to
// update the combo box. setting and entry (when given) receive the user
// entry's setting or the decoded word, and the user entry.
std::uint32_t GetBitrateWord(BitrateBox& box, bool linMode, BitrateSettingRecord* setting = nullptr,
                             const processing::BitrateEntry** entry = nullptr, bool* selectionChanged = nullptr);

// What a probe of the net reports about its interface.
struct NetInterfaceRecord {
    std::string boardName;
    std::uint32_t features = 0;
    std::uint32_t controllerClock = 0;  // Hz
    std::uint8_t controllerType = 0;
};

// Puts the user entries that suit the interface into the box (iface null:
// the net could not be probed, only the fixed entries stay).
void RebuildBitrateList(BitrateBox& box, processing::BitrateTable& table, BitrateTableFlags& flags,
                        const NetInterfaceRecord* iface, bool keepSelection, bool force);

}  // namespace net
