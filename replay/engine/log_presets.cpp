/*
 * Derives the bit rate choice, the rates and the net for playback from a log's header or from a
 * saved project. Both header parsers start at position 0 of the choice list and move it when they
 * recognise a rate, a register value or a CAN FD setting. The choice is kept as a position in
 * BitrateChoiceList, with btrText or numericKbit holding the value for the register and numeric
 * entries. applyProjectPresets lays project values over presets already there, so it has to run
 * after a header parser, which would reset the position.
 */
#include "replay/log_presets.h"

#include <cstring>

#include <QRegularExpression>
#include <QStringList>

namespace replay {

namespace {

// Byte offsets into the header record. None is a multiple of 4, so the fields are copied out with
// memcpy; reading them through a cast pointer would be misaligned.
constexpr std::size_t kBitrateWordOffset = 58;
constexpr std::size_t kNetOffset = 77;
constexpr std::size_t kDetailsOffset = 1853;

// Gives 0 when the four bytes do not fit in the record, so a truncated header yields net 0 and bit
// rate word 0 instead of a read past the end.
std::uint32_t u32At(const std::vector<std::uint8_t>& record, std::size_t offset)
{
    std::uint32_t value = 0;
    if (offset + 4 <= record.size())
        std::memcpy(&value, record.data() + offset, 4);  // the record is little-endian, as the host
    return value;
}

// Pads to at least four hex digits: a masked value of 0x1C becomes "001C".
QString registerText(std::uint32_t word)
{
    return QString::asprintf("%04X", word & VYLAN_BAUD_MASK);
}

void selectBtr(const BitrateChoiceList& choices, const QString& text, LogPresets& presets)
{
    presets.bitratePosition = choices.btrIndex();
    presets.btrText = text;
}

// The position of the table-index choice of a rate in kbit/s (0 when absent).
int tableChoiceOf(const BitrateChoiceList& choices, int nominalIndex, int dataIndex = 0)
{
    // A missing choice comes back as a negative position; 0 is the position both header parsers
    // start from.
    const int found = choices.find(BitrateSetting::fromIndex({}, nominalIndex, dataIndex));
    return found < 0 ? 0 : found;
}

// A number at the start of a text, 0 when there is none.
double leadingNumber(const QString& text, bool* isNumber = nullptr)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (isNumber)
        *isNumber = ok;
    return ok ? value : 0;
}

}  // namespace

// Parts that do not fit in the record count as zero. The word at kBitrateWordOffset decides the
// kind of bit rate; the details, where present, replace the rates taken from it.
void parseBinaryLogHeader(const BitrateChoiceList& choices, const std::vector<std::uint8_t>& record,
                          LogPresets& presets)
{
    presets.bitratePosition = 0;
    presets.net = static_cast<std::int32_t>(u32At(record, kNetOffset));
    const std::uint32_t word = u32At(record, kBitrateWordOffset);
    const std::uint32_t index = word & VYLAN_BAUD_MASK;
    // Stays all zero when the record is too short, which makes the later tests on rate and rate_d
    // fail.
    BitrateDetails details{};
    if (record.size() >= kDetailsOffset + sizeof details)
        std::memcpy(&details, record.data() + kDetailsOffset, sizeof details);

    // The CAN FD case returns early because the end of the function clears the data rate. Where
    // rate or rate_d is 0, the matching preset keeps its earlier value.
    if (index == VYLAN_BAUD_FD) {
        if (details.valid == 0 && details.rate != 0) {
            if (details.baud & 0x80000000u)
                selectBtr(choices, registerText(details.baud), presets);
            else
                presets.bitratePosition = choices.findFdByDetails(details);
        }
        if (details.rate != 0)
            presets.calcNominalKbit = details.rate / 1000.0;
        if (details.rate_d != 0)
            presets.calcDataKbit = details.rate_d / 1000.0;
        return;
    }
    // The order of these tests matters. Register words can carry the numeric bit too, so the top
    // bit is tested before VYLAN_BAUD_NUMERIC, and the words without a rate go before both.
    if (word == VYLAN_NO_BAUDRATE || index == VYLAN_BAUD_AUTO) {
        // no bit rate to preset
    } else if (word & 0x80000000u) {
        selectBtr(choices, registerText(index), presets);
    } else if (word & VYLAN_BAUD_NUMERIC) {
        presets.bitratePosition = choices.numericIndex();
        // The word holds bit/s, so 83333 becomes 83.333 kbit/s.
        presets.numericKbit = presets.calcNominalKbit = index / 1000.0;
    } else {
        if (index < kStandardBitrateCount)
            presets.calcNominalKbit = standardBitrates[index] / 1000.0;
        // The first choice with this index wins; without a match the position stays 0.
        for (int i = 0; i < choices.size(); ++i)
            if (choices.at(i).vylanBaud() == index) {
                presets.bitratePosition = i;
                break;
            }
    }
    // The rate in the details wins over the one derived from the word, even where the word named
    // no bit rate.
    if (details.rate != 0)
        presets.calcNominalKbit = details.rate / 1000.0;
    presets.calcDataKbit = 0;
}

