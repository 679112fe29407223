// The bit-rate table and its INI section. One table of mode names and
// value forms serves writing and reading, so the two cannot drift apart.
#include "processing/bitrate_table.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "processing/text_format.h"
#include "win/folders.h"
#include "win/profile.h"

namespace processing {

// The position is the index that "Idx" entries store in INI files, so the order must stay as it is
// although it is not sorted: 2 stands for 500000 and 17 for 2000000. Moving or inserting a rate
// would silently change the meaning of saved entries.
const std::uint32_t kIndexBitrates[22] = {1000000, 666666,  500000,  333333,  250000,  166000,  125000, 100000,
                                          66600,   50000,   33300,   20000,   12500,   10000,   800000, 1600000,
                                          83300,   2000000, 4000000, 5000000, 8000000, 10000000};

namespace {

constexpr const char* kSection = "bitrates";
constexpr const char* kDarSection = "DAR";
// Keys of entry n (from 1) of the section.
constexpr const char* kNameKey = "br%03d_name";
// Written along with the other two keys, but ReadBitrateTable takes an entry from its name and
// para values alone.
constexpr const char* kSelectKey = "br%03d_select";
constexpr const char* kParaKey = "br%03d_para";
// Longest value read; longer ones are cut.
constexpr std::size_t kValueLimit = 254;
constexpr std::uint32_t kIndexCount = std::size(kIndexBitrates);
// The rate bits of a bit-rate word, and their value in the word of "no bit rate".
constexpr std::uint32_t kBaudWordRateBits = 0x00FFFFFF;
// Cut to the same 24 bits as the word it is compared with, so flags in the top byte do not disturb
// the comparison.
constexpr std::uint32_t kBaudWordRateNone = VYLAN_NO_BAUDRATE & kBaudWordRateBits;

// The modes an entry may have, with their word in "br%03d_para" values and
// their mark in list texts; both writing and reading use this table.
struct ModeName {
    std::int16_t mode;
    const char* word;
    const char* listMark;
};
// The words are part of the file format and are matched exactly, including case. A mode without a
// row here cannot be stored or read back.
constexpr ModeName kModeNames[] = {
    {VYLAN_BITRATE_MODE_INDEX, "Idx", " idx"},
    {VYLAN_BITRATE_MODE_BTR, "Btr", ""},
    {VYLAN_BITRATE_MODE_TIMING, "Btv", " btd"},
    {VYLAN_BITRATE_MODE_NUMERIC, "Num", " num"},
};

const ModeName* findMode(std::int16_t mode)
{
    for (const ModeName& name : kModeNames)
        if (name.mode == mode)
            return &name;
    return nullptr;
}

// The retransmission options with their keys in the section "DAR" and the
// value a missing key stands for.
struct DarKey {
    const char* key;
    // A pointer to member lets one loop handle all the options, so a new stored option needs a row
    // in kDarKeys and no further code.
    std::uint8_t DarOptions::*option;
    int fallback;
};
constexpr DarKey kDarKeys[] = {
    {"set", &DarOptions::modify, 0},
    {"enable", &DarOptions::disableRetransmission, 0},
    {"frame", &DarOptions::frameBased, 1},
    {"noarbit", &DarOptions::noRetryOnArbitration, 0},
    {"noerror", &DarOptions::noRetryOnError, 0},
};

bool isFd(const BitrateSettingRecord& s)
{
    return (s.flags & VYLAN_BITRATE_FLAG_FD) != 0;
}

// An empty result marks a mode that cannot be stored, and WriteBitrateTable skips entries on that
// sign.
std::string modeWord(std::int16_t mode)
{
    const ModeName* name = findMode(mode);
    return name ? name->word : std::string();
}

// An unknown word gives the mode "none", on which parseEntry refuses the value.
std::int16_t modeOfWord(const std::string& word)
{
    for (const ModeName& name : kModeNames)
        if (word == name.word)
            return name.mode;
    return VYLAN_BITRATE_MODE_NONE;
}

// The mode decides which member of the value is used, so it has to be the mode the record was
// filled with. Numbers above 2147483647 print as negative, and the cast in readInteger turns them
// back into the same 32 bits.
std::string phaseValueText(std::int16_t mode, const BitrateValue& value)
{
    switch (mode) {
    case VYLAN_BITRATE_MODE_BTR:
        return formatText("0x%04X", value.value);
    case VYLAN_BITRATE_MODE_TIMING:
        return formatText("%d,%d,%d,%d", value.timing.prescaler, value.timing.tseg1, value.timing.tseg2,
                          value.timing.sjw);
    default:
        return formatText("%d", static_cast<int>(value.value));
    }
}

// Builds the five parts that parseEntry requires. An FD entry with indexes 2 and 17, controller
// type 1 and a clock of 80 MHz becomes "Idx:FD:2:17:*,1,80000000". A classic entry still gets a
// data part, made of zeros, because leaving it out would shift the last part and drop the count to
// four.
std::string paraText(const BitrateEntry& entry)
{
    const BitrateSettingRecord& s = entry.setting;
    const BitrateValue none{};
    return formatText("%s:%s:%s:%s:%s", modeWord(s.mode).c_str(), isFd(s) ? "FD" : "CC",
                      phaseValueText(s.mode, s.nominal).c_str(),
                      phaseValueText(s.mode, isFd(s) ? s.data : none).c_str(),
                      formatText("%s,%u,%u", "*", static_cast<unsigned>(entry.controllerType),
                                 static_cast<unsigned>(entry.controllerClock))
                          .c_str());
}

// The next integer as C's "%i" reads it (decimal, 0x hexadecimal, 0 octal);
// false when none starts at text.
bool readInteger(const char*& text, std::uint32_t& value)
{
    char* end = nullptr;
    // The wide type takes the full unsigned 32-bit range before the cast. On failure neither value
    // nor text is changed, so callers keep their preset zeros.
    const long long number = std::strtoll(text, &end, 0);
    if (end == text)
        return false;
    value = static_cast<std::uint32_t>(number);
    text = end;
    return true;
}

// Up to count comma-separated integers; returns how many were read.
std::size_t readIntegerList(const std::string& token, std::uint32_t* values, std::size_t count)
{
    const char* p = token.c_str();
    std::size_t n = 0;
    // Stops at the first part that is not a number or is not followed by a comma. "8,31,,8" yields
    // 2, and the remaining slots keep what the caller put there.
    while (n < count && readInteger(p, values[n])) {
        ++n;
        if (*p != ',')
            break;
        ++p;
    }
    return n;
}

std::vector<std::string> paraTokens(const std::string& para)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start < para.size()) {
        const std::size_t end = para.find_first_of(": ", start);
        const std::size_t stop = end == std::string::npos ? para.size() : end;
        // Empty parts are dropped, so doubled separators do no harm, but a part left blank moves
        // all later ones forward. Such a value then usually fails the count in parseEntry.
        if (stop > start)
            tokens.push_back(para.substr(start, stop - start));
        start = stop + 1;
    }
    return tokens;
}

