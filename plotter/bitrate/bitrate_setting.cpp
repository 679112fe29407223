/*
 * Builds bit-rate settings from a driver word or from a pair of values, turns them back into a
 * driver word, and compares them with each other and with the details a driver reports. The
 * record's mode decides how its nominal and data parts are read: as plain values or, for Btv, as
 * timing. The data part counts only when the CAN FD flag is set.
 */
#include "bitrate/bitrate_setting.h"

#include <cmath>

// The position is the index that settings store, so the order must not change even though it is
// not sorted; index 2 means 500000 and index 17 means 2000000.
const std::uint32_t standardBitrates[kStandardBitrateCount] = {
    1000000, 666666, 500000, 333333, 250000,  166000, 125000,  100000,  66600,   50000,   33300,
    20000,   12500,  10000,  800000, 1600000, 83300,  2000000, 4000000, 5000000, 8000000, 10000000};

namespace {

bool sameTiming(const BitTiming& a, const BitTiming& b)
{
    return a.prescaler == b.prescaler && a.tseg1 == b.tseg1 && a.tseg2 == b.tseg2 && a.sjw == b.sjw;
}

// Segments and jump width of one phase against the details' time quanta:
// the quanta before the sample point include the sync quantum.
bool sameSegments(const BitTiming& t, std::uint8_t beforeSample, std::uint8_t afterSample, std::uint8_t sjw)
{
    return t.tseg1 + 1 == beforeSample && t.tseg2 == afterSample && t.sjw == sjw;
}

bool sameStandardRate(std::uint32_t index, std::uint32_t rate)
{
    // The range check comes first and keeps an index from a stored text from reading past the
    // table.
    return index < kStandardBitrateCount && standardBitrates[index] == rate;
}

}  // namespace

BitrateSetting BitrateSetting::fromBaud(const QString& name, std::uint32_t word)
{
    BitrateSetting s;
    if (word == VYLAN_NO_BAUDRATE)
        return s;
    s.name_ = name;
    // The top bit is tested first, so a word that also has the numeric flag counts as a register
    // setting. The mark is removed from the value: 0x8000001C is stored as Btr with 0x1C.
    if (word & 0x80000000u) {
        s.record_.mode = Btr;
        s.record_.nominal.value = word & 0x7FFFFFFFu;
    } else if (word & VYLAN_BAUD_NUMERIC) {
        s.record_.mode = Num;
        s.record_.nominal.value = word & ~VYLAN_BAUD_NUMERIC;
    } else {
        s.record_.mode = Index;
        s.record_.nominal.value = word;
    }
    return s;
}

BitrateSetting BitrateSetting::fromIndex(const QString& name, std::uint32_t nominal, std::uint32_t data)
{
    BitrateSetting s;
    s.name_ = name;
    s.record_.mode = Index;
    // A data value of 0 stands for no data phase, so index 0 cannot be given as the data rate
    // here.
    s.record_.flags = data != 0 ? VYLAN_BITRATE_FLAG_FD : 0;
    s.record_.nominal.value = nominal;
    s.record_.data.value = data;
    return s;
}

BitrateSetting BitrateSetting::fromNumeric(const QString& name, std::uint32_t nominal, std::uint32_t data)
{
    // Takes the fields and the CAN FD rule from fromIndex and changes only the mode.
    BitrateSetting s = fromIndex(name, nominal, data);
    s.record_.mode = Num;
    return s;
}

bool BitrateSetting::isValid() const
{
    // A range check that relies on Index being the lowest and Num the highest mode; a mode added
    // outside that range would count as invalid.
    return record_.mode >= Index && record_.mode <= Num;
}

std::uint32_t BitrateSetting::vylanBaud() const
{
    // Every CAN FD setting gives this one word, whatever its rates, so the word alone cannot tell
    // two of them apart.
    if (isFd())
        return VYLAN_BAUD_FD;
    switch (mode()) {
    case Btr:
        return record_.nominal.value | VYLAN_BAUD_BTR;
    case Btv:
        return 0xFFFFFFFFu;
    case Num:
        return record_.nominal.value | VYLAN_BAUD_NUMERIC;
    case Index:
        return record_.nominal.value;
    default:
        return VYLAN_NO_BAUDRATE;
    }
}

bool operator==(const BitrateSetting& a, const BitrateSetting& b)
{
    const BitrateSettingRecord& x = a.record_;
    const BitrateSettingRecord& y = b.record_;
    if (x.mode != y.mode || x.flags != y.flags)
        return false;
    // The flags are equal by now, so asking a is enough for both. Names are not compared.
    if (a.mode() == BitrateSetting::Btv)
        return sameTiming(x.nominal.timing, y.nominal.timing) &&
               (!a.isFd() || sameTiming(x.data.timing, y.data.timing));
    return x.nominal.value == y.nominal.value && (!a.isFd() || x.data.value == y.data.value);
}

bool BitrateSetting::matchesDriverBitrate(const BitrateDetails& d) const
{
    if (!isValid())
        return false;
    // For these settings the driver word holds the whole setting; the rest needs the reported
    // details.
    if (!isFd() && mode() != Btv)
        return vylanBaud() == d.baud;
    // Only 0 lets the details be used.
    if (d.valid != 0)
        return false;
    if (!isFd())
        return sameSegments(nominalTiming(), d.tq_pre_sp, d.tq_post_sp, d.sjw);
    if ((d.baud & VYLAN_BAUD_MASK) != VYLAN_BAUD_FD || d.mode != mode())
        return false;
    switch (mode()) {
    case Btv: {
        const unsigned quanta = unsigned{d.tq_pre_sp} + d.tq_post_sp;
        if (d.rate == 0 || quanta == 0)
            return false;
        // Derives the prescaler from clock = rate * quanta * prescaler. With a clock of 80000000,
        // a rate of 500000 and 16 + 4 quanta this gives 8. Rounding absorbs a rate that was
        // reported as a whole number, and the check above prevents a division by zero.
        const auto prescaler = static_cast<std::uint32_t>(std::lround(double(d.clock) / (double(d.rate) * quanta)));
        return nominalTiming().prescaler == prescaler &&
               sameSegments(nominalTiming(), d.tq_pre_sp, d.tq_post_sp, d.sjw) &&
               sameSegments(dataTiming(), d.tq_pre_sp_d, d.tq_post_sp_d, d.sjw_d);
    }
    case Num:
        return nominalValue() == d.rate && dataValue() == d.rate_d;
    case Index:
        // Translates the indexes into rates, since the details hold rates: nominal index 2 matches
        // only a reported 500000.
        return sameStandardRate(nominalValue(), d.rate) && sameStandardRate(dataValue(), d.rate_d);
    default:
        return false;
    }
}
