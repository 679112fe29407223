/*
 * Reads a profile section by section into one MonitorProfile, with a default for a key that is
 * absent. ReadMonitorProfile starts from a constructed record and passes it, or a part of it, to
 * one reader after the other; a Section ties the section name to the path, so the readers only
 * name keys. The identifier map and the 29-bit ranges are optional, which keeps "not stored" apart
 * from "stored but empty". LIN mode shortens the map and skips the ranges.
 */
#include "profiles/profile_file.h"

#include "win/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace profiles {

namespace {

// Keeps a reference to the path, so it must not outlive the caller's string; the readers use it
// only as a local.
class Section {
public:
    Section(const char* name, const std::string& path) : name_(name), path_(path) { }
    std::string text(const std::string& key, const std::string& fallback = "") const
    {
        return win::GetPrivateProfileString(name_, key, fallback, path_);
    }
    int number(const std::string& key, int fallback) const
    {
        return win::GetPrivateProfileInt(name_, key, fallback, path_);
    }
    bool flag(const std::string& key, bool fallback = false) const { return number(key, fallback ? 1 : 0) != 0; }
    bool has(const std::string& key) const
    {
        // Asks with a fallback that no normal value equals: getting it back means the key is
        // absent, while a key with an empty value still counts as present.
        const std::string absent = "\x01";
        return text(key, absent) != absent;
    }

private:
    const char* name_;
    const std::string& path_;
};

void readView(const std::string& path, MonitorProfile& profile)
{
    const Section view("Hexmir Profile", path);
    // Any text other than "scroll" selects the static view; a missing key gives the scrolling one.
    profile.staticView = view.text("View", "scroll") != "scroll";
    profile.detailsHide = view.flag("Details hide");
    profile.sendList = view.text("SendList");
    profile.plugin = view.text("Plugin");
    profile.singleError = view.flag("Single error");
    profile.customEvents = view.flag("Custom events");
}

std::optional<IdEnableMap> readEnableMap(const std::string& path, bool linMode)
{
    IdEnableMap map{};
    if (!win::GetPrivateProfileStruct("filter", "active ids", map.data(), map.size(), path))
        return std::nullopt;
    // LIN has 64 identifiers, so only the first 8 bytes count and the other 248 are cleared.
    if (linMode)
        std::fill(map.begin() + kLinIds / 8, map.end(), 0);
    return map;
}

void readDevice(const std::string& path, bool linMode, MonitorProfile& profile)
{
    const Section device("device", path);
    profile.net = device.text("net", "0");
    profile.terminator = linMode && device.flag("terminator");
    profile.baud = device.number("baud", 0);
    profile.btr = device.text("btr", "####");
    profile.baudInput = device.text("baud-input");
    // The number is read as signed and cut to 29 bits, so -1 becomes 0x1FFFFFFF.
    profile.code29 = std::uint32_t(device.number("29Id", 0)) & kLast29;
    profile.mask29 = std::uint32_t(device.number("29Mask", 0)) & kLast29;
}

void readSendBar(const std::string& path, SendBarValues& send)
{
    const Section bar("send", path);
    send.id = bar.text("id");
    send.len = bar.text("len");
    send.rtr = bar.flag("rtr");
    send.bit29 = bar.flag("29-Bit");
    send.event = bar.flag("event");
    for (int byte = 0; byte < 8; ++byte)
        send.data[byte] = bar.text("data" + std::to_string(byte + 1));
}

void readWidths(const std::string& path, ColumnWidths& widths)
{
    const Section columns("colwidth", path);
    const ColumnWidths defaults;
    widths.frameNo = columns.number("Frame-No", defaults.frameNo);
    widths.trg = columns.number("Trg", defaults.trg);
    widths.absoluteTime = columns.number("Absolute Time", defaults.absoluteTime);
    widths.relTime = columns.number("RelTime", defaults.relTime);
    widths.description = columns.number("Description", defaults.description);
    // These four columns cannot be narrower than their minimum, so a stored 0 for "Id" becomes 85.
    // The others are taken as stored, and 0 hides them.
    widths.id = std::max(columns.number("Id", defaults.id), kIdWidthMinimum);
    widths.atr = std::max(columns.number("Atr", defaults.atr), kAtrWidthMinimum);
    widths.length = std::max(columns.number("Length", defaults.length), kLengthWidthMinimum);
    widths.data = std::max(columns.number("data", defaults.data), kDataWidthMinimum);
    widths.text = columns.number("Text", defaults.text);
}

}  // namespace

