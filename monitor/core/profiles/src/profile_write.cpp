/*
 * Writes a MonitorProfile key by key, section after section, in the form the reader expects. A
 * failed write does not stop the rest: the section writers share one flag by reference, which
 * turns false at the first failure and stays so, and WriteMonitorProfile returns it at the end.
 * Some steps look at the existing file first, to empty range keys no longer in use and to replace
 * an old 29-bit setting.
 */
#include "profiles/profile_file.h"

#include "win/profile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace profiles {

namespace {

// The notice of the "<c>" key, never read back.
constexpr const char* kNotice = "(c) 1996-2026 Orvek";
constexpr const char* kFileVersion = "2.9";

std::string flag(bool value)
{
    return value ? "1" : "0";
}

std::string format(const char* pattern, unsigned first, unsigned second)
{
    // Enough for both patterns in use: a range takes 17 characters and the terminator. Longer text
    // would be cut, not overrun the buffer.
    char text[32];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

// Holds references to the path and the flag, so both must outlive it.
class SectionWriter {
public:
    SectionWriter(const char* name, const std::string& path, bool& ok) : name_(name), path_(path), ok_(ok) { }
    void put(const std::string& key, const std::string& value)
    {
        // The write stands left of &&, so it runs even after an earlier failure; the other way
        // round, the first failure would skip all later keys.
        ok_ = win::WritePrivateProfileString(name_, key, value, path_) && ok_;
    }
    void put(const std::string& key, std::int32_t value) { put(key, std::to_string(value)); }

private:
    const char* name_;
    const std::string& path_;
    bool& ok_;
};

void writeView(const std::string& path, const MonitorProfile& profile, const ProfileVersion& version, bool& ok)
{
    SectionWriter view("Hexmir Profile", path, ok);
    // The minor number already includes the revision: major 6 and minor 31 give "6.31 ", and minor
    // 5 is padded to "05".
    view.put("Hexmir Version", format("%u.%02u ", version.major, version.minor));
    view.put("File Version", kFileVersion);
    view.put("<c>", kNotice);
    view.put("View", profile.staticView ? "static" : "scroll");
    view.put("Details hide", flag(profile.detailsHide));
    view.put("SendList", profile.sendList);
    view.put("Plugin", profile.plugin);
    view.put("Single error", flag(profile.singleError));
    view.put("Custom events", flag(profile.customEvents));
}

void writeDevice(const std::string& path, const MonitorProfile& profile, bool linMode, bool& ok)
{
    SectionWriter device("device", path, ok);
    device.put("net", profile.net);
    // In CAN mode the key is not touched, so a value already in the file remains.
    if (linMode)
        device.put("terminator", flag(profile.terminator));
    device.put("baud", profile.baud);
    device.put("btr", profile.btr);
    device.put("baud-input", profile.baudInput);
    // Written in decimal: the highest 29-bit value, 0x1FFFFFFF, becomes 536870911 and fits the
    // signed type.
    device.put("29Id", std::int32_t(profile.code29));
    device.put("29Mask", std::int32_t(profile.mask29));
}

void writeSendBar(const std::string& path, const SendBarValues& send, bool& ok)
{
    SectionWriter bar("send", path, ok);
    bar.put("id", send.id);
    bar.put("len", send.len);
    bar.put("rtr", flag(send.rtr));
    bar.put("29-Bit", flag(send.bit29));
    bar.put("event", flag(send.event));
    for (int byte = 0; byte < 8; ++byte)
        bar.put("data" + std::to_string(byte + 1), send.data[byte]);
}

void writeWidths(const std::string& path, const ColumnWidths& widths, bool& ok)
{
    SectionWriter columns("colwidth", path, ok);
    columns.put("Frame-No", widths.frameNo);
    columns.put("Trg", widths.trg);
    columns.put("Absolute Time", widths.absoluteTime);
    columns.put("RelTime", widths.relTime);
    columns.put("Description", widths.description);
    columns.put("Id", widths.id);
    columns.put("Atr", widths.atr);
    columns.put("Length", widths.length);
    columns.put("data", widths.data);
    columns.put("Text", widths.text);
}

}  // namespace

bool WriteAcceptance29Profile(const std::string& path, const std::vector<Range29>& ranges)
{
    bool ok = true;
    SectionWriter filter("filter29", path, ok);
    const int count = int(ranges.size());
    // The old number must be read before "num" is overwritten below. With 5 old and 3 new ranges,
    // keys 4 and 5 are emptied. The limit is the reader's, which looks at no key beyond it.
    const int old = std::min(win::GetPrivateProfileInt("filter29", "num", 0, path), kRangesReadLimit);
    for (int index = count + 1; index <= old; ++index)
        filter.put(std::to_string(index), "");
    filter.put("num", count);
    for (int index = 0; index < count; ++index)
        filter.put(std::to_string(index + 1), format("%08X-%08X", ranges[index].first, ranges[index].last));
    return ok;
}

bool WriteMonitorProfile(const std::string& path, const MonitorProfile& profile, bool linMode,
                         const ProfileVersion& version)
{
    bool ok = true;
    writeView(path, profile, version, ok);
    // A profile without a map means that everything is enabled, so all bits are written as set.
    IdEnableMap all;
    all.fill(0xFF);
    const IdEnableMap& map = profile.activeIds ? *profile.activeIds : all;
    ok = win::WritePrivateProfileStruct("filter", "active ids", map.data(), map.size(), path) && ok;
    ok = WriteAcceptance29Profile(path, profile.ranges29 ? *profile.ranges29 : std::vector<Range29>{}) && ok;
    // A missing key reads as 2 and is not created. An old 1 has to go, because the reader would
    // add the whole 29-bit range again on each load, although the ranges just written already
    // contain it.
    if (win::GetPrivateProfileInt("device", "29-Bit", 2, path) != 2)
        ok = win::WritePrivateProfileString("device", "29-Bit", "2", path) && ok;
    writeDevice(path, profile, linMode, ok);
    writeSendBar(path, profile.send, ok);
    ok = processing::WriteRetransmissionOptions(profile.dar, path) && ok;
    profile.trigger.WriteProfile(path);
    ok = profile.settings.WriteProfile(path) && ok;
    writeWidths(path, profile.widths, ok);
    // One CAN FD entry is enough to write the flag as set, even if the profile's own flag is not.
    ok = processing::WriteBitrateTable(profile.bitrates, profile.fdEdited || HasFdEntry(profile.bitrates), path) && ok;
    return ok;
}

bool HasFdEntry(const processing::BitrateTable& table)
{
    // Entries are dereferenced unchecked, so the table must hold no null entry.
    return std::any_of(table.begin(), table.end(),
                       [](const auto& entry) { return (entry->setting.flags & VYLAN_BITRATE_FLAG_FD) != 0; });
}

std::string WithProfileExtension(const std::string& path, bool linMode)
{
    // Any extension counts, so "run.txt" stays as it is. Only the file name is looked at: a dot in
    // a folder name does not prevent the addition.
    if (std::filesystem::path(path).has_extension())
        return path;
    return path + (linMode ? ".linini" : ".qrmini");
}

}  // namespace profiles
