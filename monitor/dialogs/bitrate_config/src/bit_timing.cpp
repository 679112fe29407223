/*
 * Turns bit-rate settings into the texts shown for them: the rate and sample point of typed timing
 * fields, at most one warning per entry, and descriptions of a net and of where an entry can be
 * used. CheckEntry gets both rates from GetBitrateEntryValues and picks the index, rate or timing
 * helpers by the entry's mode. Each helper returns at the first condition that holds, so the order
 * of its tests decides which warning the user sees. Nothing is remembered between calls; the only
 * shared data are constant tables.
 */
#include "dialogs/bit_timing.h"

#include "processing/interface_texts.h"
#include "processing/text_format.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace bitrateconfig {
namespace {

using processing::formatText;

constexpr std::uint32_t kLowRate = 5000;
constexpr std::uint32_t kHighNominalRate = 1600000;
constexpr std::uint32_t kHighDataRate = 8000000;
constexpr double kMegahertz = 1e-6;

struct IndexText {
    int index;
    const char* rate;
};
constexpr IndexText kIndexTexts[] = {{0, "1000"},  {1, "666.6"}, {2, "500"},   {3, "333.3"}, {4, "250"},   {5, "166"},
                                     {6, "125"},   {7, "100"},   {8, "66.6"},  {9, "50"},    {10, "33.3"}, {11, "20"},
                                     {12, "12.5"}, {13, "10"},   {14, "800"},  {15, "1600"}, {16, "83.3"}, {17, "2000"},
                                     {18, "4000"}, {19, "5000"}, {20, "8000"}, {21, "10000"}};

// The CAN FD index pairs the interfaces support: data index, nominal index.
const std::set<std::pair<std::uint32_t, std::uint32_t>>& allowedFdPairs()
{
    // The data index comes first in each pair, and the lookup in fdIndexWarning must keep that
    // order: {19, 4} means data at 5000 kB/s over nominal at 250 kB/s.
    static const std::set<std::pair<std::uint32_t, std::uint32_t>> pairs = {
        {21, 2}, {21, 0}, {20, 2}, {20, 0}, {19, 4}, {19, 2}, {19, 0}, {18, 4},
        {18, 2}, {18, 0}, {17, 4}, {17, 2}, {17, 0}, {0, 4},  {0, 2},  {2, 4}};
    return pairs;
}

template <std::size_t N>
bool hasItem(const std::array<int, N>& items, std::size_t count, std::uint32_t index)
{
    // The search ends after count items, which must not exceed N. With kFdNominalItems only 0, 14,
    // 2, 4 and 6 are found, so index 7 passes for a classic entry but not as the nominal index of
    // a CAN FD one.
    return std::find(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count), static_cast<int>(index)) !=
           items.begin() + static_cast<std::ptrdiff_t>(count);
}

bool isFd(const processing::BitrateEntry& entry)
{
    return (entry.setting.flags & VYLAN_BITRATE_FLAG_FD) != 0;
}

std::string classicIndexWarning(const BitrateSettingRecord& s)
{
    if (!hasItem(kNominalIndexItems, kNominalIndexItems.size(), s.nominal.value))
        return "Possibly unsupported index value.";
    return {};
}

std::string fdIndexWarning(const BitrateSettingRecord& s, std::uint32_t nominal, std::uint32_t data)
{
    // Tested before the lists and the pairs, so index 2 for both phases gets this more exact text.
    if (s.nominal.value == s.data.value)
        return "Identical index for arb and data possibly unsupported by driver.";
    if (!hasItem(kNominalIndexItems, kFdNominalItems, s.nominal.value) ||
        !hasItem(kDataIndexItems, kDataIndexItems.size(), s.data.value))
        return "Possibly unsupported index value(s).";
    if (data < nominal)
        return "The data bitrate must be higher than the nominal bitrate.";
    if (data > kHighDataRate)
        return "High bitrate (10 mbit/s)";
    if (!allowedFdPairs().count({s.data.value, s.nominal.value}))
        return "Possibly unsupported CAN FD bitrate combination.";
    return {};
}

