/*
 * Builds the bit-rate choices once, in an order that the curve rows refer to by position, and
 * appends or drops the extra ones behind them. names and settings change together, and fixedCount
 * marks where the built-in entries end.
 */
#include "config/bitrate_choice_list.h"

#include <algorithm>

#include "bitrate/bitrate_choices.h"

namespace {

struct ClassicChoice {
    const char* name;
    std::uint32_t index;
};

// The order sets the positions: "DEFAULT" is 0, these 17 rates are 1 to 17, so "BTR01" lands on
// kBtrChoice (18) and "Numeric" on kNumericChoice (19). A rate added here shifts both.
constexpr ClassicChoice kClassicChoices[] = {
    {"1000.0", 0}, {"666.6", 1}, {"800.0", 14}, {"500.0", 2}, {"333.3", 3}, {"250.0", 4},
    {"166.6", 5},  {"125.0", 6}, {"100.0", 7},  {"83.3", 16}, {"66.6", 8},  {"50.0", 9},
    {"33.3", 10},  {"20.0", 11}, {"12.5", 12},  {"10.0", 13}, {"1600", 15},
};

}  // namespace

void buildBitrateChoices(BitrateChoices& choices)
{
    if (!choices.names.isEmpty())
        return;
    QList<BitrateSetting>& settings = choices.settings;
    settings.clear();
    BitrateSetting unset;
    unset.setName(QStringLiteral("DEFAULT"));
    settings.append(unset);
    for (const ClassicChoice& c : kClassicChoices)
        settings.append(BitrateSetting::fromIndex(QString::fromLatin1(c.name), c.index, 0));
    settings.append(BitrateSetting::fromBaud(QStringLiteral("BTR01"), VYLAN_BAUD_BTR));
    settings.append(BitrateSetting::fromBaud(QStringLiteral("Numeric"), VYLAN_BAUD_NUMERIC));
    if (!loadMonitorBitrates(settings))
        appendFdBitrateChoices(settings);
    for (const BitrateSetting& s : settings)
        choices.names.append(s.name());
    choices.fixedCount = int(settings.size());
}

void dropExtraBitrateChoices(BitrateChoices& choices)
{
    while (choices.names.size() > choices.fixedCount)
        choices.names.removeLast();
    while (choices.settings.size() > choices.fixedCount)
        choices.settings.removeLast();
}

void mergeBitrateChoices(BitrateChoices& choices, QList<BitrateSetting> found)
{
    // Building comes first, because both the dropping and the comparison rely on the built-in
    // entries and fixedCount.
    buildBitrateChoices(choices);
    dropExtraBitrateChoices(choices);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const BitrateSetting& s) { return choices.settings.contains(s); }),
                found.end());
    for (const BitrateSetting& s : found) {
        choices.names.append(s.name());
        choices.settings.append(s);
    }
}