namespace {

// The header lines by tag, the title line left out.
class TextHeader {
public:
    explicit TextHeader(const QString& text) : lines_(text.split(QLatin1Char('\n'))) { }

    bool has(const char* tag) const { return !line(tag).isNull(); }
    // The second tab-separated field of the tagged line, trimmed.
    QString value(const char* tag) const
    {
        const QStringList fields = line(tag).split(QLatin1Char('\t'));
        return fields.size() > 1 ? fields[1].trimmed() : QString();
    }
    // Everything after the first tab, trimmed.
    QString rest(const char* tag) const
    {
        const QString l = line(tag);
        const int tab = l.indexOf(QLatin1Char('\t'));
        return tab < 0 ? QString() : l.mid(tab + 1).trimmed();
    }

private:
    // Gives a null string for a missing tag, which has() relies on; a line that was found is not
    // null, since it starts with the tag. If a tag is repeated, its first line counts.
    QString line(const char* tag) const
    {
        for (int i = 1; i < lines_.size(); ++i)
            if (lines_[i].startsWith(QLatin1String(tag)))
                return lines_[i];
        return {};
    }
    QStringList lines_;
};

QString firstWord(const QString& text)
{
    // Leading blanks are skipped, so "  500 kbit" gives "500".
    return text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

// Nominal rate in kbit/s and position from the [C2] word.
double presetFromC2(const BitrateChoiceList& choices, const QString& c2, LogPresets& presets)
{
    // Tested first, since a text of four characters without a dot is read as a register value
    // below.
    if (c2 == QLatin1String("1000")) {
        presets.bitratePosition = 1;
        return 1000;
    }
    // "001C" is taken here, while "500" and "83.333" go on as rates. The 0 returned tells
    // parseTextLogHeader that no rate is known.
    if (!c2.contains(QLatin1Char('.')) && c2.size() > 3) {
        selectBtr(choices, c2, presets);
        return 0;
    }
    bool isNumber = false;
    const double kbit = leadingNumber(c2, &isNumber);
    if (isNumber) {
        const int index = standardBitrateIndex(kbit);
        if (index >= 0) {
            presets.bitratePosition = tableChoiceOf(choices, index);
        } else {
            presets.bitratePosition = choices.numericIndex();
            presets.numericKbit = kbit;
        }
    }
    return kbit;
}

// The bit timing of a CAN FD [C6] value with the [SC] clock, as details.
bool timingDetails(const QString& c6, const QString& controller, const LogPresets& presets, BitrateDetails& details)
{
    // The clock follows the first comma: ",80 MHz" gives 80 and a clock of 80000000.
    const int comma = controller.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    const double mhz = leadingNumber(firstWord(controller.mid(comma + 1)));
    if (mhz == 0)
        return false;
    static const QRegularExpression kTiming(
        QStringLiteral("^,TSEG\\[(\\d+)/(\\d+)\\],SJW\\[(\\d+)\\],DTSEG\\[(\\d+)/(\\d+)\\],DSJW\\[(\\d+)\\]"));
    // The pattern is anchored at its start, so the text is cut at the timing first; the rates in
    // front of it would prevent a match.
    const int start = c6.indexOf(QLatin1String(",TSEG["));
    if (start < 0)
        return false;
    const QRegularExpressionMatch m = kTiming.match(c6.mid(start));
    if (!m.hasMatch())
        return false;
    unsigned v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = m.captured(i + 1).toUShort(&ok);
        if (!ok)
            return false;
    }
    details = BitrateDetails{};
    details.baud = VYLAN_BAUD_FD;
    // The rates are taken from presets, so both must be set before this function runs.
    details.rate = static_cast<std::uint32_t>(presets.calcNominalKbit * 1000);
    details.rate_d = static_cast<std::uint32_t>(presets.calcDataKbit * 1000);
    details.clock = static_cast<std::uint32_t>(mhz * 1000000);
    details.ctrl_type = 6;
    // The quantum of the synchronisation segment counts as before the sample point: TSEG[63/16]
    // gives 64 and 16, together 80 quanta per bit.
    details.tq_pre_sp = static_cast<std::uint8_t>(v[0] + 1);
    details.tq_post_sp = static_cast<std::uint8_t>(v[1]);
    details.sjw = static_cast<std::uint8_t>(v[2]);
    details.tq_pre_sp_d = static_cast<std::uint8_t>(v[3] + 1);
    details.tq_post_sp_d = static_cast<std::uint8_t>(v[4]);
    details.sjw_d = static_cast<std::uint8_t>(v[5]);
    details.mode = VYLAN_BITRATE_MODE_TIMING;
    return true;
}

// Tries the sources in turn: a register value in [C6], a pair of standard rates, the numeric
// rates, and last the bit timing. parseTextLogHeader has to fill in the rates first.
void presetFdChoice(const BitrateChoiceList& choices, const QString& c6, const QString& controller, LogPresets& presets)
{
    const int btr = c6.indexOf(QLatin1String("BTR["));
    if (btr >= 0) {
        const int start = btr + 4;
        selectBtr(choices, c6.mid(start, c6.indexOf(QLatin1String(" hex]"), start) - start), presets);
        return;
    }
    const int nominalIndex = standardBitrateIndex(presets.calcNominalKbit);
    const int dataIndex = standardBitrateIndex(presets.calcDataKbit);
    if (nominalIndex >= 0 && dataIndex >= 0) {
        presets.bitratePosition = tableChoiceOf(choices, nominalIndex, dataIndex);
        return;
    }
    // A negative result leads on to the bit timing, so a choice that matches by its rates is
    // preferred.
    presets.bitratePosition =
        choices.find(BitrateSetting::fromNumeric({}, static_cast<std::uint32_t>(presets.calcNominalKbit) * 1000,
                                                 static_cast<std::uint32_t>(presets.calcDataKbit) * 1000));
    BitrateDetails details;
    if (presets.bitratePosition < 0 && timingDetails(c6, controller, presets, details))
        presets.bitratePosition = choices.findFdByDetails(details);
}

}  // namespace

