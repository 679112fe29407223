#pragma once

#include "dialogs/advanced_settings.h"
#include "processing/bitrate_table.h"
#include "processing/trigger_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Everything one profile file (or the monitor INI file) holds, as the main
// window reads and writes it. Texts are the file's own bytes.
namespace profiles {

inline constexpr int kIdMapBytes = 256;
inline constexpr int kCanIds = 2048;
inline constexpr int kLinIds = 64;
inline constexpr int kRangesReadLimit = 1000;
inline constexpr int kNetNames = 256;
inline constexpr std::uint32_t kLast29 = 0x1FFFFFFF;

using IdEnableMap = std::array<std::uint8_t, kIdMapBytes>;

// Bit n of a byte array: byte n / 8, bit n % 8, least significant first.
void SetBitInArray(std::uint8_t* bytes, int n, bool on);
bool TestBitInArray(const std::uint8_t* bytes, int n);

struct Range29 {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const Range29&) const = default;
};

// The send bar of the main window.
struct SendBarValues {
    std::string id;  // decimal, empty for none
    std::string len;
    bool rtr = false;
    bool bit29 = false;
    bool event = false;
    std::array<std::string, 8> data;
    bool operator==(const SendBarValues&) const = default;
};

// Remembered widths of the frame list's columns; 0 hides a column.
struct ColumnWidths {
    std::int32_t frameNo = 90;
    std::int32_t trg = 38;
    std::int32_t absoluteTime = 100;
    std::int32_t relTime = 58;
    std::int32_t description = 83;
    std::int32_t id = 85;
    std::int32_t atr = 60;
    std::int32_t length = 28;
    std::int32_t data = 28;  // each of the eight data columns
    std::int32_t text = 100;
    bool operator==(const ColumnWidths&) const = default;
};
inline constexpr std::int32_t kIdWidthMinimum = 85;
inline constexpr std::int32_t kAtrWidthMinimum = 60;
inline constexpr std::int32_t kLengthWidthMinimum = 28;
inline constexpr std::int32_t kDataWidthMinimum = 28;

struct MonitorProfile {
    // "Hexmir Profile"
    bool staticView = false;
    bool detailsHide = false;
    std::string sendList;
    std::string plugin;
    bool singleError = false;
    bool customEvents = false;

    // "filter": none when the map is missing or damaged (everything enabled).
    std::optional<IdEnableMap> activeIds;

    // "filter29": none when the section has no "num" (every 29-bit
    // identifier passes); an old "29-Bit" = 1 has added the whole range.
    std::optional<std::vector<Range29>> ranges29;

    // "device"
    std::string net = "0";
    bool terminator = false;  // LIN mode only
    std::int32_t baud = 0;  // bit-rate list index, -1 for typed input
    std::string btr = "####";  // bit-timing register text, "####" for none
    std::string baudInput;
    std::uint32_t code29 = 0;
    std::uint32_t mask29 = 0;

    SendBarValues send;
    processing::DarOptions dar;
    processing::CTriggerSettings trigger;
    CAdvancedSettings settings;
    ColumnWidths widths;
    processing::BitrateTable bitrates;
    bool fdEdited = false;
    std::array<std::string, kNetNames> netNames;  // read only

    MonitorProfile();
};

// The enable map of a table of identifier states (non-zero: enabled).
IdEnableMap EnableMapOf(const std::uint8_t* states, int count);

}  // namespace profiles
