/*
 * Turns 32-bit bitrate words into display text and into kbit/s values. A word is tested for its
 * special values first, then for the BTR and numeric flags, and what is left is taken as an index
 * into one shared rate table. The table lookup serves both the long and short texts and the plain
 * kbit/s query. A second group works on bitrate details read from an interface: one function
 * decides whether they are usable, and the net bitrate text is built on its answer.
 */
#include "processing/bitrate_texts.h"

#include <algorithm>

#include "processing/text_format.h"

namespace processing {

// Rows run from the highest rate to the lowest, not by index, which is why 14 stands after 0 and
// 16 after 7. Lookups must therefore search the index field and not use it as a position.
const std::array<IndexBitrateRow, 17> kIndexBitrateRows = {{
    {-1, "DEFAULT", 0},
    {0, "1000", 1000.0},
    {14, "800.0", 800.0},
    {1, "666.6", 666.666666},
    {2, "500.0", 500.0},
    {3, "333.3", 333.333333},
    {4, "250.0", 250.0},
    {5, "166.6", 166.666666},
    {6, "125.0", 125.0},
    {7, "100.0", 100.0},
    {16, "83.3", 83.333333},
    {8, "66.6", 66.666666},
    {9, "50.0", 50.0},
    {10, "33.3", 33.333333},
    {11, "20.0", 20.0},
    {12, "12.5", 12.5},
    {13, "10.0", 10.0},
}};

namespace {

constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
constexpr std::uint32_t kListenOnly = VYLAN_BAUD_LISTEN_ONLY;

bool isAutomatic(std::uint32_t word)
{
    return (word & 0xFFFFFF) == VYLAN_BAUD_AUTO;
}
// A CAN FD rate set through the extended call, also with the listen-only bit
// that log headers add to it.
bool isCanFd(std::uint32_t word)
{
    return (word & ~kListenOnly) == VYLAN_BAUD_FD;
}

// The 64-bit index keeps an unsigned word from turning negative: 0xFFFFFFFF arrives as 4294967295
// and so does not hit the DEFAULT row with index -1.
const IndexBitrateRow* findRow(std::int64_t index)
{
    const auto row = std::find_if(kIndexBitrateRows.begin(), kIndexBitrateRows.end(),
                                  [index](const IndexBitrateRow& r) { return r.index == index; });
    return row == kIndexBitrateRows.end() ? nullptr : &*row;
}

}  // namespace

std::string FormatBitrateSetting(std::uint32_t word)
{
    // The undefined word has every bit set, so it must be caught before the flag tests below,
    // which it would also pass.
    if (word == kUndefined)
        return "undef.";
    if (word == VYLAN_NO_BAUDRATE)
        return "N/A";
    if (isAutomatic(word))
        return "AUTO";
    if (isCanFd(word))
        return "CAN FD";
    std::string text;
    if (word & VYLAN_BAUD_BTR)
        text = formatText("BTR:$%04X", word & VYLAN_BAUD_MASK);
    else if (word & VYLAN_BAUD_NUMERIC)
        text = formatText("NUM:%.1f", (word & 0xFFFFFF) / 1000.0);
    else
        text = formatText("tab-ix:%d", static_cast<int>(word & 0xFFFF));
    // The suffix reaches the BTR, numeric and index forms; the special values above have already
    // returned without it.
    if (word & kListenOnly)
        text += ",LISTEN";
    return text;
}

std::string FormatBitrateText(std::uint32_t word, bool shortForm, double* kbit, bool linMode)
{
    double rateKbit = 0;
    std::string text;
    if (word == kUndefined) {
        text = "UDEF";
    } else if (word == VYLAN_NO_BAUDRATE) {
        text = "N/A";
    } else if (isAutomatic(word)) {
        text = shortForm ? "AUTO" : "Auto bitrate";
    } else if (isCanFd(word)) {
        text = "CAN FD";
    } else if (word & VYLAN_BAUD_BTR) {
        text = formatText(shortForm ? "%04X" : "BTR $%04X(hex)", word & VYLAN_BAUD_MASK);
    } else if (word & VYLAN_BAUD_NUMERIC) {
        // The low 24 bits hold the rate in bit/s. 500000 gives "NUM 500.0" and 500 kbit/s; in LIN
        // mode 19200 gives "NUM 19200" while the returned rate is still 19.2.
        const double rate = word & 0xFFFFFF;
        if (linMode)
            text = formatText(shortForm ? "%.0f" : "NUM %.0f", rate);
        else
            text = formatText(shortForm ? "%.1f" : "NUM %.1f", rate / 1000.0);
        rateKbit = rate / 1000.0;
    } else if (const IndexBitrateRow* row = findRow(word & VYLAN_BAUD_MASK)) {
        text = shortForm ? std::string(row->text)
                         : formatText("%s kbit/s (Index %d Orvek)", row->text, static_cast<int>(word));
        rateKbit = row->kbit;
    } else if ((word & VYLAN_BAUD_MASK) == 15) {
        text = shortForm ? "1600.0" : "1600.0 kbit/s (Index 15 Orvek)";
    } else {
        text = formatText("[$%X]", word);
    }
    if (kbit)
        *kbit = rateKbit;
    return text;
}

bool GetIndexBitrateKbit(std::uint32_t word, double* kbit)
{
    // Drops the two top bits before the search, so 0x80000002 is looked up as index 2 and yields
    // 500.0. An index without a row yields 0 and false.
    const IndexBitrateRow* row = findRow(word & 0x3FFFFFFF);
    if (kbit)
        *kbit = row ? row->kbit : 0;
    return row != nullptr;
}

std::uint32_t GetBitrateDetails(VYLAN_RESULT readResult, BitrateDetails details, BitrateDetails* out, bool linMode)
{
    // LIN details are accepted whatever their valid field says; 0 is the value that means usable.
    if (linMode)
        details.valid = 0;
    if (readResult != VYLAN_SUCCESS || details.valid != 0) {
        // On failure just the valid field of the output is written, so its other fields keep what
        // the caller had in them.
        if (out)
            out->valid = -1;
        return kNoBitrateDetails;
    }
    if (out)
        *out = details;
    return details.rate;
}

std::string FormatNetBitrate(VYLAN_RESULT readResult, const BitrateDetails& details, bool dataPhase, bool linMode)
{
    BitrateDetails usable{};
    if (GetBitrateDetails(readResult, details, &usable, linMode) == kNoBitrateDetails)
        return {};
    // Rates of 500000 and 2000000 give "500.0-2000.0" with the data phase and "500.0" without it.
    if (dataPhase)
        return formatText("%.1f-%.1f", usable.rate / 1000.0, usable.rate_d / 1000.0);
    return formatText("%.1f", usable.rate / 1000.0);
}

}  // namespace processing
