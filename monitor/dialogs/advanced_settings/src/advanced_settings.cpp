/*
 * Stores the advanced settings as text keys of one INI section and reads them back. WriteProfile
 * sends each value through a small writer that remembers any failure; ReadProfile asks a matching
 * reader, which supplies a default for a missing key. The key names are spelled out on both sides
 * and must stay equal, or a stored value silently turns into its default. The order of the put
 * calls is the order of the keys in a new file.
 */
#include "dialogs/advanced_settings.h"

#include "win/profile.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "settings";

std::string flag(bool value)
{
    return value ? "1" : "0";
}

class SectionWriter {
public:
    explicit SectionWriter(const std::string& file) : file_(file) { }
    void put(const std::string& key, const std::string& value)
    {
        // The write stands left of && so that it still runs after an earlier failure; one failed
        // key keeps ok_ false to the end.
        ok_ = win::WritePrivateProfileString(kSection, key, value, file_) && ok_;
    }
    bool ok() const { return ok_; }

private:
    // Only a reference is kept, so the caller's file name must outlive the writer; the reader
    // below does the same.
    const std::string& file_;
    bool ok_ = true;
};

class SectionReader {
public:
    explicit SectionReader(const std::string& file) : file_(file) { }
    int number(const std::string& key, int fallback) const
    {
        return win::GetPrivateProfileInt(kSection, key, fallback, file_);
    }
    bool flag(const std::string& key, bool fallback) const { return number(key, fallback ? 1 : 0) != 0; }
    std::string text(const std::string& key) const { return win::GetPrivateProfileString(kSection, key, "", file_); }

private:
    const std::string& file_;
};

}  // namespace

std::uint32_t ClampBackBuffer(std::int64_t frames)
{
    // The clamp works on 64 bits and the cast comes after it, so a negative count becomes 1000 and
    // does not wrap to a huge one.
    return std::uint32_t(
        std::clamp<std::int64_t>(frames, CAdvancedSettings::kBackBufferMinimum, CAdvancedSettings::kBackBufferMaximum));
}

bool CAdvancedSettings::WriteProfile(const std::string& file) const
{
    SectionWriter out(file);
    out.put("backbuffer", std::to_string(backbuffer));
    out.put("id2description", id2description);
    out.put("lock_colwidth", flag(lock_colwidth));
    out.put("tooltips", flag(tooltips));
    out.put("timeout", flag(timeout));
    out.put("gridlines", flag(gridlines));
    for (int column = 0; column < kFixedColumns; ++column) {
        // Any nonzero value is stored as 1, so a column set to 90 reads back as 1.
        out.put("colvisible" + std::to_string(column), flag(colvisible[column] != 0));
        out.put("colarrange" + std::to_string(column), std::to_string(colarrange[column]));
    }
    out.put("AbstimeDate", flag(AbstimeDate));
    out.put("IRIG_BTime", flag(IRIG_BTime));
    out.put("HardwareTimestamp", flag(HardwareTimestamp));
    out.put("HardwareSendSchedule", flag(HardwareSendSchedule));
    out.put("TZLocal", flag(TZLocal));
    out.put("TZOffset", std::to_string(TZOffset));
    return out.ok();
}

void CAdvancedSettings::ReadProfile(const std::string& file)
{
    const SectionReader in(file);
    // The reader's integer parsing wraps at 32 bits; a negative count is as
    // far below the minimum as any other.
    backbuffer = ClampBackBuffer(in.number("backbuffer", int(kBackBufferProfileDefault)));
    id2description = in.text("id2description");
    // Set on every read, so a good path clears an earlier refusal. A path of 4095 characters is
    // kept, one of 4096 is dropped.
    id2descriptionRefused = id2description.size() > kIdDescriptionLimit;
    if (id2descriptionRefused)
        id2description.clear();
    lock_colwidth = in.flag("lock_colwidth", false);
    tooltips = in.flag("tooltips", false);
    // A missing key gives true here and for gridlines, although both members start as false in a
    // new record.
    timeout = in.flag("timeout", true);
    gridlines = in.flag("gridlines", true);
    for (int column = 0; column < kFixedColumns; ++column) {
        colvisible[column] = in.number("colvisible" + std::to_string(column), 1);
        // The fallback is the column's own number, so an empty section gives the plain order 0 to
        // 6.
        colarrange[column] = in.number("colarrange" + std::to_string(column), column);
    }
    AbstimeDate = in.flag("AbstimeDate", false);
    IRIG_BTime = in.flag("IRIG_BTime", true);
    HardwareTimestamp = in.flag("HardwareTimestamp", true);
    HardwareSendSchedule = in.flag("HardwareSendSchedule", true);
    TZLocal = in.flag("TZLocal", true);
    TZOffset = in.number("TZOffset", 0);
}