MonitorProfile::MonitorProfile()
{
    // A fresh record holds what an empty file reads as.
    settings.ReadProfile("");
    trigger.ReadProfile("");
}

void SetBitInArray(std::uint8_t* bytes, int n, bool on)
{
    // For n = 10 this is byte 1 and mask 0x04. There is no bounds check: the array needs at least
    // n / 8 + 1 bytes.
    const auto bit = std::uint8_t(1u << (n % 8));
    if (on)
        bytes[n / 8] |= bit;
    else
        bytes[n / 8] &= std::uint8_t(~bit);
}

bool TestBitInArray(const std::uint8_t* bytes, int n)
{
    return (bytes[n / 8] & (1u << (n % 8))) != 0;
}

IdEnableMap EnableMapOf(const std::uint8_t* states, int count)
{
    IdEnableMap map{};
    // The second limit keeps the writes inside the map, 256 bytes x 8 = 2048 bits. Identifiers
    // from count on stay disabled.
    for (int id = 0; id < count && id < kCanIds; ++id)
        SetBitInArray(map.data(), id, states[id] != 0);
    return map;
}

std::optional<std::vector<Range29>> ReadAcceptance29Profile(const std::string& path)
{
    const Section filter("filter29", path);
    if (!filter.has("num"))
        return std::nullopt;
    // At most 1000 entries are read. A zero or negative number gives an empty list, which differs
    // from the none returned above.
    const int count = std::min(filter.number("num", 0), kRangesReadLimit);
    std::vector<Range29> ranges;
    for (int index = 1; index <= count; ++index) {
        const std::string text = filter.text(std::to_string(index), "00000000-00000000");
        unsigned first = 0;
        unsigned last = 0;
        // Entries without two hexadecimal numbers, such as those emptied by the writer, are
        // skipped. Bits above the 29th are dropped, so FFFFFFFF is read as 1FFFFFFF.
        if (std::sscanf(text.c_str(), "%8X-%8X", &first, &last) == 2)
            ranges.push_back({first & kLast29, last & kLast29});
    }
    return ranges;
}

MonitorProfile ReadMonitorProfile(const std::string& path, bool linMode)
{
    MonitorProfile profile;
    readView(path, profile);
    profile.activeIds = readEnableMap(path, linMode);
    readDevice(path, linMode, profile);
    if (!linMode) {
        profile.ranges29 = ReadAcceptance29Profile(path);
        // Without a "num" there is no list to extend, and every 29-bit identifier passes already.
        // The fallback 2 makes a missing key count as the new form.
        if (profile.ranges29 && win::GetPrivateProfileInt("device", "29-Bit", 2, path) == 1)
            profile.ranges29->push_back({0, kLast29});
    }
    readSendBar(path, profile.send);
    processing::ReadRetransmissionOptions(&profile.dar, path);
    profile.trigger.ReadProfile(path);
    profile.settings.ReadProfile(path);
    readWidths(path, profile.widths);
    processing::ReadBitrateTable(false, profile.bitrates, &profile.fdEdited, path);
    const Section names("NetNames", path);
    for (int number = 0; number < kNetNames; ++number)
        profile.netNames[number] = names.text("net" + std::to_string(number));
    return profile;
}

// The ".." test looks at the whole name, so "a..b" is refused too. An empty name passes.
bool IsPlainPluginName(const std::string& name)
{
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace profiles
