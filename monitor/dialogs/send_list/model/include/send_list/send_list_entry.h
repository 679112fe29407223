#pragma once

#include "core/frame_records.h"

#include <cstdint>
#include <string>

// One row of the monitor's send list and the texts of its cells. Row 0 is
// the batch row: its check is batch repetition and its cycle the batch
// period; every other row is an entry that the send engine transmits.
namespace sendlist {

constexpr int kMaxRows = 1000;  // the batch row and 999 entries

enum Column : int {
    kColumnDescription = 0,
    kColumnSingle = 1,
    kColumnCyclic = 2,
    kColumnCycle = 3,
    kColumnId = 4,
    kColumnAttributes = 5,
    kColumnLength = 6,
    kColumnData1 = 7,
    kColumnData8 = 14,
    kFirstPluginColumn = 15,
};

// Counter modes as the list numbers them: 0 none, then "Count 8 Bit",
// "Count 16 BE", "Count 16 LE", "Count 32 BE", "Count 32 LE", "Count 64 BE",
// "Count 64 LE".
constexpr int kCounterModes = 8;
// The engine's counter word: width in bytes in bits 0-3, bit 7 big-endian.
std::uint8_t CounterFlags(int counterMode);
// Bytes a counter writes (0 for none).
int CounterWidth(int counterMode);
// The attribute letters of a counter mode ("-c16LE"), "" for none.
const char* CounterLetters(int counterMode);

constexpr std::uint8_t kLenDarMark = 0x20;
constexpr std::uint8_t kLenFd = 0x80;
constexpr std::uint8_t kLenNoBrs = 0x10;
constexpr std::uint8_t kLinHeaderLen = 0x10;  // a LIN frame header has exactly this length byte

std::uint8_t FdLengthCode(unsigned length);  // 0..64 bytes to the CAN FD code
unsigned FdCodeLength(std::uint8_t code);  // CAN FD code to bytes

struct SendListEntry {
    std::uint32_t cycleMs = 0;
    CapturedFrame frame{};
    std::uint16_t lengthFlags = 0;  // low byte data length; kTimeFd, kTimeFdNoBitrateSwitch
    std::string description;  // bytes as the file holds them
    bool is29Bit = false;
    bool isRtr = false;
    bool isFd = false;
    bool noBrs = false;
    bool darMark = false;
    int counterMode = 0;
    bool checked = false;  // batch member; on the batch row: batch repetition
    bool cyclicOn = false;  // the Cyclic toggle (LIN: the Data toggle)
    bool savedCheck = false;
    bool savedCyclic = false;
};

// Rebuilds the length byte from the attributes (unless idOnly) and the
// identifier's 29-bit flag.
void BuildLengthByte(SendListEntry& entry, bool idOnly);
bool IsLinHeader(const SendListEntry& entry);
// A CAN FD frame in the length byte.
bool IsFdFrame(const SendListEntry& entry);

std::string DescriptionText(int row, const SendListEntry& entry);
std::string IdText(const SendListEntry& entry, bool hexIds);
std::string AttributeText(const SendListEntry& entry, bool lin);
std::string LengthText(const SendListEntry& entry, bool lin);
std::string CycleText(const SendListEntry& entry);
std::string DataText(const SendListEntry& entry, int index);  // index 0..7
// The text of any fixed cell but the buttons.
std::string CellText(int row, int column, const SendListEntry& entry, bool hexIds, bool lin);

// A frame as the list takes it in (Add to send list, Dup, the send bar).
void TakeFrame(SendListEntry& entry, const CapturedFrame& frame, std::uint16_t lengthFlags, bool darMark);

}  // namespace sendlist