void readTiming(const std::string& nominalToken, const std::string& dataToken, BitrateSettingRecord& s)
{
    std::uint32_t nominal[4] = {};
    std::uint32_t data[4] = {};
    readIntegerList(nominalToken, nominal, 4);
    const std::size_t dataCount = readIntegerList(dataToken, data, 4);
    // Data-phase parts that are missing repeat the nominal ones: "8,31,8,8" with a data part of
    // "2" gives 2,31,8,8.
    for (std::size_t i = dataCount; i < 4; ++i)
        data[i] = nominal[i];
    // The cut to 16 bits comes before the check for a zero prescaler, so 65536 turns into 0 here
    // and is then refused like a written 0.
    s.nominal.timing = {static_cast<std::uint16_t>(nominal[0]), static_cast<std::uint16_t>(nominal[1]),
                        static_cast<std::uint16_t>(nominal[2]), static_cast<std::uint16_t>(nominal[3])};
    s.data.timing = {static_cast<std::uint16_t>(data[0]), static_cast<std::uint16_t>(data[1]),
                     static_cast<std::uint16_t>(data[2]), static_cast<std::uint16_t>(data[3])};
}

// Text that does not start with an integer reads as 0, and anything after the number is ignored.
std::uint32_t readSingle(const std::string& token)
{
    std::uint32_t value = 0;
    const char* p = token.c_str();
    readInteger(p, value);
    return value;
}