std::string classicRateWarning(std::uint32_t nominal)
{
    if (nominal == 0)
        return "Invalid bitrate";
    // The limits themselves pass: 5000 and 1600000 give no warning, 4999 and 1600001 do.
    if (nominal < kLowRate)
        return "Low bitrate";
    if (nominal > kHighNominalRate)
        return "High bitrate";
    return {};
}

std::string fdRateWarning(std::int16_t mode, std::uint32_t nominal, std::uint32_t data)
{
    // Zero has to be tested first; a data rate of 0 would otherwise be reported as lower than the
    // nominal one.
    if (nominal == 0 || data == 0)
        return "Invalid bitrate(s)";
    if (data < nominal)
        return "The data bitrate must be higher than the nominal bitrate.";
    // Equal rates draw this warning only when entered as numbers; a bit-timing entry goes on to
    // the limits below.
    if (data == nominal && mode == VYLAN_BITRATE_MODE_NUMERIC)
        return "Identical bitrate for arb and data possibly unsupported by driver.";
    if (nominal < kLowRate || data < kLowRate)
        return "Low bitrate";
    if (nominal > kHighNominalRate || data > kHighDataRate)
        return "High bitrate";
    return {};
}

// The limits of a controller's bit-timing fields.
struct TimingLimits {
    std::uint16_t tseg1;
    std::uint16_t tseg2;
    std::uint16_t sjw;
    std::uint16_t brp;
    const char* rangeText;
};
// The range text repeats the four limits by hand, so a changed limit needs its text changed too.
constexpr TimingLimits kClassicLimits{16, 8, 4, 512, "Range: TSEG1/2[1-16] [1-8] SJW[1-4] BRP[1-512]"};
constexpr TimingLimits kFdLimits{254, 255, 128, 256, "Range: TSEG1/2[1-254] [1-255] SJW[1-128] BRP[1-256]"};

std::string timingWarning(const processing::BitrateEntry& entry)
{
    const BitTiming& n = entry.setting.nominal.timing;
    const BitTiming& d = entry.setting.data.timing;
    const bool fd = isFd(entry);
    const TimingLimits& limits = fd ? kFdLimits : kClassicLimits;
    // The data phase is checked without its prescaler; BRP is tested for the nominal phase alone,
    // here and in the range check.
    const auto zero = [](const BitTiming& t, bool withBrp) {
        return t.tseg1 == 0 || t.tseg2 == 0 || t.sjw == 0 || (withBrp && t.prescaler == 0);
    };
    const auto outOfRange = [&](const BitTiming& t) {
        return t.tseg1 > limits.tseg1 || t.tseg2 > limits.tseg2 || t.sjw > limits.sjw;
    };
    // outOfRange looks at upper limits only, so zeros must be caught here.
    if (zero(n, true) || (fd && zero(d, false)))
        return "TSEG1/2, SJW, BRP must not be zero";
    if (outOfRange(n) || (fd && outOfRange(d)) || n.prescaler > limits.brp)
        return limits.rangeText;
    // Values can each be in range and still clash: SJW 3 with TSEG2 2 passes the classic limits
    // but is reported here.
    if (n.sjw > n.tseg2 || (fd && d.sjw > d.tseg2))
        return "SJW must be lower/equal than TSEG2";
    return {};
}

}  // namespace

bool IsCanFdNet(const NetRecord& net)
{
    return (net.featureFlags & VYLAN_FEATURE_CAN_FD) != 0;
}

processing::BitrateInterface InterfaceOf(const NetRecord& net)
{
    return {net.featureFlags, net.controllerClock, static_cast<std::uint8_t>(net.controllerType)};
}

std::string IndexItemText(int index)
{
    for (const IndexText& item : kIndexTexts)
        if (item.index == index)
            return formatText("%d: %s kB/s", index, item.rate);
    // An index without a known rate shows as the bare number, such as "22".
    return formatText("%d", index);
}

