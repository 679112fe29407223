/*
 * Builds the multi-line text of the about box from a set of collected facts, and the variant of it
 * that goes to the clipboard. BuildAboutText assembles the lines in display order and leaves the
 * last one to FormatBitrateSetting, which decodes the baud word and picks the CAN, CAN FD or LIN
 * layout. The functions keep no state: their results depend on the arguments alone. Tabs and line
 * breaks are part of the layout, and CopyInfoText later rewrites them for pasting elsewhere.
 */
#include "dialogs/about_text.h"

#include "processing/interface_texts.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::uint32_t kUndefinedRate = 0xFFFFFFFF;
constexpr std::uint32_t kNotOnBus = 0x7FFFFFFF;
constexpr std::uint32_t kFdWord = 0xFFFFFD;
// The top bits of a baud word say how its low bits are to be read, so they must be masked off
// before the number is printed.
constexpr std::uint32_t kRegisterBit = 0x80000000;
constexpr std::uint32_t kListenBit = 0x40000000;
constexpr std::uint32_t kNumericBit = 0x20000000;

// The attribute lets the compiler check each call's arguments against the pattern, which a plain
// variadic function would not get.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    // Output beyond 511 characters is cut, and the buffer still ends in a null. Texts of open
    // length, such as names, are therefore joined as strings by the callers.
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

std::string fdModePart(const BitrateSettingRecord& setting)
{
    // Mode 1 with the values 2 and 17 gives "Tab[2-17]"; mode 4 divides by 1000, so 500000 and
    // 2000000 give "[500.0-2000.0]". Mode 3 adds nothing to the rates already shown.
    switch (setting.mode) {
    case 1:
        return format("Tab[%u-%u]", setting.nominal.value, setting.data.value);
    case 2:
        return format("BTR[%04X-%04X]", setting.nominal.value, setting.data.value);
    case 3:
        return {};
    case 4:
        return format("[%.1f-%.1f]", setting.nominal.value * 0.001, setting.data.value * 0.001);
    default:
        return "CAN FD";
    }
}

std::string modePart(std::uint32_t word, const BitrateSettingRecord& setting)
{
    std::string mode;
    // The register bit is tested before the numeric one and wins if both are set. 0xC000001C has
    // the register and listen bits, so it gives "BTR[001Ch] LISTEN".
    if (word & kRegisterBit)
        mode = format("BTR[%04Xh]", word & 0x0FFFFFFF);
    else if (word & kNumericBit)
        mode = format("Bitrate-Num[%.1f]", (word & 0xFFFFFF) * 0.001);
    else if (word == kFdWord)
        mode = fdModePart(setting);
    else
        mode = format("Table-Index: %u", word & 0xFFFF);
    // The FD word is compared whole and has no room for the listen bit, so for FD the listen state
    // comes from the setting's flags.
    if ((word & kListenBit) || (word == kFdWord && (setting.flags & 0x2)))
        mode += " LISTEN";
    return mode;
}

// The deviation of the rate from the numeric rate asked for; a request of
// 0 bit/s has none.
std::string linDeviation(double rate, std::uint32_t asked)
{
    if (asked == 0)
        return "n/a";
    return format("+%.1f%%", (rate - asked) / asked * 100.0);
}

}  // namespace

std::string FormatVersionWord(std::uint16_t word)
{
    // One hex digit each for major and minor and two for the rest: 0x1203 becomes "1.2.03".
    return format("%1X.%1X.%02X", (word >> 12) & 0xF, (word >> 8) & 0xF, word & 0xFF);
}

std::string ShortBoardName(const std::string& name)
{
    // A name that is just "CAN_" is kept, so that stripping the prefix never leaves an empty name.
    if (name.size() > 4 && name.compare(0, 4, "CAN_") == 0)
        return name.substr(4);
    return name;
}