// The entry of one "br%03d_para" value, or none when the value is malformed.
std::unique_ptr<BitrateEntry> parseEntry(const std::string& name, const std::string& para)
{
    // Parts beyond the fifth are ignored, while fewer than five make the value malformed.
    const std::vector<std::string> tokens = paraTokens(para);
    if (tokens.size() < 5)
        return nullptr;
    auto entry = std::make_unique<BitrateEntry>();
    entry->name = name;
    BitrateSettingRecord& s = entry->setting;
    s.mode = modeOfWord(tokens[0]);
    if (s.mode == VYLAN_BITRATE_MODE_NONE)
        return nullptr;
    // Any other word, not just "CC", leaves the entry classic.
    if (tokens[1] == "FD")
        s.flags |= VYLAN_BITRATE_FLAG_FD;
    if (s.mode == VYLAN_BITRATE_MODE_TIMING) {
        readTiming(tokens[2], tokens[3], s);
    } else {
        s.nominal.value = readSingle(tokens[2]);
        s.data.value = readSingle(tokens[3]);
    }
    // The text before the first comma, written as "*", is not examined. Without a comma,
    // controller type and clock stay 0.
    const std::size_t comma = tokens[4].find(',');
    if (comma != std::string::npos) {
        std::uint32_t scope[2] = {};
        readIntegerList(tokens[4].substr(comma + 1), scope, 2);
        entry->controllerType = static_cast<std::uint8_t>(scope[0]);
        entry->controllerClock = scope[1];
    }
    return entry;
}

// A bit timing with a prescaler of 0 would divide by zero wherever its rate is computed.
bool hasZeroPrescaler(const BitrateSettingRecord& s)
{
    // The data phase counts only for FD. Classic timing entries are written with "0,0,0,0" there,
    // so testing it for them too would refuse every one that this code stored.
    return s.mode == VYLAN_BITRATE_MODE_TIMING &&
           (s.nominal.timing.prescaler == 0 || (isFd(s) && s.data.timing.prescaler == 0));
}

std::string readValue(const std::string& key, const std::string& iniPath)
{
    std::string value = win::GetPrivateProfileString(kSection, key, "", iniPath);
    if (value.size() > kValueLimit)
        value.resize(kValueLimit);
    return value;
}

std::uint32_t timingRate(std::uint32_t clock, const BitTiming& t)
{
    // Computed in 64 bits because three 16-bit values can give a product beyond 32 bits. With a
    // clock of 80000000 and the timing 8,31,8 the divisor is 8 * (31 + 8 + 1) = 320 and the rate
    // 250000. A divisor of 0 gives the rate 0.
    const std::uint64_t divisor = std::uint64_t{t.prescaler} * (std::uint64_t{t.tseg1} + t.tseg2 + 1);
    return divisor == 0 ? 0 : static_cast<std::uint32_t>(clock / divisor);
}

int ratePrecision(std::uint32_t rate)
{
    // One decimal is shown only when the rate is not a whole number of kbit/s: 500000 appears as
    // "500" and 33300 as "33.3".
    return rate % 1000 != 0 ? 1 : 0;
}

std::string rateText(const BitrateEntry& entry, bool linMode)
{
    const BitrateSettingRecord& s = entry.setting;
    // Has to come first, because GetBitrateEntryValues computes no rate for this mode and the text
    // would show 0.
    if (s.mode == VYLAN_BITRATE_MODE_BTR)
        return formatText("CC btr $%04X", s.nominal.value);
    std::uint32_t nominal = 0;
    std::uint32_t data = 0;
    GetBitrateEntryValues(entry, &nominal, &data);
    if (isFd(s))
        return formatText("FD %.*f-%.*f", ratePrecision(nominal), nominal / 1000.0, ratePrecision(data), data / 1000.0);
    // In LIN mode the rate is shown in bit/s without division, so 19200 gives "CC 19200". The FD
    // test above takes precedence over it.
    if (linMode)
        return formatText("CC %0.f", static_cast<double>(nominal));
    return formatText("CC %.*f", ratePrecision(nominal), nominal / 1000.0);
}