std::uint32_t DecimalOfText(const std::string& text)
{
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

std::uint32_t HexOfText(const std::string& text)
{
    // Base 16 also accepts a leading 0x, so "1C" and "0x1C" both give 28.
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

BitTimingTexts CalcBitTiming(const std::string& brpText, const std::string& tseg1Text, const std::string& tseg2Text,
                             std::uint32_t clock, bool canFd)
{
    if (brpText.empty() || tseg1Text.empty() || tseg2Text.empty())
        return {};
    const std::uint32_t brp = DecimalOfText(brpText);
    // BRP divides the clock below, so zero is answered before any rate is computed.
    if (brp == 0)
        return {"invalid BRP = 0  ", {}};
    const std::uint32_t tseg1 = DecimalOfText(tseg1Text);
    // The added 1 is the synchronisation segment, which also keeps the sum from being 0 when both
    // fields are 0. With CAN FD at 80 MHz, BRP 2, TSEG1 63 and TSEG2 16 there are 80 quanta:
    // 80000000 / (2 * 80) gives 500.00 kbit/s, a quantum lasts 25.0 ns and the sample point is 64
    // / 80 = 80.0%.
    const std::uint32_t quanta = tseg1 + DecimalOfText(tseg2Text) + 1;
    const double rate = clock / (canFd ? 1.0 : 2.0) / (double(brp) * quanta) * 0.001;
    // A clock of 0 would make the quantum infinite, so it shows as 0.0; the rate is then 0 by
    // itself.
    const double quantum = clock == 0 ? 0.0 : brp * 1e9 / clock;
    return {formatText("%10.2f kbit/s ", rate),
            formatText("Tq[ns]:        %.1f\nNumber quanta: %d\nSample  point: %.1f%%", quantum,
                       static_cast<int>(quanta), (tseg1 + 1) * 100.0 / quanta)};
}

std::string CheckEntry(const processing::BitrateEntry* entry)
{
    if (!entry)
        return {};
    const BitrateSettingRecord& s = entry->setting;
    std::uint32_t nominal = 0;
    std::uint32_t data = 0;
    processing::GetBitrateEntryValues(*entry, &nominal, &data);
    std::string message;
    switch (s.mode) {
    case VYLAN_BITRATE_MODE_INDEX:
        return isFd(*entry) ? fdIndexWarning(s, nominal, data) : classicIndexWarning(s);
    case VYLAN_BITRATE_MODE_TIMING:
    case VYLAN_BITRATE_MODE_NUMERIC:
        message = isFd(*entry) ? fdRateWarning(s.mode, nominal, data) : classicRateWarning(nominal);
        // A field warning replaces the rate warning: a timing entry with a high rate and an SJW
        // above TSEG2 reports only the SJW.
        if (s.mode == VYLAN_BITRATE_MODE_TIMING) {
            std::string timing = timingWarning(*entry);
            if (!timing.empty())
                message = std::move(timing);
        }
        return message;
    // Controller register entries end here too and get no warning.
    default:
        return {};
    }
}

std::string FormatNetText(std::int32_t net, const NetRecord& record)
{
    // The clock is padded to five characters, so 80 MHz prints with two spaces in front of it.
    return formatText(" Net %d: %s, controller: %s %5.1f MHz%s", static_cast<int>(net), record.interfaceName.c_str(),
                      processing::ControllerTypeName(record.controllerType).c_str(),
                      record.controllerClock * kMegahertz, IsCanFdNet(record) ? ", CAN FD enabled" : "");
}

std::string FormatEntryScope(const processing::BitrateEntry& entry)
{
    std::string scope;
    // The scope follows what the values depend on: register values on controller and clock, timing
    // values on the clock, an index or a plain rate on neither.
    switch (entry.setting.mode) {
    case VYLAN_BITRATE_MODE_BTR:
        scope = formatText("%s, %5.1f MHz", processing::ControllerTypeName(entry.controllerType).c_str(),
                           entry.controllerClock * kMegahertz);
        break;
    case VYLAN_BITRATE_MODE_TIMING:
        scope = formatText("all controllers, %.1f MHz", entry.controllerClock * kMegahertz);
        break;
    case VYLAN_BITRATE_MODE_INDEX:
    case VYLAN_BITRATE_MODE_NUMERIC:
        scope = "all controllers, all frequencies";
        break;
    // Returns at once, so an unknown mode gives an empty text and not a lone CAN FD suffix.
    default:
        return {};
    }
    if (isFd(entry))
        scope += ", CAN-FD enabled";
    return scope;
}

}  // namespace bitrateconfig
