// The trigger sections of a profile file. One list of keys per section
// serves both directions, so writing and reading cannot drift apart.
#include <cstdio>

#include "processing/trigger_settings.h"
#include "processing/text_format.h"
#include "win/profile.h"

namespace processing {

namespace {

constexpr std::size_t kProfileTextLimit = 254;  // texts are read into 255 characters

// The writing half of the visitor pair. Its method names match those of ProfileReader, which lets
// the visit templates below call either one; a new value kind needs a method in both classes.
class ProfileWriter {
public:
    ProfileWriter(const char* section, const std::string& file) : section_(section), file_(file) { }
    void boolean(const std::string& key, bool value) { put(key, value ? "1" : "0"); }
    void number(const std::string& key, std::int32_t value) { put(key, formatText("%i", value)); }
    void byte(const std::string& key, std::uint8_t value) { put(key, formatText("%i", value)); }
    void text(const std::string& key, const std::string& value) { put(key, value); }

private:
    void put(const std::string& key, const std::string& value)
    {
        win::WritePrivateProfileString(section_, key, value, file_);
    }
    const char* section_;
    const std::string& file_;
};

// The reading half: each method assigns its target even when the key is absent, so a value held
// before the read does not survive it.
class ProfileReader {
public:
    ProfileReader(const char* section, const std::string& file) : section_(section), file_(file) { }
    // Only the exact text "1" is true; "true", "2" or a missing key gives false.
    void boolean(const std::string& key, bool& value) { value = get(key, "0") == "1"; }
    void number(const std::string& key, std::int32_t& value) { value = parse(get(key, "-1")); }
    // The cast keeps the low eight bits, so a missing key (-1) becomes 255 and 300 becomes 44. A
    // mask of 255 from a missing key has no effect while its can_valid flag is false, since
    // Compile skips such bytes.
    void byte(const std::string& key, std::uint8_t& value) { value = static_cast<std::uint8_t>(parse(get(key, "-1"))); }
    void text(const std::string& key, std::string& value)
    {
        value = get(key, "");
        if (value.size() > kProfileTextLimit)
            value.resize(kProfileTextLimit);
    }

private:
    std::string get(const std::string& key, const char* fallback)
    {
        return win::GetPrivateProfileString(section_, key, fallback, file_);
    }
    // Numbers are read as C reads "%i", so "0x7FF" is accepted too.
    static std::int32_t parse(const std::string& text)
    {
        // Stays -1 when sscanf finds no number, the same value a missing key gives and the one the
        // settings use for "open" or "not set". A leading zero means octal: "010" is read as 8.
        int value = -1;
        std::sscanf(text.c_str(), "%i", &value);
        return value;
    }
    const char* section_;
    const std::string& file_;
};

// Condition is deduced as const when writing and as non-const when reading, so one body serves
// both. The key texts are the file format: renaming one makes existing profiles fall back to the
// default for it.
template <typename Io, typename Condition>
void visitFrameCondition(Io& io, Condition& c)
{
    io.number("can_id_from", c.can_id_from);
    io.number("can_id_to", c.can_id_to);
    io.boolean("can_id_from_hex", c.can_id_from_hex);
    io.boolean("can_id_to_hex", c.can_id_to_hex);
    io.number("can_len", c.can_len);
    io.boolean("can_rtr", c.can_rtr);
    io.boolean("can_29-Bit", c.can_29Bit);
    for (std::size_t i = 0; i < 8; ++i) {
        // Keys count from 1 while the arrays count from 0: can_data[0] is stored as "can_data1".
        const std::string n = std::to_string(i + 1);
        io.boolean("can_valid" + n, c.can_valid[i]);
        io.byte("can_mask" + n, c.can_mask[i]);
        io.byte("can_maskNE" + n, c.can_maskNE[i]);
        io.byte("can_data" + n, c.can_data[i]);
    }
}

// anyState and anySingleError are left out because they follow from the other flags;
// finishEventCondition restores them after a read.
template <typename Io, typename Check, typename Condition>
void visitEventCondition(Io& io, Check& enabled, Condition& e)
{
    io.boolean("vyev", enabled);
    io.boolean("vyev_baud", e.vyev_baud);
    io.boolean("vyev_cs", e.vyev_cs);
    io.boolean("vyev_cs_pas", e.vyev_cs_pas);
    io.boolean("vyev_cs_wrn", e.vyev_cs_wrn);
    io.boolean("vyev_cs_ok", e.vyev_cs_ok);
    io.boolean("vyev_cs_lst", e.vyev_cs_lst);
    io.boolean("vyev_cs_off", e.vyev_cs_off);
    io.boolean("vyev_se", e.vyev_se);
    io.boolean("vyev_se_bit", e.vyev_se_bit);
    io.boolean("vyev_se_frm", e.vyev_se_frm);
    io.boolean("vyev_se_stf", e.vyev_se_stf);
    io.boolean("vyev_se_oth", e.vyev_se_oth);
}

// Io&& lets the caller pass a temporary writer or reader; inside, io is a named object and so
// binds to the plain reference of the nested visitors.
template <typename Io, typename Settings>
void visitStart(Io&& io, Settings& s)
{
    io.boolean("preceding_check", s.preceding_check);
    io.number("preceding_value", s.preceding_value);
    io.boolean("can_check", s.start_can_check);
    visitFrameCondition(io, s.startFrame);
    visitEventCondition(io, s.start_vyev, s.startEvent);
}

// Shares keys such as "can_check" and "vyev" with the start section; only the section name keeps
// the two apart.
template <typename Io, typename Settings>
void visitEnd(Io&& io, Settings& s)
{
    io.boolean("number_check", s.number_check);
    io.number("number_value", s.number_value);
    io.boolean("time_check", s.time_check);
    io.number("time_value", s.time_value);
    io.boolean("can_check", s.end_can_check);
    visitFrameCondition(io, s.endFrame);
    visitEventCondition(io, s.end_vyev, s.endEvent);
    io.boolean("buffer_check", s.buffer_check);
    io.boolean("endwostart_check", s.endwostart_check);
    // Stored with the end conditions, although the class declares it among the start conditions.
    io.boolean("autorestart_check", s.autorestart_check);
    io.boolean("framestrail_check", s.framestrail_check);
    io.number("framestrail_value", s.framestrail_value);
    io.boolean("timetrail_check", s.timetrail_check);
    io.number("timetrail_value", s.timetrail_value);
}

template <typename Io, typename Output>
void visitOutput(Io&& io, Output& o)
{
    io.boolean("output_check", o.output_check);
    io.boolean("prependdate_check", o.prependdate_check);
    io.boolean("append_check", o.append_check);
    io.boolean("overwrite_check", o.overwrite_check);
    io.boolean("convert_check", o.convert_check);
    io.text("filename", o.filename);
    io.boolean("splitnumber_check", o.splitnumber_check);
    io.number("splitnumber_value", o.splitnumber_value);
    io.boolean("splitsize_check", o.splitsize_check);
    io.number("splitsize_value", o.splitsize_value);
    io.boolean("splitdur_check", o.splitdur_check);
    io.number("splitdur_value", o.splitdur_value);
    io.boolean("splitcirc_check", o.splitcirc_check);
    io.number("splitcirc_value", o.splitcirc_value);
}

// An event check counts only with at least one of its event groups chosen.
void finishEventCondition(bool& enabled, TriggerEventCondition& e)
{
    // With "vyev" set but baud, cs and se all off, the check is switched off. Specific kinds such
    // as vyev_cs_off do not count without their group flag.
    enabled = enabled && (e.vyev_baud || e.vyev_cs || e.vyev_se);
    e.DeriveAny();
}

constexpr const char* kStartSection = "Trig start";
constexpr const char* kEndSection = "Trig end";
constexpr const char* kOutputSection = "Trig output";

}  // namespace

// Stores the choices as they stand, without Validate's switching off of zero values or the
// clean-up done after reading.
void CTriggerSettings::WriteProfile(const std::string& file) const
{
    visitStart(ProfileWriter(kStartSection, file), *this);
    visitEnd(ProfileWriter(kEndSection, file), *this);
    visitOutput(ProfileWriter(kOutputSection, file), output);
}

// Replaces all stored settings, so an absent section ends up with its checks off and its numbers
// at -1. The compiled matchers are not touched; Arm has to run before they reflect the loaded
// conditions.
void CTriggerSettings::ReadProfile(const std::string& file)
{
    visitStart(ProfileReader(kStartSection, file), *this);
    visitEnd(ProfileReader(kEndSection, file), *this);
    // Has to come before the overwrite choice is fixed below, because this visit also assigns
    // overwrite_check from the file.
    visitOutput(ProfileReader(kOutputSection, file), output);
    finishEventCondition(start_vyev, startEvent);
    finishEventCondition(end_vyev, endEvent);
    // The overwrite choice is not taken from a profile: a loaded profile
    // always overwrites.
    output.overwrite_check = true;
}

}  // namespace processing