// Returns empty text for the other modes, and FormatBitrateEntry then adds no second pair of
// brackets.
std::string detailsText(const BitrateSettingRecord& s)
{
    if (s.mode == VYLAN_BITRATE_MODE_INDEX)
        return isFd(s) ? formatText("Index NOM:%d - FD:%d", static_cast<int>(s.nominal.value),
                                    static_cast<int>(s.data.value))
                       : formatText("Index: %d", static_cast<int>(s.nominal.value));
    if (s.mode == VYLAN_BITRATE_MODE_TIMING) {
        const BitTiming& n = s.nominal.timing;
        const BitTiming& d = s.data.timing;
        return isFd(s) ? formatText("Pre|Ts1|Ts2|Sjw NOM:%d|%d|%d|%d - FD:%d|%d|%d|%d", n.prescaler, n.tseg1, n.tseg2,
                                    n.sjw, d.prescaler, d.tseg1, d.tseg2, d.sjw)
                       : formatText("Pre/ts1/ts2/sjw: %d,%d,%d,%d", n.prescaler, n.tseg1, n.tseg2, n.sjw);
    }
    return {};
}

bool sameTiming(const BitTiming& a, const BitTiming& b)
{
    return a.prescaler == b.prescaler && a.tseg1 == b.tseg1 && a.tseg2 == b.tseg2 && a.sjw == b.sjw;
}

// Compares what the mode and the FD flag make relevant. Leftover data-phase values of a classic
// entry do not matter, and neither do other flags such as listen-only.
bool sameSetting(const BitrateSettingRecord& a, const BitrateSettingRecord& b)
{
    if (a.mode != b.mode || isFd(a) != isFd(b))
        return false;
    if (a.mode == VYLAN_BITRATE_MODE_TIMING)
        return sameTiming(a.nominal.timing, b.nominal.timing) && (!isFd(a) || sameTiming(a.data.timing, b.data.timing));
    return a.nominal.value == b.nominal.value && (!isFd(a) || a.data.value == b.data.value);
}

}  // namespace

std::filesystem::path MonitorIniPath(bool linMode)
{
    return win::appDataFolder() / (linMode ? "LumoraLin.ini" : "Lumora.ini");
}

void DecodeBitrateSetting(std::uint32_t word, BitrateSettingRecord* record)
{
    if (!record)
        return;
    *record = BitrateSettingRecord{};
    // The rate bits are compared without the flags in the top byte. Either of these two words
    // leaves the record in its cleared state, without even the listen-only flag.
    const std::uint32_t low = word & kBaudWordRateBits;
    if (low == VYLAN_BAUD_FD || low == kBaudWordRateNone)
        return;
    if (word == VYLAN_NO_BAUDRATE) {
        record->mode = VYLAN_BITRATE_MODE_NONE;
    } else if (low == VYLAN_BAUD_AUTO) {
        record->mode = VYLAN_BITRATE_MODE_AUTO;
    } else {
        // The numeric flag is tested before the BTR flag, so a word carrying both counts as
        // numeric. A word with neither is a table index.
        record->mode = (word & VYLAN_BAUD_NUMERIC) ? VYLAN_BITRATE_MODE_NUMERIC
                       : (word & VYLAN_BAUD_BTR)   ? VYLAN_BITRATE_MODE_BTR
                                                   : VYLAN_BITRATE_MODE_INDEX;
        record->nominal.value = word & VYLAN_BAUD_MASK;
    }
    if (word & VYLAN_BAUD_LISTEN_ONLY)
        record->flags |= VYLAN_BITRATE_FLAG_LISTEN_ONLY;
}