void parseTextLogHeader(const BitrateChoiceList& choices, const QString& headerText, LogPresets& presets)
{
    // An AUTO header leaves the position at 0 and the nominal rate untouched, even if a [C6] line
    // is present.
    const TextHeader header(headerText);
    presets.bitratePosition = 0;
    const QString c2 = firstWord(header.value("[C2]"));
    const bool automatic = c2.startsWith(QLatin1String("AUTO"));
    const bool fd = c2.startsWith(QLatin1String("CAN"));
    const double c2Kbit = automatic || fd ? 0 : presetFromC2(choices, c2, presets);

    const QString c6 = header.value("[C6]");
    if (header.has("[C6]") && !automatic) {
        const QString rates = firstWord(c6);
        // "500-2000" splits into a nominal rate of 500 and a data rate of 2000; without a dash the
        // data rate is 0.
        const int dash = rates.indexOf(QLatin1Char('-'));
        presets.calcNominalKbit = leadingNumber(dash < 0 ? rates : rates.left(dash));
        presets.calcDataKbit = dash < 0 ? 0 : leadingNumber(rates.mid(dash + 1));
        // Falls back on the rate from [C2], which is itself 0 for CAN FD and for register values.
        if (presets.calcNominalKbit == 0)
            presets.calcNominalKbit = c2Kbit;
    }
    if (!fd)
        presets.calcDataKbit = 0;
    else
        presetFdChoice(choices, c6, header.value("[SC]"), presets);
    if (header.has("[C1]"))
        presets.net = static_cast<int>(header.rest("[C1]").toUInt());
}

