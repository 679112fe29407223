#pragma once

#include <QList>
#include <QStringList>

#include "bitrate/bitrate_setting.h"

// The plotter's bit-rate choices: entry i of names belongs to entry i of
// settings; entries from fixedCount on came from a loaded project or snapshot.
struct BitrateChoices {
    QStringList names;
    QList<BitrateSetting> settings;
    int fixedCount = 0;
};

// Entry positions of the two placeholders that take their value from the
// "BTR$ / Num" column.
inline constexpr int kBtrChoice = 18;
inline constexpr int kNumericChoice = 19;

// Fills empty choices: "DEFAULT", the classic rates, "BTR01" and "Numeric",
// then the monitor's user bit rates or, when it has none, the CAN FD choices.
void buildBitrateChoices(BitrateChoices& choices);
void dropExtraBitrateChoices(BitrateChoices& choices);
// Adds the given settings that equal no choice, after dropping earlier extras.
void mergeBitrateChoices(BitrateChoices& choices, QList<BitrateSetting> found);
