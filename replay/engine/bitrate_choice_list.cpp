/*
 * Holds the bit-rate choices in one list whose positions serve as their identity: position 0 is
 * the default, then come the fixed rates, the two entries with editable values, and the extra
 * choices. The list has to be built before anything is appended, because the remembered positions
 * are taken from its size while it grows. Lookups turn a setting or the driver's details into a
 * position, and current() turns a position plus the editor values back into a setting.
 */
#include <cmath>

#include "replay/bitrate_choices.h"

namespace replay {

// Works once: with any entry in the list it returns at once, and a different monitorIni is then
// ignored.
void BitrateChoiceList::build(const std::string& monitorIni)
{
    if (!settings_.isEmpty())
        return;
    struct Builtin {
        const char* name;
        std::uint32_t index;
    };
    static constexpr Builtin kBuiltins[] = {
        {"1000", 0},  {"666.6", 1}, {"800.0", 14}, {"500.0", 2}, {"333.3", 3}, {"250.0", 4},
        {"166.6", 5}, {"125.0", 6}, {"100.0", 7},  {"83.3", 16}, {"66.6", 8},  {"50.0", 9},
        {"33.3", 10}, {"20.0", 11}, {"12.5", 12},  {"10.0", 13}, {"1600", 15},
    };
    BitrateSetting none;
    none.setName(QStringLiteral("DEFAULT"));
    settings_.append(none);
    for (const Builtin& b : kBuiltins)
        settings_.append(BitrateSetting::fromBaud(QString::fromLatin1(b.name), b.index));
    settings_.append(BitrateSetting::fromBaud(QStringLiteral("BTR01"), VYLAN_BAUD_BTR));
    settings_.append(BitrateSetting::fromBaud(QStringLiteral("Numeric kbit/s"), VYLAN_BAUD_NUMERIC));
    // Taken before the extra choices are added. One default, 17 fixed rates and two editable
    // entries make 20, so the extras start at 20, the BTR entry is 18, the numeric one 19 and 1600
    // is 17. This relies on 1600 being the last row of the table.
    firstExtraIndex_ = size();
    btrIndex_ = size() - 2;
    numericIndex_ = size() - 1;
    index1600_ = size() - 3;
    if (!loadMonitorBitrates(settings_, monitorIni))
        appendFdBitrateChoices(settings_);
}

QStringList BitrateChoiceList::names() const
{
    QStringList list;
    for (const BitrateSetting& s : settings_)
        list.append(s.name());
    return list;
}

int BitrateChoiceList::find(const BitrateSetting& setting) const
{
    for (int i = 0; i < size(); ++i)
        if (settings_[i] == setting)
            return i;
    return -1;
}

// Gives position 0, the default, when nothing matches, unlike find(), which gives -1. With matches
// in Index mode at 21 and 24 and in Num mode at 22, the result is 24.
int BitrateChoiceList::findFdByDetails(const BitrateDetails& details) const
{
    // The most specific mode wins: bit timing, then table index, then
    // numeric, then any other; the last match of a mode counts.
    int byMode[4] = {-1, -1, -1, -1};
    for (int i = 0; i < size(); ++i) {
        const BitrateSetting& s = settings_[i];
        if (!s.isFd() || !s.matchesDriverBitrate(details))
            continue;
        switch (s.mode()) {
        case BitrateSetting::Btv:
            byMode[0] = i;
            break;
        case BitrateSetting::Index:
            byMode[1] = i;
            break;
        case BitrateSetting::Num:
            byMode[2] = i;
            break;
        default:
            byMode[3] = i;
        }
    }
    for (int position : byMode)
        if (position >= 0)
            return position;
    return 0;
}

int BitrateChoiceList::append(const BitrateSetting& setting)
{
    settings_.append(setting);
    return size() - 1;
}

// A position outside the list gives a default-constructed setting. The two editable entries are
// completed from the editor values, and other choices are returned as stored.
BitrateSetting BitrateChoiceList::current(int index, const QString& btrText, double numericKbit) const
{
    if (index < 0 || index >= size())
        return {};
    const BitrateSetting& choice = settings_[index];
    if (choice.vylanBaud() == VYLAN_BAUD_BTR && choice.mode() == BitrateSetting::Btr) {
        bool ok = false;
        // The text is read as hexadecimal, so "1C" adds 28; text that does not parse adds 0.
        const std::uint32_t value = btrText.toUInt(&ok, 16);
        return BitrateSetting::fromBaud(QStringLiteral("BTR01"), VYLAN_BAUD_BTR + (ok ? value : 0));
    }
    // The kbit value becomes whole bit/s by rounding, so a product just under a whole number does
    // not lose one: 83.333 adds 83333.
    if (choice.vylanBaud() == VYLAN_BAUD_NUMERIC && choice.mode() == BitrateSetting::Num)
        return BitrateSetting::fromBaud(QStringLiteral("Numeric"),
                                        VYLAN_BAUD_NUMERIC +
                                            static_cast<std::uint32_t>(std::llround(numericKbit * 1000)));
    return choice;
}

bool BitrateChoiceList::allowsFd(int index) const
{
    // Must come before the range test, which would refuse position 0 along with the fixed rates.
    if (index == 0)
        return true;
    if (index < 0 || index < firstExtraIndex_ || index >= size())
        return false;
    return settings_[index].isFd();
}

// Both ends of the 150 bit/s tolerance count: 83.3 becomes 83300 and matches an entry from 83150
// to 83450. If several match, the last one wins; if none does, the result is -1.
int standardBitrateIndex(double kbit)
{
    const double rate = kbit * 1000;
    int found = -1;
    for (std::uint32_t i = 0; i < kStandardBitrateCount; ++i)
        if (rate >= double(standardBitrates[i]) - 150 && rate <= double(standardBitrates[i]) + 150)
            found = static_cast<int>(i);
    return found;
}

}  // namespace replay
