#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vylan/vylan.h"

// The user's table of named bit rates, kept in the section "bitrates" of
// the monitor's INI file and of every profile file. The plotter and the
// replay tool read the same section of the monitor INI file, so its keys
// and value forms are a file format. The section "DAR" of the same files
// holds the retransmission options.
namespace processing {

// One row of the table. The setting is the VYLAN library's extended
// bit-rate record (mode, flags, nominal and data phase).
struct BitrateEntry {
    std::string name;
    BitrateSettingRecord setting{};
    std::uint32_t controllerClock = 0;  // Hz
    std::uint8_t controllerType = 0;  // ControllerTypeName codes
};

using BitrateTable = std::vector<std::unique_ptr<BitrateEntry>>;

// What the interface of a net offers to the table's entries.
struct BitrateInterface {
    std::uint32_t featureFlags = 0;  // 0x8000: CAN FD
    std::uint32_t controllerClock = 0;
    std::uint8_t controllerType = 0;
};

// Bit/s by table index 0..21.
extern const std::uint32_t kIndexBitrates[22];

inline constexpr std::size_t kBitrateTableWriteLimit = 100;
inline constexpr std::size_t kBitrateTableReadLimit = 999;

// The monitor INI file in the application-data folder ("Lumora.ini", or
// "LumoraLin.ini" in LIN mode), whose "bitrates" section the plotter and the
// replay tool read.
std::filesystem::path MonitorIniPath(bool linMode = false);

// The extended record of a 32-bit bit-rate word; a null record is left alone.
void DecodeBitrateSetting(std::uint32_t word, BitrateSettingRecord* record);

// Writes the section: "num" (at most 100), "fd_edited" and, for entries of
// modes 1 to 4, "br%03d_name", "br%03d_select" and "br%03d_para". False
// when the file could not be written.
bool WriteBitrateTable(const BitrateTable& table, bool fdEdited, const std::string& iniPath);

// What to tell the user about a read table longer than a stored one may
// be: which entries will not be stored. Empty when all of them will.
std::string UnstoredBitratesText(std::size_t readCount);

// Reads the section into the table (emptied first unless append is set).
// Malformed entries are skipped; an entry whose bit timing has a prescaler
// of 0 is refused and a message naming it is added to messages (when given).
void ReadBitrateTable(bool append, BitrateTable& table, bool* fdEdited, const std::string& iniPath,
                      std::vector<std::string>* messages = nullptr);

// Nominal and data-phase rates of an entry in bit/s (0 where none).
void GetBitrateEntryValues(const BitrateEntry& entry, std::uint32_t* nominal, std::uint32_t* data);

// The entry's text in lists ("Fast  (FD 500-2000 idx)  (Index NOM:2 - FD:17)").
std::string FormatBitrateEntry(const BitrateEntry& entry, bool details, bool linMode = false);
// The entry's short text: its name, else "CC btr $%04X", "FD %.*f-%.*f" or "CC %.*f".
std::string FormatBitrateSelect(const BitrateEntry& entry);

// Whether an entry can be used on the interface.
bool MatchBitrateEntry(const BitrateInterface& interface, const BitrateEntry& entry);
// The first named entry usable on the interface whose setting equals the given one.
const BitrateEntry* FindBitrateEntry(std::uint32_t featureFlags, std::uint32_t controllerClock,
                                     std::uint8_t controllerType, const BitrateSettingRecord& setting,
                                     const BitrateTable& table);
std::string GetBitrateEntryName(std::uint32_t featureFlags, std::uint32_t controllerClock, std::uint8_t controllerType,
                                const BitrateSettingRecord& setting, const BitrateTable& table);

// The retransmission options of a net (seven bytes; bytes 2..6 are stored).
struct DarOptions {
    std::uint8_t supportsDar = 0;  // the interface can disable retransmission
    std::uint8_t supportsFrameDar = 0;  // ... per frame
    std::uint8_t modify = 0;  // "set"
    std::uint8_t disableRetransmission = 0;  // "enable"
    std::uint8_t frameBased = 1;  // "frame"
    std::uint8_t noRetryOnArbitration = 0;  // "noarbit"
    std::uint8_t noRetryOnError = 0;  // "noerror"
    bool operator==(const DarOptions&) const = default;
};
static_assert(sizeof(DarOptions) == 7);

bool WriteRetransmissionOptions(const DarOptions& options, const std::string& iniPath);
void ReadRetransmissionOptions(DarOptions* options, const std::string& iniPath);

}  // namespace processing
