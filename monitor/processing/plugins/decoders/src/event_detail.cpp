/*
 * Renders captured status events as a title plus label, value and raw columns for a detail view,
 * and formats frame times. DecodeEventDetail checks the caller's row buffers, picks a decoder by
 * event id and lets it fill the rows. Each column's rowCount is the available rows on entry and
 * the used rows on return, so it has to be set again before every call. Value and raw text is
 * written into the caller's buffers, whose size PrepareDetailRowBuffer must have stored in them
 * beforehand; labels and titles are pointers to constant strings.
 */
#include "plugin_decoders/event_detail.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "processing/error_event_texts.h"

namespace plugins {

namespace {

// Keeps the 29 bits of a CAN identifier, so flags stored above them do not disturb the choice of
// event.
constexpr std::uint32_t kEventIdMask = 0x1FFFFFFF;

// Writes a row of a value or raw column (checked to hold the minimum).
char* row(PluginDetailColumn* column, int index)
{
    // The rows are declared const because label and title rows point to literals. Only value and
    // raw rows may be written through this cast; a label row must be assigned as a pointer
    // instead.
    return const_cast<char*>(column->rows[index]);
}

// Formats into a row, cutting text that does not fit. The attribute lets the compiler check the
// arguments against the format, which is parameter 3 with its values from 4 on.
__attribute__((format(printf, 3, 4))) void put(PluginDetailColumn* column, int index, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The bound is the guaranteed minimum, not the real capacity, because the stored capacity has
    // been overwritten by the time rows are filled.
    std::vsnprintf(row(column, index), kEventRowMinimum, format, args);
    va_end(args);
}

void clear(PluginDetailColumn* column, int index)
{
    row(column, index)[0] = 0;
}

// Reads four bytes with the lowest first, whatever the host's byte order. Widening before the
// shift keeps a top byte of 0x80 or more out of the sign bit of int.
std::uint32_t u32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Replaces the available row counts with the used ones, so any check for enough rows has to happen
// before this.
void setCounts(std::uint32_t count, PluginDetailColumn* labels, PluginDetailColumn* values, PluginDetailColumn* raw)
{
    labels->rowCount = values->rowCount = raw->rowCount = count;
}

// Compares the whole byte, so a listed value with any further bit set is "unknown".
const char* statusName(std::uint8_t status)
{
    switch (status) {
    case 0x00:
        return "OK, Error Active";
    case 0x40:
        return "Warning limit";
    case 0x80:
        return "Error Passive";
    case 0xC0:
        return "Bus off";
    default:
        return "unknown";
    }
}

// Rates in kbit/s, indexed by the number in the bitrate event. The position is the meaning, so
// entries must not be sorted or moved, and the index limit in bitrateChange has to follow the
// table's length.
const char* const kBitrateTable[] = {"1000", "666.6", "500", "333.3", "250", "166", "125",  "100", "66.6",
                                     "50",   "33.3",  "20",  "12.5",  "10",  "800", "1600", "83.3"};

// Expects exactly six bytes and shows bytes 1, 3 and 5; with any other length it returns the title
// with no rows.
const char* controllerStatus(const CapturedFrame& f, PluginDetailColumn* labels, PluginDetailColumn* values,
                             PluginDetailColumn* raw)
{
    if (f.len != 6) {
        setCounts(0, labels, values, raw);
        return "<VYLAN Status> (0)";
    }
    setCounts(3, labels, values, raw);
    labels->rows[0] = "CAN controller status";
    labels->rows[1] = "Controller overruns";
    labels->rows[2] = "Driver FIFO overruns";
    put(values, 0, "%s", statusName(f.data[1]));
    put(values, 1, "%10d", f.data[3]);
    put(values, 2, "%10d", f.data[5]);
    put(raw, 0, "[%02X]", f.data[1]);
    put(raw, 1, "[%02X]", f.data[3]);
    put(raw, 2, "[%02X]", f.data[5]);
    return "<VYLAN Status> (0)";
}

// Decodes a setting word and, in the eight-byte form, a numerical rate after it. The word's top
// four bits are flags and the lower 28 the setting: 0x40000002 is table entry 2, "500" kbit/s,
// with listen only on and self test off. The two mode rows are left out for LIN. The caller must
// have made sure of four rows.
const char* bitrateChange(const CapturedFrame& f, PluginDetailColumn* labels, PluginDetailColumn* values,
                          PluginDetailColumn* raw, bool lin)
{
    constexpr const char* kTitle = "<VYLAN Bitrate Change> (1)";
    if (f.len != 4 && f.len != 8) {
        setCounts(0, labels, values, raw);
        return kTitle;
    }
    raw->rowCount = labels->rowCount = 3;
    // The raw rows are emptied up front because several cases below write no raw text, such as the
    // mode rows and the register setting.
    for (int i = 0; i < 4; ++i)
        clear(raw, i);
    const std::uint32_t word = u32(f.data);
    // These special words have to be caught before the flags are read: 0x7FFFFFFF also has the
    // numerical flag set and would otherwise be shown as a rate. It fits the second pattern too,
    // so the value text tests for it first.
    if (word == 0x7FFFFFFF || (word & 0xFFFFFE) == 0xFFFFFE) {
        labels->rowCount = values->rowCount = 1;
        labels->rows[0] = "Bitrate";
        put(values, 0, "%s", word == 0x7FFFFFFF ? "unset" : "auto detection in progress");
        return kTitle;
    }
    constexpr std::uint32_t kFdData = 0xFFFFFD;
    if (word & 0x80000000)
        labels->rows[0] = "CAN Controller register";
    else if (word == kFdData)
        labels->rows[0] = "FD data field bitrate";
    else if (word & 0x20000000)
        labels->rows[0] = "Numerical setting";
    else
        labels->rows[0] = "Bitrate table setting";
    // Counts the rows used so far and doubles as the index of the next one. With eight bytes the
    // rate lands in row 3 for CAN and in row 1 for LIN.
    std::uint32_t count = 1;
    if (!lin) {
        labels->rows[1] = "Listen only mode";
        labels->rows[2] = "Self test mode";
        count = 3;
    }
    if (f.len == 8)
        labels->rows[count++] = "Numerical bitrate value";
    labels->rowCount = values->rowCount = raw->rowCount = count;

    const std::uint32_t index = word & 0x0FFFFFFF;
    if (word & 0x80000000) {
        put(values, 0, "0x%04X", index);
    } else if (word & 0x20000000) {
        // The setting is in bit/s: 0x2001E848 carries 125000, shown as 125.000 kbit/s for CAN or
        // 125000 bit/s for LIN.
        if (lin)
            put(values, 0, "%10.0f bit/s", double(index));
        else
            put(values, 0, "%10.3f kbit/s", index / 1000.0);
        put(raw, 0, "[%02X] %d", index, int(index));
    } else {
        // The limit guards the table access. The FD data word exceeds it and so shows no number
        // here; its rate can only come from the second word.
        put(values, 0, "%10s kbit/s", index <= 16 ? kBitrateTable[index] : "");
        if (word != kFdData)
            put(raw, 0, "[%02X] %d", index, int(index));
    }
    if (!lin) {
        put(values, 1, "%s", word == kFdData ? "n/a" : (word & 0x40000000) ? "on" : "off");
        put(values, 2, "%s", word == kFdData ? "n/a" : (word & 0x10000000) ? "on" : "off");
    }
    if (f.len == 8) {
        const std::uint32_t rate = u32(f.data + 4);
        if (lin)
            put(values, int(count - 1), "%10.0f bit/s", double(rate));
        else
            put(values, int(count - 1), "%10.3f kbit/s", rate / 1000.0);
        put(raw, int(count - 1), "[%08X] %d", rate, int(rate));
    }
    return kTitle;
}

// Shows the error capture byte, two error counters and the controller status bits, plus five more
// bits when a fifth byte is present. needed is 13 or 18 and must match the frame length, since it
// decides how many labels are set.
const char* extendedStatus(const CapturedFrame& f, PluginDetailColumn* labels, PluginDetailColumn* values,
                           PluginDetailColumn* raw, std::uint32_t needed)
{
    constexpr const char* kTitle = "<VYLAN Ext. Status> (2)";
    raw->rowCount = 0;
    if (f.len != 4 && f.len != 5) {
        labels->rowCount = values->rowCount = 0;
        return kTitle;
    }
    static const char* const kLabels[] = {"Error Code Capture Direction",   "Error Code Capture Type",
                                          "Error Code Capture Segment",     "Error Counter Reveive",
                                          "Error Counter Transmit",         "Controller Status BS Bus",
                                          "Controller Status ES Error",     "Controller Status TS Transmit",
                                          "Controller Status RS Receive",   "Controller Status TCS TxComplete",
                                          "Controller Status TBS TxBuffer", "Controller Status DOS Overrrun",
                                          "Controller Status RBS RxBuffer", "Nuvicore TBS Buffer",
                                          "Nuvicore TCS Tx Complete",       "Nuvicore TS Tx Status",
                                          "Nuvicore TXFE Fifo Empty",       "Nuvicore TXFF Fifo Full"};
    // In each pair the first text is for a set bit and the second for a cleared one. The pairs run
    // from bit 7 down to bit 0, in the order of the labels.
    static const char* const kStatusBits[8][2] = {
        {"bus-off", "bus-on"},      {"error", "ok"},        {"transmit", "idle"},  {"receive", "idle"},
        {"complete", "incomplete"}, {"released", "locked"}, {"overrun", "absent"}, {"full", "empty"}};
    // Set and cleared texts again, but these pairs run from bit 0 upwards.
    static const char* const kNuvicoreBits[5][2] = {{"free", "not free"},
                                                    {"success", "no success"},
                                                    {"transmitting", "idle"},
                                                    {"empty", "not empty"},
                                                    {"full", "not full"}};
    labels->rowCount = values->rowCount = needed;
    for (std::uint32_t i = 0; i < needed; ++i)
        labels->rows[i] = kLabels[i];
    const std::uint8_t capture = f.data[1];
    put(values, 0, "%s", processing::ErrorCaptureDirectionName(capture).c_str());
    put(values, 1, "%s", processing::ErrorCaptureTypeName(capture).c_str());
    put(values, 2, "%s", processing::ErrorCaptureSegmentName(capture).c_str());
    put(values, 3, "%d", f.data[2]);
    put(values, 4, "%d", f.data[3]);
    // Bit 7 goes to row 5 and bit 0 to row 12. A status of 0x80 gives "bus-off" in row 5 and "ok"
    // in row 6.
    for (int bit = 7; bit >= 0; --bit)
        put(values, 5 + (7 - bit), "%s", kStatusBits[7 - bit][(f.data[0] >> bit) & 1 ? 0 : 1]);
    put(raw, 0, "[%02X] (ECC)", capture);
    // The one capture byte feeds the first three value rows, so its raw form stands only beside
    // the first.
    clear(raw, 1);
    clear(raw, 2);
    put(raw, 3, "[%02X]", f.data[2]);
    put(raw, 4, "[%02X]", f.data[3]);
    put(raw, 5, "[%02X] (Status)", f.data[0]);
    raw->rowCount = 6;
    if (f.len == 5) {
        for (int bit = 0; bit < 5; ++bit)
            put(values, 13 + bit, "%s", kNuvicoreBits[bit][(f.data[4] >> bit) & 1 ? 0 : 1]);
        // The status byte's raw text stands in row 5 alone. The rows down to 12 are emptied so
        // that the fifth byte's raw text lines up with its first value in row 13.
        for (int i = 6; i < 13; ++i)
            clear(raw, i);
        put(raw, 13, "[%02X] (Status Nuvicore)", f.data[4]);
        raw->rowCount = 14;
    }
    return kTitle;
}

}  // namespace

// Stores the capacity in the buffer's first two bytes, where DecodeEventDetail reads it. Decoding
// overwrites those bytes, so this has to be repeated for each row before every decode, also after
// one that returned false. The buffer must hold at least two bytes.
void PrepareDetailRowBuffer(char* buffer, std::uint16_t capacity)
{
    std::memcpy(buffer, &capacity, sizeof capacity);
}

// Returns false when a row buffer is missing or too small, or when a column has too few rows for
// the event. An unknown event id is not a failure: it returns true with the general title and no
// rows.
bool DecodeEventDetail(const CapturedFrame& frame, PluginDetailColumn* titleHolder, PluginDetailColumn* labels,
                       PluginDetailColumn* values, PluginDetailColumn* raw, std::uint32_t* lineCount, bool linMode)
{
    // lineCount is set before the checks that can fail, so after a false return for too few rows
    // the caller can read how many the event needs.
    std::uint32_t needed = 3;
    *lineCount = needed;
    for (PluginDetailColumn* column : {values, raw}) {
        const std::uint32_t rows = std::min<std::uint32_t>(column->rowCount, kEventRowLimit);
        for (std::uint32_t i = 0; i < rows; ++i) {
            char* buffer = const_cast<char*>(column->rows[i]);
            std::uint16_t capacity = 0;
            // The capacity is copied bytewise because a char buffer need not be aligned for a
            // 16-bit read.
            if (buffer)
                std::memcpy(&capacity, buffer, sizeof capacity);
            if (!buffer || capacity < kEventRowMinimum)
                return false;
            // Wipes the capacity so that it cannot show up as text; a row that no decoder fills is
            // then an empty string.
            buffer[0] = buffer[1] = 0;
        }
    }
    const auto tooFew = [&](std::uint32_t rows) {
        return labels->rowCount < rows || values->rowCount < rows || raw->rowCount < rows;
    };
    const char* title = "<VYLAN Event>";
    switch (frame.id & kEventIdMask) {
    case 0:
        if (tooFew(3))
            return false;
        title = controllerStatus(frame, labels, values, raw);
        break;
    case 1:
        *lineCount = needed = 4;
        if (tooFew(4))
            return false;
        title = bitrateChange(frame, labels, values, raw, linMode);
        break;
    // The four-byte form has 13 rows. Any other length asks for 18, even one that the decoder then
    // shows without rows.
    case 2:
        *lineCount = needed = frame.len == 4 ? 13 : 18;
        if (labels->rowCount < needed || values->rowCount < needed)
            return false;
        title = extendedStatus(frame, labels, values, raw, needed);
        break;
    default:
        setCounts(0, labels, values, raw);
        break;
    }
    // The title is optional: a holder with no rows is left untouched.
    if (titleHolder->rowCount != 0)
        titleHolder->rows[0] = title;
    return true;
}

// Writes local time into buffer, which must hold 128 bytes, and returns the same pointer. Zero
// seconds count as no time and give the question marks, as does a failed conversion.
char* FormatFrameTime(char* buffer, const FrameTimeRecord& time)
{
    constexpr std::size_t kSize = 128;
    const std::time_t seconds = time.seconds;
    std::tm local{};
    if (time.seconds == 0 || !localtime_r(&seconds, &local) || std::strftime(buffer, kSize, "%H:%M:%S.", &local) == 0) {
        std::snprintf(buffer, kSize, "??:??:??.???");
        return buffer;
    }
    // strftime has left "HH:MM:SS." in the buffer, and the fraction is appended at its end within
    // the remaining space.
    const std::size_t used = std::strlen(buffer);
    // This flag adds the microseconds as a second group: 42 ms and 7 us become "042.007" instead
    // of "042". The remainder keeps only the part of the milliseconds below one second, without
    // carrying the rest into the seconds.
    if (time.flags & 0x8000)
        std::snprintf(buffer + used, kSize - used, "%03d.%03hu", time.milliseconds % 1000, time.microseconds);
    else
        std::snprintf(buffer + used, kSize - used, "%03d", time.milliseconds % 1000);
    return buffer;
}

}  // namespace plugins
