/*
 * Turns the raw texts and switches of a find dialog into numeric search criteria, and tells the
 * caller whether the next search must start again. UpdateCriteria carries the main path: it parses
 * the fields, writes normalised texts back into them, compares the result with the previous search
 * and then fills the criteria. The previous values and text rows are shared state, which
 * PluginChanged also adjusts so that its own reset is not taken for a change. The free functions
 * at the end decide which controls are enabled and empty the fields.
 */
#include "dialogs/find_criteria_fields.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace finddlg {

namespace {

constexpr std::uint32_t kAllIds = 0x1FFFFFFF;
// Bit 29 lies just above the 29 identifier bits, so setting it leaves the number intact: 0x100
// becomes 0x20000100.
constexpr std::uint32_t kFlag29 = 0x20000000;
constexpr std::uint32_t kMask29 = 0x1FFFFFFF;
constexpr std::uint32_t kMask11 = 0x7FF;
constexpr std::int32_t kRtrLength = 16;  // the remote request bit of the length byte

std::uint8_t hexByte(const std::string& text, std::uint8_t empty)
{
    if (text.empty())
        return empty;
    unsigned value = 0;
    return std::sscanf(text.c_str(), "%X", &value) == 1 ? std::uint8_t(value) : 0;
}

bool hasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace

// Base 0 lets the prefix decide: "0x10" gives 16, "010" gives 8 and "10" gives 10. Characters
// after the number are ignored. On failure value stays untouched, which UpdateCriteria relies on
// to keep an old value.
bool ParseCInteger(const std::string& text, std::uint32_t& value)
{
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(begin, &end, 0);
    if (end == begin)
        return false;
    value = std::uint32_t(parsed);
    return true;
}

bool FindCriteriaModel::UpdateCriteria(FindFields& fields)
{
    // Starting from the previous search lets a limit or mask that cannot be parsed keep its old
    // value.
    Decisive now = previous_;
    if (fields.from.empty() && fields.to.empty()) {
        now.from = 0;
        now.to = kAllIds;
    } else {
        // A text that is no number keeps the value of the previous search.
        if (fields.from.empty() || (!ParseCInteger(fields.from, now.from) && previous_.from == 0xFFFFFFFE))
            now.from = 0;
        // A From alone searches one identifier, while a To alone searches from 0 up to it.
        if (fields.to.empty())
            now.to = now.from;
        else
            ParseCInteger(fields.to, now.to);
    }
    // Values and texts are swapped together, so 200 to 100 becomes 100 to 200 in the fields too.
    // This runs before bit 29 is added below.
    if (now.to < now.from) {
        std::swap(now.to, now.from);
        std::swap(fields.to, fields.from);
    }
    now.is29 = fields.is29;
    now.rtr = fields.rtr;
    now.lengthGiven = !fields.length.empty();
    now.length = now.lengthGiven ? std::atoi(fields.length.c_str()) : 0;
    if (fields.idMask.empty()) {
        now.mask = 0;
    } else if (std::uint32_t mask = 0; ParseCInteger(fields.idMask, mask)) {
        // The mask is cut to the identifier width and shown again in hex: 0xFFFFF becomes 0x7FF in
        // an 11-bit search.
        now.mask = mask & (fields.is29 ? kMask29 : kMask11);
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", now.mask);
        fields.idMask = text;
    }

    now.textSearch = false;
    for (const TextRow& row : fields.rows)
        now.textSearch |= row.column >= 0;
    now.textSearch = now.textSearch && fields.findText;
    now.andTexts = fields.andTexts;
    now.wildcards = fields.wildcards;
    now.findFrames = fields.findFrames;
    now.findEvents = fields.findEvents;

    // A byte beyond the given length, or with both fields empty, gets mask 0 and so is not
    // compared. A value without a mask is compared in full (0xFF).
    for (int i = 0; i < kDataBytes; ++i) {
        now.values[i] = now.masks[i] = 0;
        if (now.lengthGiven && i >= now.length)
            continue;
        if (fields.data[i].empty() && fields.dataMask[i].empty())
            continue;
        now.values[i] = hexByte(fields.data[i], 0);
        now.masks[i] = hexByte(fields.dataMask[i], 0xFF);
    }
    if (now.is29) {
        now.from |= kFlag29;
        now.to |= kFlag29;
    }
    // This replaces the typed length only after the loop above has used it to limit the data
    // bytes.
    if (now.rtr) {
        now.length = kRtrLength;
        now.lengthGiven = true;
    }

    // The AND choice and the wildcards option only count for a text search.
    Decisive compareNow = now, comparePrevious = previous_;
    if (!now.textSearch) {
        compareNow.andTexts = comparePrevious.andTexts;
        compareNow.wildcards = comparePrevious.wildcards;
    }
    bool changed = !(compareNow == comparePrevious);
    previous_ = now;
    // Every changed text row counts at once, so that the next search does
    // not start again at the same row for the second of two changed rows.
    if (fields.rows != previousRows_) {
        previousRows_ = fields.rows;
        changed = true;
    }

    criteria_.up = fields.up;
    criteria_.findFrames = now.findFrames;
    criteria_.findEvents = now.findEvents;
    criteria_.findText = now.textSearch;
    criteria_.wildcards = now.wildcards;
    criteria_.allTexts = now.andTexts;
    criteria_.idFrom = now.from;
    criteria_.idTo = now.to;
    criteria_.idMask = now.mask;
    criteria_.lengthGiven = now.lengthGiven;
    criteria_.wantedLength = std::uint8_t(now.length);
    criteria_.dataValue = now.values;
    criteria_.dataMask = now.masks;
    for (int i = 0; i < kTextRows; ++i) {
        criteria_.texts[i].column = fields.rows[i].column;
        criteria_.texts[i].pattern = fields.rows[i].contains;
        criteria_.texts[i].wildcard = hasWildcard(fields.rows[i].contains);
    }
    return changed;
}

std::vector<std::string> FindCriteriaModel::RememberContainsTexts(const FindFields& fields)
{
    std::vector<std::string> added;
    for (const TextRow& row : fields.rows) {
        if (row.column >= 0 && !row.contains.empty() && history_.insert(row.contains).second)
            added.push_back(row.contains);
    }
    return added;
}

// Rows on a column from fixedColumns upwards fall back to no column: with 17, column 20 becomes -1
// and column 2 stays. The remembered rows change too, so the reset alone does not restart the
// search.
bool FindCriteriaModel::PluginChanged(FindFields& fields, int fixedColumns)
{
    if (!criteria_.findText)
        return false;
    bool reset = false;
    for (int i = 0; i < kTextRows; ++i) {
        if (fields.rows[i].column >= fixedColumns) {
            fields.rows[i].column = -1;
            previousRows_[i].column = -1;
            reset = true;
        }
    }
    return reset;
}

bool ContainsEnabled(const FindFields& fields, int row)
{
    return row >= 0 && row < kTextRows && fields.rows[row].column >= 0;
}

bool AnyTextColumn(const FindFields& fields)
{
    for (int row = 0; row < kTextRows; ++row) {
        if (ContainsEnabled(fields, row))
            return true;
    }
    return false;
}

bool SearchEnabled(const FindFields& fields)
{
    return fields.findFrames || fields.findText || fields.findEvents;
}

// The text search switch, the wildcards option and the AND choice keep their values.
void ResetFields(FindFields& fields, bool defaultUp)
{
    const FindFields reset;
    fields.from = fields.to = fields.idMask = fields.length = {};
    fields.data = reset.data;
    fields.dataMask = reset.dataMask;
    for (TextRow& row : fields.rows)
        row = {};
    fields.up = defaultUp;
    fields.is29 = fields.rtr = fields.findFrames = fields.findEvents = false;
}

bool GoToEnabled(logview::GoToMode mode, bool frameNumbersAvailable)
{
    return frameNumbersAvailable || mode != logview::GoToMode::FrameNumber;
}

}  // namespace finddlg