namespace {

// The leading decimal number of a text, 0 without one.
int leadingInteger(const QString& text)
{
    // "12 abc" gives 12, while "-1" gives 0 because the pattern accepts no sign.
    static const QRegularExpression kDigits(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = kDigits.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The choice list is not const here because it may grow: a setting that is neither a plain
// register value nor a plain numeric rate gets an entry of its own when find does not know it.
void presetFromSetting(BitrateChoiceList& choices, const BitrateSetting& setting, LogPresets& presets)
{
    const std::uint32_t word = setting.vylanBaud();
    if (!setting.isValid()) {
        presets.bitratePosition = 0;
    } else if (!setting.isFd() && setting.mode() == BitrateSetting::Btr) {
        selectBtr(choices, registerText(word), presets);
    } else if (setting.needsExtendedSet() || !(word & VYLAN_BAUD_NUMERIC)) {
        const int found = choices.find(setting);
        presets.bitratePosition = found >= 0 ? found : choices.append(setting);
    } else {
        presets.bitratePosition = choices.numericIndex();
        presets.numericKbit = (word & VYLAN_BAUD_MASK) / 1000.0;
    }
}

// The fixed words are compared before the general register test, because "DEFAULT", "1000" and
// "1600" also have more than three characters and no dot.
void presetFromOldBaud(const BitrateChoiceList& choices, const QString& baud, LogPresets& presets)
{
    // Also clears a data rate that applyProjectPresets has just taken from calcBaudFdData.
    presets.calcDataKbit = 0;
    bool isNumber = false;
    const double kbit = leadingNumber(baud, &isNumber);
    if (baud == QLatin1String("DEFAULT")) {
        presets.bitratePosition = 0;
    } else if (baud == QLatin1String("1000")) {
        presets.bitratePosition = 1;
    } else if (baud == QLatin1String("1600")) {
        presets.bitratePosition = choices.index1600();
    } else if (baud.contains(QLatin1Char('.')) && isNumber) {
        const int index = standardBitrateIndex(kbit);
        if (index >= 0) {
            presets.bitratePosition = tableChoiceOf(choices, index);
        } else {
            presets.bitratePosition = choices.numericIndex();
            presets.numericKbit = kbit;
        }
    } else if (!baud.contains(QLatin1Char('.')) && baud.size() > 3) {
        selectBtr(choices, baud, presets);
    }
}

}  // namespace

// Empty project fields leave the presets as they are. The baud text counts only when bitrate is
// empty.
void applyProjectPresets(BitrateChoiceList& choices, const ProjectPresetValues& project, LogPresets& presets)
{
    if (!project.net.isEmpty())
        presets.net = leadingInteger(project.net);
    if (!project.calcBaud.isEmpty())
        presets.calcNominalKbit = leadingNumber(project.calcBaud);
    if (!project.calcBaudFdData.isEmpty())
        presets.calcDataKbit = leadingNumber(project.calcBaudFdData);
    if (!project.bitrate.isEmpty())
        presetFromSetting(choices, BitrateSetting::fromText(project.bitrateName, project.bitrate), presets);
    else if (!project.baud.isEmpty())
        presetFromOldBaud(choices, project.baud, presets);
}

}  // namespace replay
