/*
 * Fills the Bitrate box and translates between its contents and the driver's bit-rate words. The
 * list starts with fixed items addressed by position, followed by user entries that point into the
 * bit-rate table, and ends with the configurator item; RebuildBitrateList keeps that layout while
 * matching the table to the interface. GetBitrateWord turns the selection or the typed text into a
 * word, and for a user entry also hands out its full setting. ViewOfDriverBitrate goes the other
 * way, from the driver's rate to text, label and whether sending is allowed.
 */
#include "net/bitrate_box.h"

#include "processing/bitrate_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace net {
namespace {

constexpr int kLastFixedFind = 16;  // text lookups stop before "BTR"
constexpr std::uint32_t kSettingWord = VYLAN_BAUD_FD;
constexpr std::uint32_t kLinRateMin = 1000;
constexpr std::uint32_t kLinRateMax = 20000;

// Nominal and data table indexes of the default CAN FD entries.
constexpr std::pair<std::uint32_t, std::uint32_t> kDefaultFdEntries[] = {
    {4, 0x11}, {4, 0x12}, {4, 0x13}, {2, 0x11}, {2, 0x12}, {2, 0x13}, {0, 0x12}, {0, 0x13}, {0, 0x14}};

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

int findExact(const BitrateBox& box, const std::string& text)
{
    // Position 16 is still searched. An empty list gives a last position of -1, so the loop does
    // not run.
    const int last = std::min<int>(kLastFixedFind, int(box.items.size()) - 1);
    for (int position = 0; position <= last; ++position)
        if (equalsIgnoringCase(box.items[position].text, text))
            return position;
    return -1;
}

// Accepts digits with at most one dot, so "5." and ".5" pass. Signs, blanks, exponents and
// hexadecimal prefixes are refused here, although strtod would take them.
bool isDecimalNumber(const std::string& text)
{
    if (text.empty())
        return false;
    int dots = 0;
    for (const char c : text) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots <= 1 && text != ".";
}

void decodeUnlessSpecial(std::uint32_t word, BitrateSettingRecord* setting)
{
    // These words carry no rate that could be decoded, so the setting stays as the caller prepared
    // it.
    if (setting && word != kInvalidBitrate && word != kDefaultBitrate && (word & 0xFFFFFF) != kSettingWord)
        processing::DecodeBitrateSetting(word, setting);
}

std::uint32_t fromUserEntry(const BitrateBox& box, BitrateSettingRecord* setting,
                            const processing::BitrateEntry** entry)
{
    // The caller has checked the selection against the list. An item without an entry, such as the
    // configurator, gives no bit rate.
    const processing::BitrateEntry* chosen = box.items[box.selection].entry;
    if (!chosen)
        return kInvalidBitrate;
    if (entry)
        *entry = chosen;
    if (setting)
        *setting = chosen->setting;
    // This word tells the caller that the rate is in the setting, not in the word.
    return kSettingWord;
}

// Steps 4 and 5 for a typed text; a found or typed register entry is selected.
std::uint32_t fromText(BitrateBox& box, bool& changed)
{
    if (const int found = FindBitrateEntry(box, box.text); found >= 0) {
        changed |= found != box.selection;
        box.Select(found);
        // Not a failure: GetBitrateWord reads the word from the item just selected. The register
        // branch below relies on the same step.
        return kInvalidBitrate;
    }
    double rate = 0;
    // A short text or one with a dot is a rate in kbit/s: "47.5" becomes 47500 on top of
    // VYLAN_BAUD_NUMERIC. Four or more characters without a dot, such as "1234", are left to the
    // register parser.
    if ((box.text.size() < 4 || box.text.find('.') != std::string::npos) && ParseDecimalRate(box.text, rate))
        return VYLAN_BAUD_NUMERIC + (std::uint32_t(std::uint64_t(rate * 1000)) & VYLAN_BAUD_MASK);
    const std::uint32_t value = ParseRegisterValue(box.text);
    if (value != kInvalidBitrate && int(box.items.size()) > kRegisterEntry) {
        std::string upper = box.text;
        for (auto& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // The register item takes over the typed value, in upper case, so that later calls find it
        // through the selection.
        box.items[kRegisterEntry].text = upper;
        box.items[kRegisterEntry].word = VYLAN_BAUD_BTR + value;
        box.Select(kRegisterEntry);
        changed = true;
    }
    return kInvalidBitrate;
}

}  // namespace

void BitrateBox::Select(int position)
{
    // A position of -1 clears the selection but leaves the text, which is how typed text is
    // represented.
    selection = position;
    if (position >= 0 && position < int(items.size()))
        text = items[position].text;
}

bool BitrateBox::IsConfigurator(int position) const
{
    return position >= kFirstUserEntry && position == int(items.size()) - 1 && !items[position].entry;
}

void FillCanBitrateList(BitrateBox& box)
{
    box.items.clear();
    // Order counts, because other functions reach the fixed items by position. A negative index
    // has no rate of its own and wraps as a word, -1 giving 0xFFFFFFFF.
    for (const auto& row : processing::kIndexBitrateRows)
        box.items.push_back({row.text, std::uint32_t(row.index), row.index < 0 ? 0 : row.kbit, nullptr});
    box.items.push_back({"BTR", VYLAN_BAUD_BTR, 0, nullptr});
    box.items.push_back({"####", VYLAN_BAUD_BTR, 0, nullptr});
    box.items.push_back({"AUTO", VYLAN_BAUD_AUTO, 0, nullptr});
    box.selection = -1;
}

void FillLinBitrateList(BitrateBox& box)
{
    box.items.clear();
    // The words stay 0 because LIN mode parses the text and does not read them.
    for (const char* text : {"DEFAULT", "19200", "10417", "9600", "4800", "2400"})
        box.items.push_back({text, 0, 0, nullptr});
    box.selection = -1;
}

void TrimBitrateList(BitrateBox& box)
{
    if (int(box.items.size()) > kFirstUserEntry)
        box.items.resize(kFirstUserEntry);
    // A selection that pointed at a removed item is cleared; the text is left alone.
    if (box.selection >= int(box.items.size()))
        box.selection = -1;
}

std::vector<const processing::BitrateEntry*> CollectListedEntries(const BitrateBox& box)
{
    std::vector<const processing::BitrateEntry*> entries;
    // The loop stops one short of the end, because the last item is the configurator and has no
    // entry.
    for (int position = kFirstUserEntry; position + 1 < int(box.items.size()); ++position)
        entries.push_back(box.items[position].entry);
    return entries;
}

void AddDefaultFdEntries(processing::BitrateTable& table, BitrateTableFlags& flags)
{
    for (const auto& [nominal, data] : kDefaultFdEntries) {
        // Each entry is allocated on its own, so the pointers held by list items stay valid when
        // the table grows.
        auto entry = std::make_unique<processing::BitrateEntry>();
        entry->setting.mode = VYLAN_BITRATE_MODE_INDEX;
        entry->setting.flags = VYLAN_BITRATE_FLAG_FD;
        entry->setting.nominal.value = nominal;
        entry->setting.data.value = data;
        table.push_back(std::move(entry));
    }
    // RebuildBitrateList tests this flag, which keeps the defaults from being added twice.
    flags.defaultsAdded = true;
}

// Tries the exact text first and then the usual shortened forms: "500" finds "500.0", "83" finds
// "83.3", "66" finds "66.6" and "12" finds "12.5", provided the list holds them. Returns -1 when
// nothing fits.
int FindBitrateEntry(const BitrateBox& box, const std::string& text)
{
    int found = findExact(box, text);
    if (found < 0)
        found = findExact(box, text + ".0");
    if (found < 0 && (text == "333" || text == "33" || text == "83"))
        found = findExact(box, text + ".3");
    if (found < 0 && (text == "666" || text == "66"))
        found = findExact(box, text + ".6");
    if (found < 0 && text == "12")
        found = findExact(box, text + ".5");
    return found;
}

bool ParseDecimalRate(const std::string& text, double& value)
{
    if (!isDecimalNumber(text))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    // Zero is not a rate, so "0" and "0.0" are refused although they are numbers.
    return value != 0;
}

std::uint32_t ParseRegisterValue(const std::string& text)
{
    // Shorter texts and "1000" read as rates, not as registers.
    if (text.size() <= 3 || text == "1000")
        return kInvalidBitrate;
    // Keeps out signs and blanks, which strtoul would skip or accept.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return kInvalidBitrate;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // At least four characters must have been read as hexadecimal. "12G4" is refused, because
    // reading stops after two. An overflowing text gives the largest unsigned long and fails the
    // mask test.
    if (end - text.c_str() <= 3 || value > VYLAN_BAUD_MASK)
        return kInvalidBitrate;
    return std::uint32_t(value);
}

DriverBitrateView ViewOfDriverBitrate(const DriverBitrate& bitrate, const BitrateBox& box)
{
    constexpr std::uint32_t kRegisterFlag = 0x80000000;
    constexpr std::uint32_t kListenOnlyFlag = 0x40000000;
    constexpr std::uint32_t kNoBitrate = 0x7FFFFFFF;
    constexpr std::uint32_t kAutoDetect = 0xFFFFFF;
    constexpr std::uint32_t kAutoDetectOnce = 0xFFFFFE;
    DriverBitrateView view;
    if (!bitrate.read) {
        view.text = "????";
    } else if (!bitrate.name.empty()) {
        view.text = bitrate.name;
    } else if (bitrate.word == VYLAN_BAUD_FD) {
        view.text = "FD " + bitrate.details;
    } else if (bitrate.word & kRegisterFlag && bitrate.word != kDefaultBitrate) {
        view.text = bitrate.details;
    } else {
        view.text = processing::FormatBitrateText(bitrate.word, true);
    }
    // The label is worked out on a copy carrying the driver's text, so the user's own box is not
    // changed.
    BitrateBox shown = box;
    shown.text = view.text;
    shown.selection = -1;
    const bool btrMode = bitrate.read && bitrate.word & kRegisterFlag && bitrate.word != kDefaultBitrate;
    view.label = BitrateLabelText(btrMode, !bitrate.name.empty(), shown);
    // Words without a known rate have to be handled first: 0x7FFFFFFF contains the listen-only bit
    // and would pass for a listen-only rate. The FD word has no room for the flag, so that comes
    // separately.
    if (!bitrate.read || bitrate.word == kNoBitrate || bitrate.word == kDefaultBitrate)
        view.listenOnly = false;
    else if (bitrate.word == VYLAN_BAUD_FD)
        view.listenOnly = bitrate.fdListenOnly;
    else
        view.listenOnly = bitrate.word & kListenOnlyFlag;
    // Sending needs a rate that is read and settled. While either auto-detect word is reported it
    // stays off, as it does for 0x40000002, index 2 with the listen-only bit.
    view.sendingAllowed = bitrate.read && !view.listenOnly && bitrate.word != kAutoDetectOnce &&
                          bitrate.word != kAutoDetect && bitrate.word != kNoBitrate && bitrate.word != kDefaultBitrate;
    return view;
}

const char* BitrateLabelForSelection(int selection)
{
    return selection == kBtrEntry || selection == kRegisterEntry ? "&BTR:" : "&Bitrate:";
}

const char* BitrateLabelText(bool btrMode, bool named, const BitrateBox& box)
{
    if (named)
        return "&Bitrate:";
    if (btrMode)
        return "&BTR:";
    const std::string& text = box.text;
    double rate = 0;
    const bool namesNoRate =
        text != "AUTO" && text != "DEFAULT" && text.find('-') == std::string::npos && FindBitrateEntry(box, text) < 0 &&
        ((text.size() > 3 && text.find('.') == std::string::npos) || !ParseDecimalRate(text, rate));
    if (!namesNoRate)
        return "&Bitrate:";
    return ParseRegisterValue(text) != kInvalidBitrate ? "&BTR:" : "&Bitrate?";
}

std::uint32_t ParseLinBitrate(const std::string& text)
{
    if (text == "DEFAULT")
        return kDefaultBitrate;
    double rate = 0;
    // LIN rates are in bit/s, unlike the kbit/s of the CAN texts, and both limits are allowed.
    // "19200" gives VYLAN_BAUD_NUMERIC plus 19200; "500" is refused.
    if (!ParseDecimalRate(text, rate) || rate < kLinRateMin || rate > kLinRateMax)
        return kInvalidBitrate;
    return VYLAN_BAUD_NUMERIC + std::uint32_t(rate);
}

std::uint32_t GetBitrateWord(BitrateBox& box, bool linMode, BitrateSettingRecord* setting,
                             const processing::BitrateEntry** entry, bool* selectionChanged)
{
    bool changed = false;
    if (selectionChanged)
        *selectionChanged = false;
    // LIN mode leaves before entry and setting are reset, so the caller's values stay as they
    // were.
    if (linMode)
        return ParseLinBitrate(box.text);
    if (entry)
        *entry = nullptr;
    if (setting)
        *setting = BitrateSettingRecord{};
    // The plain BTR item stands for the register item, so the selection moves there and is
    // reported as changed.
    if (box.selection == kBtrEntry) {
        box.Select(kRegisterEntry);
        changed = true;
    }
    std::uint32_t word = kInvalidBitrate;
    if (box.selection >= kFirstUserEntry && box.selection < int(box.items.size())) {
        word = fromUserEntry(box, setting, entry);
    } else {
        word = fromText(box, changed);
        // A selected item wins over the parsed text. A typed rate therefore counts only while the
        // selection is -1.
        if (box.selection >= 0 && box.selection < int(box.items.size()))
            word = box.items[box.selection].word;
        decodeUnlessSpecial(word, setting);
    }
    if (selectionChanged)
        *selectionChanged = changed;
    return word;
}

void RebuildBitrateList(BitrateBox& box, processing::BitrateTable& table, BitrateTableFlags& flags,
                        const NetInterfaceRecord* iface, bool keepSelection, bool force)
{
    const int oldSelection = box.selection;
    const std::string oldText = box.text;
    // Remembered before the list is trimmed, to find the same entry at its new position. It is
    // only compared, not read.
    const processing::BitrateEntry* oldEntry = oldSelection >= kFirstUserEntry && oldSelection < int(box.items.size())
                                                   ? box.items[oldSelection].entry
                                                   : nullptr;
    // Position 0 is the fallback when the old entry is no longer offered.
    int newEntryPosition = 0;
    bool rebuilt = false;
    // Without an interface no user entry can be matched, so only the fixed items and the
    // configurator remain.
    if (!iface) {
        TrimBitrateList(box);
        box.items.push_back({kConfiguratorText, 0, 0, nullptr});
        rebuilt = true;
    } else {
        if (!flags.fdEdited && !flags.defaultsAdded && (iface->features & VYLAN_FEATURE_CAN_FD))
            AddDefaultFdEntries(table, flags);
        const processing::BitrateInterface offered{iface->features, iface->controllerClock, iface->controllerType};
        std::vector<const processing::BitrateEntry*> accepted;
        for (const auto& candidate : table)
            if (processing::MatchBitrateEntry(offered, *candidate))
                accepted.push_back(candidate.get());
        // The comparison is by pointer and order. An entry edited in place keeps its pointer, so
        // its new text appears only with force.
        rebuilt = force || accepted != CollectListedEntries(box) ||
                  int(box.items.size()) <= kFirstUserEntry;  // no "Configurator..." yet
        if (rebuilt) {
            TrimBitrateList(box);
            for (const auto* candidate : accepted) {
                if (candidate == oldEntry)
                    newEntryPosition = int(box.items.size());
                box.items.push_back({processing::FormatBitrateSelect(*candidate), 0, 0, candidate});
            }
            box.items.push_back({kConfiguratorText, 0, 0, nullptr});
        }
    }
    if (!keepSelection)
        return;
    // Trimming and refilling do not concern typed text, so it is put back as it was.
    if (oldSelection < 0) {
        box.selection = -1;
        box.text = oldText;
        return;
    }
    int position = oldSelection;
    if (rebuilt && oldSelection >= kFirstUserEntry)
        position = newEntryPosition;
    // The last item is the configurator, which is not restored as a selection; the first item is
    // taken instead.
    box.Select(position < int(box.items.size()) - 1 ? position : 0);
}

}  // namespace net