bool WriteBitrateTable(const BitrateTable& table, bool fdEdited, const std::string& iniPath)
{
    // "num" holds the capped count, so it never announces more rows than the loop below goes
    // through.
    const std::size_t count = std::min(table.size(), kBitrateTableWriteLimit);
    bool written = win::WritePrivateProfileString(kSection, "num", formatText("%d", static_cast<int>(count)), iniPath);
    // The &= operator does not short-circuit: after one failed write the remaining keys are still
    // attempted, and the result stays false.
    written &= win::WritePrivateProfileString(kSection, "fd_edited", fdEdited ? "1" : "0", iniPath);
    for (std::size_t i = 1; i <= count; ++i) {
        const BitrateEntry& entry = *table[i - 1];
        // The key number follows the position in the table, so the entries after a skipped one
        // keep their own numbers. The reader passes over a number without a para value, since
        // empty text gives no parts.
        if (modeWord(entry.setting.mode).empty())
            continue;
        const int number = static_cast<int>(i);
        written &= win::WritePrivateProfileString(kSection, formatText(kNameKey, number), entry.name, iniPath);
        written &= win::WritePrivateProfileString(kSection, formatText(kSelectKey, number), FormatBitrateSelect(entry),
                                                  iniPath);
        written &= win::WritePrivateProfileString(kSection, formatText(kParaKey, number), paraText(entry), iniPath);
    }
    return written;
}

std::string UnstoredBitratesText(std::size_t readCount)
{
    // Exactly 100 entries give no text. With 101, the message names bitrates 101 to 101.
    if (readCount <= kBitrateTableWriteLimit)
        return {};
    return formatText("The bit-rate list holds %d bitrates, but only %d are stored: bitrates %d to %d will not be "
                      "stored when the settings are saved.",
                      static_cast<int>(readCount), static_cast<int>(kBitrateTableWriteLimit),
                      static_cast<int>(kBitrateTableWriteLimit + 1), static_cast<int>(readCount));
}

void ReadBitrateTable(bool append, BitrateTable& table, bool* fdEdited, const std::string& iniPath,
                      std::vector<std::string>* messages)
{
    // With append set, the existing rows stay in front and the new ones follow without any check
    // for duplicates.
    if (!append)
        table.clear();
    const bool edited = win::GetPrivateProfileInt(kSection, "fd_edited", 0, iniPath) != 0;
    if (fdEdited)
        *fdEdited = edited;
    int count = win::GetPrivateProfileInt(kSection, "num", 0, iniPath);
    // A negative or too large count makes the loop try all 999 numbers that fit the three-digit
    // keys. A missing "num" reads as 0 and loads nothing.
    if (count < 0 || count >= static_cast<int>(kBitrateTableReadLimit))
        count = static_cast<int>(kBitrateTableReadLimit);
    for (int i = 1; i <= count; ++i) {
        const std::string name = readValue(formatText(kNameKey, i), iniPath);
        const std::string para = readValue(formatText(kParaKey, i), iniPath);
        std::unique_ptr<BitrateEntry> entry = parseEntry(name, para);
        if (!entry)
            continue;
        // Checked before the entry joins the table. Unlike a malformed value, which is passed over
        // silently, this one is reported with its number, name and text.
        if (hasZeroPrescaler(entry->setting)) {
            if (messages)
                messages->push_back(formatText("Bit rate br%03d \"%s\" (%s) skipped: a prescaler of 0 is not a "
                                               "valid bit timing.",
                                               i, name.c_str(), para.c_str()));
            continue;
        }
        table.push_back(std::move(entry));
    }
}

// Both results are 0 for BTR entries, for modes without a rate and for an index beyond the table.
// Either pointer may be null when the caller needs just one rate.
void GetBitrateEntryValues(const BitrateEntry& entry, std::uint32_t* nominalOut, std::uint32_t* dataOut)
{
    const BitrateSettingRecord& s = entry.setting;
    std::uint32_t nominal = 0;
    std::uint32_t data = 0;
    switch (s.mode) {
    case VYLAN_BITRATE_MODE_INDEX:
        if (s.nominal.value < kIndexCount)
            nominal = kIndexBitrates[s.nominal.value];
        if (isFd(s) && s.data.value < kIndexCount)
            data = kIndexBitrates[s.data.value];
        break;
    case VYLAN_BITRATE_MODE_TIMING:
        nominal = timingRate(entry.controllerClock, s.nominal.timing);
        // The nominal rate is halved only for classic entries. At 16000000 Hz the timing 1,11,4
        // divides by 16 to 1000000, which stays as it is for FD and becomes 500000 for classic.
        if (isFd(s))
            data = timingRate(entry.controllerClock, s.data.timing);
        else
            nominal /= 2;
        break;
    case VYLAN_BITRATE_MODE_NUMERIC:
        nominal = s.nominal.value;
        if (isFd(s))
            data = s.data.value;
        break;
    default:
        break;
    }
    if (nominalOut)
        *nominalOut = nominal;
    if (dataOut)
        *dataOut = data;
}

