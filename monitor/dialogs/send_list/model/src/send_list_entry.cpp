/*
 * Converts between the row's separate booleans and the packed length byte and identifier flag of
 * its frame, and turns a row into the text of its cells. BuildLengthByte packs the booleans;
 * TakeFrame unpacks a captured frame into them and then calls BuildLengthByte to repack. The text
 * functions read some facts from the booleans and others from the packed byte, so a row edited
 * field by field needs BuildLengthByte before it is shown. CellText chooses the function for a
 * column and treats row 0, the batch row, separately.
 */
#include "send_list/send_list_entry.h"

#include <algorithm>
#include <cstdio>

namespace sendlist {

namespace {

// Indexed by counter mode, in step with kCounterLetters. The low four bits are the counter's width
// in bytes and the top bit is set for the BE modes: mode 2, "-c16BE", has 0x82, from which
// CounterWidth takes 2.
constexpr std::uint8_t kCounterFlags[kCounterModes] = {0, 1, 0x82, 2, 0x84, 4, 0x88, 8};
constexpr const char* kCounterLetters[kCounterModes] = {"",       "-c8",    "-c16BE", "-c16LE",
                                                        "-c32BE", "-c32LE", "-c64BE", "-c64LE"};
// The index is the length code. The values must stay in ascending order because FdLengthCode stops
// at the first one that is large enough.
constexpr unsigned kFdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

}  // namespace

std::uint8_t CounterFlags(int counterMode)
{
    return counterMode > 0 && counterMode < kCounterModes ? kCounterFlags[counterMode] : 0;
}

int CounterWidth(int counterMode)
{
    return CounterFlags(counterMode) & 0x0F;
}

const char* CounterLetters(int counterMode)
{
    return counterMode > 0 && counterMode < kCounterModes ? kCounterLetters[counterMode] : "";
}

// Rounds up to the next length that has a code: 10 gives code 9 (12 bytes) and 50 gives code 15
// (64 bytes). Lengths over 64 also give 15.
std::uint8_t FdLengthCode(unsigned length)
{
    for (std::uint8_t code = 0; code < 16; ++code)
        if (length <= kFdLengths[code])
            return code;
    return 15;
}

unsigned FdCodeLength(std::uint8_t code)
{
    return kFdLengths[code & 0x0F];
}

void BuildLengthByte(SendListEntry& entry, bool idOnly)
{
    if (!idOnly) {
        const unsigned length = std::min<unsigned>(entry.lengthFlags & kTimeLengthMask, 64);
        // A remote row keeps its low four bits as they are. Other rows go through the table, where
        // codes 0 to 8 equal the length.
        const std::uint8_t code =
            entry.isFd || !entry.isRtr ? FdLengthCode(length) : static_cast<std::uint8_t>(entry.lengthFlags & 0x0F);
        std::uint8_t len = code;
        if (entry.isFd) {
            len |= kLenFd | (entry.noBrs ? kLenNoBrs : 0);
            entry.lengthFlags |= kTimeFd;
            entry.lengthFlags = static_cast<std::uint16_t>((entry.lengthFlags & ~kTimeFdNoBitrateSwitch) |
                                                           (entry.noBrs ? kTimeFdNoBitrateSwitch : 0));
        } else {
            len |= entry.isRtr ? kLenRemote : 0;
            entry.lengthFlags &= static_cast<std::uint16_t>(~(kTimeFd | kTimeFdNoBitrateSwitch));
        }
        entry.frame.len = static_cast<std::uint8_t>(len | (entry.darMark ? kLenDarMark : 0));
    }
    // This runs for idOnly too, so a change of is29Bit alone can be packed without touching the
    // length.
    entry.frame.id = (entry.frame.id & ~kIdFlag29Bit) | (entry.is29Bit ? kIdFlag29Bit : 0);
}

bool IsLinHeader(const SendListEntry& entry)
{
    return entry.frame.len == kLinHeaderLen;
}

bool IsFdFrame(const SendListEntry& entry)
{
    return (entry.frame.len & kLenFd) != 0;
}

std::string DescriptionText(int row, const SendListEntry& entry)
{
    if (row == 0)
        return "Batch Processing";
    return format("%03d:", row) + entry.description;
}

std::string IdText(const SendListEntry& entry, bool hexIds)
{
    // Removes the flag bit, so the decimal text cannot turn negative.
    const std::uint32_t id = entry.frame.id & 0x1FFFFFFF;
    if (!hexIds)
        return format("%d", static_cast<int>(id));
    return entry.is29Bit ? format("%08X", id) : format("%03X", id);
}

std::string AttributeText(const SendListEntry& entry, bool lin)
{
    std::string text;
    if (entry.darMark)
        text += "d ";
    if (entry.is29Bit)
        text += "L";
    if (entry.isRtr)
        text += lin ? "H" : "R";
    if (entry.isFd)
        text += "F";
    if (entry.noBrs)
        text += "-B";
    return text + CounterLetters(entry.counterMode);
}

std::string LengthText(const SendListEntry& entry, bool lin)
{
    // The packed byte of an FD row holds a code, not a byte count (20 bytes is code 11), so its
    // length comes from lengthFlags.
    const unsigned length = entry.isFd ? (entry.lengthFlags & kTimeLengthMask) : (entry.frame.len & kLenDlcMask);
    if (lin && length == 0)
        return {};
    return format("%u", length);
}

std::string CycleText(const SendListEntry& entry)
{
    return entry.cycleMs == 0 ? std::string() : format("%u", entry.cycleMs);
}

std::string DataText(const SendListEntry& entry, int index)
{
    if (entry.isRtr || index < 0 || index > 7)
        return {};
    const int length =
        static_cast<int>(entry.isFd ? (entry.lengthFlags & kTimeLengthMask) : (entry.frame.len & kLenDlcMask));
    // Bytes beyond the length are still shown up to the last non-zero one: with length 2 and a
    // value in byte 4, cells 0 to 4 have text and 5 to 7 are empty.
    int lastNonZero = -1;
    for (int i = 0; i < 8; ++i)
        if (entry.frame.data[i] != 0)
            lastNonZero = i;
    if (index < std::min(length, 8) || index <= lastNonZero)
        return format("%02X", entry.frame.data[index]);
    return {};
}

std::string CellText(int row, int column, const SendListEntry& entry, bool hexIds, bool lin)
{
    if (column == kColumnDescription)
        return DescriptionText(row, entry);
    if (column == kColumnCycle)
        return CycleText(entry);
    if (row == 0)
        return {};
    switch (column) {
    case kColumnId:
        return IdText(entry, hexIds);
    case kColumnAttributes:
        return AttributeText(entry, lin);
    case kColumnLength:
        return LengthText(entry, lin);
    default:
        break;
    }
    if (column >= kColumnData1 && column <= kColumnData8)
        return DataText(entry, column - kColumnData1);
    return {};
}

// Replaces only what belongs to the frame; description, cycle, counter mode and checks of the row
// stay as they were.
void TakeFrame(SendListEntry& entry, const CapturedFrame& frame, std::uint16_t lengthFlags, bool darMark)
{
    entry.frame = frame;
    entry.frame.len &= 0x1F;
    entry.frame.lost = entry.frame.attributes = entry.frame.reserved = 0;
    entry.isFd = (lengthFlags & kTimeFd) != 0;
    entry.is29Bit = (frame.id & kIdFlag29Bit) != 0;
    entry.isRtr = !entry.isFd && (frame.len & kLenRemote) != 0;
    entry.lengthFlags = lengthFlags;
    entry.noBrs = entry.isFd && (lengthFlags & kTimeFdNoBitrateSwitch) != 0;
    entry.darMark = darMark;
    // The limit of 64 keeps the start of the fill below within the data array.
    const unsigned length = std::min<unsigned>(lengthFlags & kTimeLengthMask, 64);
    if (entry.isRtr) {
        // BuildLengthByte takes a remote row's length from lengthFlags, so the captured code has
        // to be put there first.
        entry.lengthFlags = frame.len & kLenDlcMask;
        std::fill(std::begin(entry.frame.data), std::end(entry.frame.data), 0);
    } else {
        // Clears leftovers after the length, which DataText would otherwise show as data.
        std::fill(std::begin(entry.frame.data) + length, std::end(entry.frame.data), 0);
    }
    BuildLengthByte(entry, false);
}

}  // namespace sendlist