std::string FormatBitrateSetting(const BitrateDetails& details, const BitrateSettingRecord& setting, bool linMode)
{
    const std::uint32_t word = details.baud;
    // Both whole-word markers end in 0xFFFFFF and would pass as AUTO below, so they have to be
    // tested first.
    if (word == kUndefinedRate)
        return "UNDEF";
    if (word == kNotOnBus)
        return "N/A (not on bus)";
    if ((word & 0xFFFFFF) == 0xFFFFFE || (word & 0xFFFFFF) == 0xFFFFFF)
        return "AUTO (bitrate recognizing)";
    const std::string mode = modePart(word, setting);
    // The segment before the sample point is printed one lower than it is stored: 14 and 2 appear
    // as "TSEG[13/2]". This branch precedes the LIN one, so the FD word gets the FD layout in
    // either mode.
    if (word == kFdWord)
        return format("%.1f-%.1f kbit/s %s\n\t\tTSEG[%d/%d] SJW[%d] FLAGS[%Xh]\n\t\tDTSEG[%d/%d] DSJW[%d] ",
                      details.rate * 0.001, details.rate_d * 0.001, mode.c_str(), details.tq_pre_sp - 1,
                      details.tq_post_sp, details.sjw, details.flags, details.tq_pre_sp_d - 1, details.tq_post_sp_d,
                      details.sjw_d);
    if (linMode) {
        // For 0x20004B00 this leaves 19200; a measured 500000 bit/s then shows a deviation of
        // 2504.2%.
        const std::uint32_t asked = word & ~kNumericBit;
        return format("%.0f bit/s %s Bitrate-NUM[%u]", double(details.rate), linDeviation(details.rate, asked).c_str(),
                      asked);
    }
    // The error is in hundredths of a percent and needs the signed cast, or -150 would print as a
    // huge positive number. The plus sign is fixed text, so that value reads "+-1.5%".
    return format("%.2f kbit/s +%.1f%% %s\n\t\tTSEG[%d/%d] SJW[%d] FLAGS[%Xh]", details.rate * 0.001,
                  std::int32_t(details.error) * 0.01, mode.c_str(), details.tq_pre_sp - 1, details.tq_post_sp,
                  details.sjw, details.flags);
}

std::string BuildAboutText(const AboutFacts& facts)
{
    std::string text = format(" Lumora Version: %u.%02u ", facts.versionMajor, facts.versionMinor);
    if (!facts.pluginName.empty())
        text += "\n Plugin: " + facts.pluginName + "\tVersion: " + facts.pluginVersion;
    // With the net closed no hardware line is built; the hint to press start is added unless the
    // layout has no net.
    if (!facts.netOpen) {
        if (!facts.noNetLayout)
            text += "\n\n   \t(net and bitrate not initialized,\n\n\t  press start button for hardware info)";
        return text;
    }
    const std::string boardState = facts.boardStatus ? format("%08X", facts.boardStatus) : "0000";
    const std::string firmware2 = facts.firmware2 ? "Firmware2: " + FormatVersionWord(facts.firmware2) : std::string();
    const std::string features =
        format("%04X", facts.features) +
        processing::FormatFeatureFlags(facts.features, facts.timestampsInUse, facts.filterMarker, facts.linMode);
    const std::string clock = facts.detailsValid ? format("%.1f MHz", facts.details.clock * 1e-6) : std::string();
    std::string timestamps;
    // The zero test guards the division that gives the tick length. 1000000 Hz gives 1.000 MHz and
    // 1000.000 nsec with "OK"; anything lower is marked "bad!".
    if (facts.timestampsUsable && facts.timestampFrequency != 0) {
        const double frequency = double(facts.timestampFrequency);
        timestamps = format(" Ts-Freq:\t%.3lf MHz <> %.3lf nsec (%s)", frequency * 1e-6, 1e9 / frequency,
                            facts.timestampFrequency >= 1000000 ? "OK" : "bad!");
    }
    text += "\n Hardware: \t" + FormatVersionWord(facts.hardware) +
            " \tFirmware: " + FormatVersionWord(facts.firmware) + "\t Driver: " + FormatVersionWord(facts.driver) +
            "\n VYLAN: \t" + FormatVersionWord(facts.library) + " \t" + firmware2 + "\n Features: \t" + features +
            "\n" + " Board Name: \t" + ShortBoardName(facts.boardName) + "\tController: " + facts.controllerText +
            "  " + clock + "\n" + " Board State: \t" + boardState + "\tSerial: " + facts.serialText + "\n" + timestamps;
    if (facts.detailsValid)
        text += "\n Bitrate setting:\t" + FormatBitrateSetting(facts.details, facts.setting, facts.linMode);
    return text;
}

std::string CopyInfoText(const std::string& text)
{
    std::string copy;
    // The extra sixteenth is only an estimate for the added carriage returns; the string still
    // grows if there are more line breaks.
    copy.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            copy += "\r\n";
        else if (c == '\t')
            copy += ' ';
        else
            copy += c;
    }
    return copy;
}
