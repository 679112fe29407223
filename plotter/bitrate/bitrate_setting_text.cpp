// The stored text form and the description of a bit-rate setting.
#include <cstdio>

#include <QRegularExpression>
#include <QStringList>

#include "bitrate/bitrate_setting.h"

namespace {

// Up to four C-style integers ("%i": decimal, 0x hexadecimal, 0 octal)
// separated by commas; values not found keep what the array held.
void scanIntegers(const QByteArray& token, int (&values)[4])
{
    std::sscanf(token.constData(), "%i,%i,%i,%i", &values[0], &values[1], &values[2], &values[3]);
}

// Reads hexadecimal as well, so "0x001C" gives 28; a text without a number gives 0.
int scanInteger(const QByteArray& token)
{
    int value = 0;
    std::sscanf(token.constData(), "%i", &value);
    return value;
}

BitTiming timingOf(const int (&v)[4])
{
    return {static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]), static_cast<std::uint16_t>(v[2]),
            static_cast<std::uint16_t>(v[3])};
}

QString timingText(const BitTiming& t)
{
    return QStringLiteral("%1,%2,%3,%4").arg(t.prescaler).arg(t.tseg1).arg(t.tseg2).arg(t.sjw);
}

}  // namespace

// Accepts two forms: a decimal driver word, or parts separated by colons or blanks.
// "Idx:FD:4:17:*,0,0" gives mode Index, the CAN FD flag, nominal 4 and data 17. The fifth part
// must be there but is not read.
BitrateSetting BitrateSetting::fromText(const QString& name, const QString& text)
{
    if (text.isEmpty())
        return {};
    if (text[0].isDigit() || text[0] == QLatin1Char('-')) {
        bool ok = false;
        // Parsed in 64 bits and then cut to 32, so the signed and the unsigned spelling of a word
        // give the same result: -2147483620 and 2147483676 are both 0x8000001C. Text that is not
        // wholly a number gives the word 0.
        const qlonglong word = text.toLongLong(&ok, 10);
        return fromBaud(name, ok ? static_cast<std::uint32_t>(word) : 0u);
    }
    const QList<QByteArray> tokens = text.toLocal8Bit().split(':');
    QList<QByteArray> parts;
    // Empty parts are dropped, so blanks around a colon do no harm, but an empty field moves the
    // later ones forward.
    for (const QByteArray& token : tokens)
        for (const QByteArray& part : token.simplified().split(' '))
            if (!part.isEmpty())
                parts.append(part);
    if (parts.size() < 5)
        return {};

    BitrateSetting s;
    const QByteArray& type = parts[0];
    if (type == "Idx")
        s.record_.mode = Index;
    else if (type == "Num")
        s.record_.mode = Num;
    else if (type == "Btv")
        s.record_.mode = Btv;
    else if (type == "Btr")
        s.record_.mode = Btr;
    else
        return {};
    // Any other text here, such as the "CC" that toText writes, leaves the flag clear.
    if (parts[1] == "FD")
        s.record_.flags = VYLAN_BITRATE_FLAG_FD;
    if (s.mode() == Btv) {
        int values[4] = {};
        scanIntegers(parts[2], values);
        s.record_.nominal.timing = timingOf(values);
        // The array still holds the nominal numbers, so a short data part is filled up from them:
        // "8,15,4,4" followed by "2" gives 2,15,4,4.
        scanIntegers(parts[3], values);
        s.record_.data.timing = timingOf(values);
    } else {
        s.record_.nominal.value = static_cast<std::uint32_t>(scanInteger(parts[2]));
        s.record_.data.value = static_cast<std::uint32_t>(scanInteger(parts[3]));
    }
    s.name_ = name;
    return s;
}

QString BitrateSetting::toText() const
{
    if (!isValid())
        return QStringLiteral("2147483647");
    // Comes before the driver word because that word cannot carry the timing numbers. Both phases
    // are written even without CAN FD, as fromText needs five parts.
    if (mode() == Btv)
        return QStringLiteral("Btv:%1:%2:%3:*,0,0")
            .arg(isFd() ? "FD" : "CC", timingText(nominalTiming()), timingText(dataTiming()));
    // Printed as a signed number, so a word with its top bit set starts with a minus, which
    // fromText accepts.
    if (!isFd())
        return QString::number(static_cast<std::int32_t>(vylanBaud()));
    // Only CAN FD settings get this far. Their driver word is the same for all of them, so both
    // values are written out.
    switch (mode()) {
    case Num:
        return QStringLiteral("Num:FD:%1:%2:*,0,0").arg(nominalValue()).arg(dataValue());
    case Index:
        return QStringLiteral("Idx:FD:%1:%2:*,0,0").arg(nominalValue()).arg(dataValue());
    default:
        // A CAN FD register setting in the monitor's register form, so that it reads back.
        return QString::asprintf("Btr:FD:0x%04X:0x%04X:*,0,0", nominalValue(), dataValue());
    }
}

// A text for display that fromText does not read back. The mode selects which members are shown;
// an invalid setting gives an empty text.
QString BitrateSetting::description() const
{
    const BitTiming& n = nominalTiming();
    const BitTiming& d = dataTiming();
    switch (mode()) {
    case Btr:
        // Shows the nominal register value only, also for a CAN FD setting.
        return QString::asprintf("Btr $%04X", nominalValue());
    case Btv:
        if (isFd())
            return QString::asprintf("Pre/Ts1/Ts2/Sjw NOM:%d,%d,%d,%d FD:%d,%d,%d,%d", n.prescaler, n.tseg1, n.tseg2,
                                     n.sjw, d.prescaler, d.tseg1, d.tseg2, d.sjw);
        return QString::asprintf("Pre/Ts1/Ts2/Sjw %d,%d,%d,%d", n.prescaler, n.tseg1, n.tseg2, n.sjw);
    case Num:
        if (isFd())
            return QString::asprintf("kbit/s NOM:%d FD:%d", int(nominalValue()), int(dataValue()));
        return QString::asprintf("kbit/s NOM: %d", int(nominalValue()));
    case Index:
        if (isFd())
            return QString::asprintf("Index NOM:%d FD:%d", int(nominalValue()), int(dataValue()));
        return QString::asprintf("Index %d", int(nominalValue()));
    default:
        return {};
    }
}