std::string FormatBitrateSelect(const BitrateEntry& entry)
{
    if (!entry.name.empty())
        return entry.name;
    // Passes false for LIN mode, so the select text of an unnamed entry is in kbit/s in either
    // mode's INI file.
    return rateText(entry, false);
}

// The brackets around the rate appear only after a name. An unnamed classic entry with index 2
// gives "CC 500 idx", and details add "  (Index: 2)".
std::string FormatBitrateEntry(const BitrateEntry& entry, bool details, bool linMode)
{
    const bool named = !entry.name.empty();
    std::string text = named ? entry.name + "  (" : std::string();
    text += rateText(entry, linMode);
    if (const ModeName* mode = findMode(entry.setting.mode))
        text += mode->listMark;
    if (named)
        text += ")";
    if (details) {
        const std::string more = detailsText(entry.setting);
        if (!more.empty())
            text += "  (" + more + ")";
    }
    return text;
}

bool MatchBitrateEntry(const BitrateInterface& interface, const BitrateEntry& entry)
{
    if (isFd(entry.setting) && !(interface.featureFlags & VYLAN_FEATURE_CAN_FD))
        return false;
    // Register values and bit timings give the intended rate only at the clock they were made for,
    // and register values also depend on the controller type. Index and numeric entries name the
    // rate itself and fit any interface that passes the FD test.
    if (entry.setting.mode == VYLAN_BITRATE_MODE_BTR)
        return entry.controllerClock == interface.controllerClock && entry.controllerType == interface.controllerType;
    if (entry.setting.mode == VYLAN_BITRATE_MODE_TIMING)
        return entry.controllerClock == interface.controllerClock;
    return true;
}

const BitrateEntry* FindBitrateEntry(std::uint32_t featureFlags, std::uint32_t controllerClock,
                                     std::uint8_t controllerType, const BitrateSettingRecord& setting,
                                     const BitrateTable& table)
{
    const BitrateInterface interface {
        featureFlags, controllerClock, controllerType
    };
    // The first match in table order wins, so the order of the rows decides between equal
    // settings. The returned pointer belongs to the table and ends with its entry, but growth of
    // the vector does not move it.
    for (const auto& entry : table) {
        if (entry->name.empty() || !MatchBitrateEntry(interface, *entry))
            continue;
        if (sameSetting(entry->setting, setting))
            return entry.get();
    }
    return nullptr;
}

std::string GetBitrateEntryName(std::uint32_t featureFlags, std::uint32_t controllerClock, std::uint8_t controllerType,
                                const BitrateSettingRecord& setting, const BitrateTable& table)
{
    const BitrateEntry* entry = FindBitrateEntry(featureFlags, controllerClock, controllerType, setting, table);
    return entry ? entry->name : std::string();
}

bool WriteRetransmissionOptions(const DarOptions& o, const std::string& iniPath)
{
    bool written = true;
    // The two "supports" members have no row in kDarKeys. They describe the interface and are
    // neither written here nor changed by ReadRetransmissionOptions.
    for (const DarKey& key : kDarKeys)
        written &= win::WritePrivateProfileString(kDarSection, key.key, o.*key.option ? "1" : "0", iniPath);
    return written;
}

void ReadRetransmissionOptions(DarOptions* o, const std::string& iniPath)
{
    if (!o)
        return;
    // Any number other than 0 is stored as 1, which keeps the comparison of two DarOptions
    // meaningful. A missing key takes its fallback, so "frame" starts as 1, like the default in
    // DarOptions.
    for (const DarKey& key : kDarKeys)
        o->*key.option = win::GetPrivateProfileInt(kDarSection, key.key, key.fallback, iniPath) != 0 ? 1 : 0;
}

}  // namespace processing
