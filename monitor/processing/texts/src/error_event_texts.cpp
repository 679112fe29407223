/*
 * Decodes the register bytes of a CAN error event into a one-line summary and a multi-line detail
 * text. Both start with the same controller type check and return an empty string for types
 * without error capture. The capture byte is split into direction, error type and frame segment,
 * with the segment names coming from one shared table in a long and a short form. Status bytes
 * appear as raw binary digits in the summary and as one labelled line per bit in the detail text.
 */
#include "processing/error_event_texts.h"

#include <array>

#include "processing/text_format.h"

namespace processing {

namespace {

// One frame segment in two wordings: the long one goes into the detail text, the short one between
// quotes into the summary.
struct SegmentName {
    const char* longName;
    const char* shortName;
};

constexpr const char* kUndocumented = "undocumented function";

// The position is the segment code, so the order must not change and unused codes need their
// placeholder rows. With 32 rows, each value of the 5-bit code has an entry. Blanks inside the
// short names pad them for the summary line.
constexpr std::array<SegmentName, 32> kSegments = {{
    {kUndocumented, ""},
    {kUndocumented, ""},
    {"ID.28 to ID.21", "ID.28-21"},
    {"start of frame", "S.O.F   "},
    {"bit SRTR", "bit SRTR"},
    {"bit IDE", "bit  IDE"},
    {"ID.20 to ID.18", "ID.20-18"},
    {"ID.17 to ID.13", "ID.17-13"},
    {"CRC sequence", "CRC seq."},
    {"reserved bit 0", "res.bit0"},
    {"data field", "data fld"},
    {"data length code", "d.len code"},
    {"bit RTR", "bit RTR "},
    {"reserved bit 1", "res.bit1"},
    {"ID.4 to ID.0", "ID.4-0  "},
    {"ID.12 to ID.5", "ID.12-5 "},
    {kUndocumented, ""},
    {"active error flag", "actE.flg"},
    {"intermission", "intermis"},
    {"tolerate dominant bits", "tol.dom."},
    {kUndocumented, ""},
    {kUndocumented, ""},
    {"passive error flag", "pasE.flg"},
    {"error delimiter", "err.del."},
    {"CRC delimiter", "CRC del."},
    {"acknowledge slot", "ack.slot"},
    {"end of frame", "E.O.F   "},
    {"acknowledge delimiter", "ack.del."},
    {"overload flag", "ovrl.flg"},
    {kUndocumented, ""},
    {kUndocumented, ""},
    {kUndocumented, ""},
}};

bool hasErrorCapture(std::uint8_t controllerType)
{
    // These codes are SJA1000, LPC and Nuvicore in ControllerTypeName.
    return controllerType == 0 || controllerType == 3 || controllerType == 6;
}

std::string bitDigits(std::uint8_t value)
{
    std::string digits;
    // Starts at the highest bit, so 0x0C reads "00001100".
    for (int bit = 7; bit >= 0; --bit)
        digits += (value >> bit) & 1 ? '1' : '0';
    return digits;
}

// Describes one status bit: the label, the mask that selects it, and the words for its set and
// cleared state.
struct BitMeaning {
    const char* label;
    std::uint8_t mask;
    const char* set;
    const char* clear;
};

// Adds a line for each table row, in table order. The labels carry the leading line break
// themselves, so no separator is added here; count must not exceed the length of the table.
void appendBits(std::string& text, const BitMeaning* meanings, std::size_t count, std::uint8_t value)
{
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(meanings[i].label) + ((value & meanings[i].mask) ? meanings[i].set : meanings[i].clear);
}

}  // namespace

std::string ErrorCaptureDirectionName(std::uint8_t capture)
{
    // Bit 5 holds the direction. The trailing blank separates it from the error type in the
    // summary.
    return (capture & 0x20) ? "Rx " : "Tx ";
}

std::string ErrorCaptureTypeName(std::uint8_t capture)
{
    static constexpr std::array<const char*, 4> kTypes = {"bit error", "form error", "stuff error",
                                                          "other type of error"};
    // The top two bits give 0 to 3, which fits the four names without a range check.
    return kTypes[capture >> 6];
}

std::string ErrorCaptureSegmentName(std::uint8_t capture)
{
    // The mask keeps the low five bits and with them the index inside the table.
    return kSegments[capture & 0x1F].longName;
}

std::string FormatErrorEventSummary(const ErrorEventFields& f)
{
    if (!hasErrorCapture(f.controllerType))
        return {};
    static constexpr std::array<const char*, 4> kShortTypes = {"bit   ", "form  ", "stuff ", "other "};
    // A capture byte of 0xA3 has type bits 10, direction bit 1 and segment 3, so it reads as Rx,
    // stuff and "S.O.F   ". The type names are padded to equal width to keep the following fields
    // aligned.
    std::string text = "ECC: " + ErrorCaptureDirectionName(f.capture) + kShortTypes[f.capture >> 6] + " \"" +
                       kSegments[f.capture & 0x1F].shortName + "\" ";
    // The counters are padded to three places, enough for any 8-bit value.
    text += formatText("ErC: R%3d T%3d ", f.rxCounter, f.txCounter);
    text += "SR: " + bitDigits(f.status) + " ";
    // Type 6 is the one with a separate transmit status byte; for other types that field is not
    // shown.
    if (f.controllerType == 6)
        text += "Nuvicore: " + bitDigits(f.txStatus) + " ";
    return text;
}

std::string FormatErrorEventDetail(const ErrorEventFields& f)
{
    if (!hasErrorCapture(f.controllerType))
        return {};
    std::string text = "Error Code Capture Register:";
    text += "\n------------------------------";
    text += "\nDirection: " + ErrorCaptureDirectionName(f.capture);
    text += "\nType code: " + ErrorCaptureTypeName(f.capture);
    text += "\nSegment  : " + ErrorCaptureSegmentName(f.capture);
    text += "\n";
    text += "\nError Counter Register";
    text += "\n------------------------------";
    text += "\nReveive  : " + std::to_string(f.rxCounter);
    text += "\nTransmit : " + std::to_string(f.txCounter);
    text += "\n";
    text += "\nController Status Register";
    text += "\n------------------------------";
    // Rows run from bit 7 down to bit 0, the same order as the digits in the summary.
    static constexpr BitMeaning kStatus[] = {
        {"\nBS  Bus        : ", 0x80, "bus-off", "bus-on"},      {"\nES  Error      : ", 0x40, "error", "ok"},
        {"\nTS  Transmit   : ", 0x20, "transmit", "idle"},       {"\nRS  Receive    : ", 0x10, "receive", "idle"},
        {"\nTCS TxComplete : ", 0x08, "complete", "incomplete"}, {"\nTBS TxBuffer   : ", 0x04, "released", "locked"},
        {"\nDOS Overrrun   : ", 0x02, "overrun", "absent"},      {"\nRBS RxBuffer   : ", 0x01, "full", "empty"},
    };
    appendBits(text, kStatus, std::size(kStatus), f.status);
    if (f.controllerType == 6) {
        text += "\n";
        text += "\nNuvicore Transmit Status";
        text += "\n----------------------------";
        // Here the rows run from bit 0 up to bit 4; the three upper bits are not reported.
        static constexpr BitMeaning kTransmit[] = {
            {"\nTBS  Buffer     : ", 0x01, "free", "not free"},
            {"\nTCS  Tx Complete: ", 0x02, "success", "no success"},
            {"\nTS   Tx  Status : ", 0x04, "transmitting", "idle"},
            {"\nTXFE Fifo Empty : ", 0x08, "empty", "not empty"},
            {"\nTXFF Fifo Full  : ", 0x10, "full", "not full"},
        };
        appendBits(text, kTransmit, std::size(kTransmit), f.txStatus);
    }
    return text;
}

}  // namespace processing
