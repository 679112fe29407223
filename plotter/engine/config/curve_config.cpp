/*
 * Keeps the curve table as rows of cell texts and combo positions and converts them to and from
 * the identifiers, masks, bit rates and scalings they stand for. Combo columns are read through
 * their position, so setCellText on one of them does not change what cellText returns. Net and
 * bit-rate positions point into lists shared by all rows, and whoever replaces a list has to keep
 * the positions valid. Rows outside the table give neutral values when read and are ignored when
 * written.
 */
#include "config/curve_config.h"

#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr int kPosEntries = 64;
constexpr int kStyleCount = 3;

const char* const kColumnHeaders[kConfigColumnCount] = {
    "Col",   "Name",     "Net",           "Bitrate [kbit/s]", "BTR$ / Num", "Id",        "29b  FD",
    "Pos",   "DataType", "Mask",          "Int/Mot",          "Axis",       "Scale",     "Offset",
    "Unit",  "Calc",     "Raw Value Min", "Raw Value Max",    "Value Min",  "Value Max", nullptr,
    nullptr,
};

const char* const kColumnKeys[kConfigColumnCount] = {
    "color",         "name",          "net",       "baud",      "btr01", "id",     "Id29Bit", "pos",
    "datatype",      "mask",          "intmot",    "axis",      "scale", "offset", "unit",    "calc",
    "raw_value_min", "raw_value_max", "value_min", "value_max", nullptr, nullptr,
};

const char* const kByteOrderNames[2] = {"Intel", "Motorola"};
const char* const kAxisNames[2] = {"Left", "Right"};

struct RawRange {
    double min;
    double max;
};

// Raw limits by position in kDataTypeNames. The two real types have no useful integer limits and
// take the default of 0 to 1.
RawRange rawRangeOfType(int type)
{
    switch (type) {
    case 0:
        return {-128, 127};
    case 1:
        return {0, 255};
    case 2:
        return {-32768, 32767};
    case 3:
        return {0, 65535};
    case 4:
        return {-2147483648.0, 2147483647.0};
    case 5:
        return {0, 4294967295.0};
    default:
        return {0, 1};
    }
}

// The bits of a mask that a value of the type uses; 0 for types beyond 7.
std::uint64_t typeBits(int type)
{
    if (type == 0 || type == 1)
        return 0xFF;
    if (type == 2 || type == 3)
        return 0xFFFF;
    if (type >= 4 && type <= 6)
        return 0xFFFFFFFF;
    if (type == 7)
        return ~std::uint64_t{0};
    return 0;
}

QString comboText(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? QString::fromLatin1(names[index]) : QString();
}

}  // namespace

const char* const kDataTypeNames[8] = {"Integer8",  "Unsigned8",  "Integer16", "Unsigned16",
                                       "Integer32", "Unsigned32", "Real32",    "Real64"};

// The last two columns have no name of their own and get one from their number: column 20 gives
// "name_20".
QString configColumnKey(int column)
{
    if (column < 0 || column >= kConfigColumnCount)
        return {};
    return kColumnKeys[column] ? QString::fromLatin1(kColumnKeys[column]) : QStringLiteral("name_%1").arg(column);
}

QString configColumnHeader(int column)
{
    if (column < 0 || column >= kConfigColumnCount)
        return {};
    return kColumnHeaders[column] ? QString::fromLatin1(kColumnHeaders[column]) : QStringLiteral("Name_%1").arg(column);
}

// "3: USB" and "3" both give 3. An unreadable or empty text gives 0, which cannot be told from net
// 0.
int leadingNumber(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int value = (colon < 0 ? text : text.left(colon)).toInt(&ok, 10);
    return ok ? value : 0;
}

QString netEntryText(int net, const QString& name)
{
    return name.isEmpty() ? QString::number(net) : QStringLiteral("%1: %2").arg(net).arg(name);
}

// Base 0 lets the prefix choose: "0x1F" is 31, and a leading 0 means octal, so "010" is 8.
std::int64_t cellInteger(const QString& text, bool* ok)
{
    bool good = false;
    const qlonglong value = text.trimmed().toLongLong(&good, 0);
    if (ok)
        *ok = good;
    return good ? value : 0;
}

// The second attempt reads texts with a decimal point that the default locale rejects.
double cellDouble(const QString& text, bool* ok)
{
    bool good = false;
    double value = QLocale().toDouble(text, &good);
    if (!good)
        value = text.toDouble(&good);
    if (ok)
        *ok = good;
    return good ? value : 0.0;
}

// Writes a decimal point in every locale. Sixteen digits keep 0.1 as "0.1", where seventeen would
// show 0.10000000000000001.
QString cellNumberText(double value)
{
    return QString::number(value, 'g', 16);
}

QString normalizedIdText(const QString& text)
{
    bool ok = false;
    const uint id = text.trimmed().toUInt(&ok, 0);
    if (!ok || id > 0x1FFFFFFF)
        return QStringLiteral("0");
    // toUpper also changes the prefix, so it is put back: "0x1ab" becomes "0X1AB" and then
    // "0x1AB". Other accepted texts are returned as typed.
    if (text.trimmed().startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return QStringLiteral("0x%1").arg(id, 0, 16).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
    return text;
}

// The first axis (Left) keeps the defaults of the struct; the second (Right) starts as 0 to 100,
// hidden and without a grid.
CurveConfig::CurveConfig()
{
    customAxes_[1] = CustomAxisSetting{0.0, 100.0, 10.0, false, false};
}

// A position outside the table is moved to its start or end. The choices are built before the row
// gets its bit rate, since its entry 0 has to exist by then. Scaling comes last because it depends
// on the data type and axis.
void CurveConfig::addCurveRow(int row)
{
    row = std::clamp(row, 0, rowCount());
    buildBitrateChoices(choices_);
    rows_.insert(rows_.begin() + row, Row{});
    Row& r = rows_[std::size_t(row)];
    r.netIndex = netList_.isEmpty() ? -1 : 0;
    setRowBitrate(row, bitrateSetting(row), true);
    QRandomGenerator& random = *QRandomGenerator::global();
    const int blue = int(random.generate() % 256);
    const int green = int(random.generate() % 256);
    const int red = int(random.generate() % 256);
    setRowColorByName(row, QColor(red, green, blue).name());
    setNameText(row, QStringLiteral("NewName"));
    setIdText(row, QStringLiteral("0"));
    setMaskCellText(row, QString());
    applyDefaultScaling(row);
}

void CurveConfig::removeTableRow(int row)
{
    if (!hasRow(row))
        return;
    rows_.erase(rows_.begin() + row);
    // The removed row may have been the only one that needed the "BTR$ / Num" column.
    updateBtrColumnVisibility();
}

void CurveConfig::clearTable()
{
    rows_.clear();
    updateBtrColumnVisibility();
    dropExtraBitrateChoices(choices_);
}

QString CurveConfig::cellText(int row, int column) const
{
    if (!hasRow(row) || column < 0 || column >= kConfigColumnCount)
        return {};
    const Row& r = rows_[std::size_t(row)];
    switch (column) {
    case ColNet:
        return r.netIndex >= 0 && r.netIndex < netList_.size() ? netList_[r.netIndex] : QString();
    case ColBaud:
        return r.bitrateIndex >= 0 && r.bitrateIndex < choices_.names.size() ? choices_.names[r.bitrateIndex]
                                                                             : QString();
    case ColPos:
        return QString::number(r.posIndex + 1);
    case ColDataType:
        return comboText(kDataTypeNames, 8, r.dataType);
    case ColIntMot:
        return comboText(kByteOrderNames, 2, r.byteOrder);
    case ColAxis:
        return comboText(kAxisNames, 2, r.axis);
    default:
        return r.texts[std::size_t(column)];
    }
}

void CurveConfig::setCellText(int row, int column, const QString& text)
{
    if (hasRow(row) && column >= 0 && column < kConfigColumnCount)
        rows_[std::size_t(row)].texts[std::size_t(column)] = text;
}

// A missing row or an unreadable colour gives an invalid QColor, whose name is "#000000".
QString CurveConfig::rowColorName(int row) const
{
    return rowColor(row).name();
}

QColor CurveConfig::rowColor(int row) const
{
    return hasRow(row) ? rows_[std::size_t(row)].color : QColor();
}

void CurveConfig::setRowColorByName(int row, const QString& name)
{
    if (hasRow(row))
        rows_[std::size_t(row)].color = QColor(name);
}

int CurveConfig::netComboIndex(int row) const
{
    return hasRow(row) ? rows_[std::size_t(row)].netIndex : -1;
}

// A position outside the list deselects the net; the data type and byte order setters keep the old
// entry instead.
void CurveConfig::setNetComboIndex(int row, int index)
{
    if (hasRow(row))
        rows_[std::size_t(row)].netIndex = index >= 0 && index < netList_.size() ? index : -1;
}

QString CurveConfig::netComboText(int row) const
{
    return cellText(row, ColNet);
}

// "8" is stored as position 7, and cellText adds the 1 again. Texts outside 1 to 64 leave the row
// unchanged.
void CurveConfig::setPosText(int row, const QString& text)
{
    bool ok = false;
    const int pos = text.toInt(&ok, 10);
    if (hasRow(row) && ok && pos >= 1 && pos <= kPosEntries)
        rows_[std::size_t(row)].posIndex = pos - 1;
}

int CurveConfig::dataTypeIndex(int row) const
{
    return hasRow(row) ? rows_[std::size_t(row)].dataType : -1;
}

void CurveConfig::setDataTypeIndex(int row, int index)
{
    if (hasRow(row) && index >= 0 && index < 8)
        rows_[std::size_t(row)].dataType = index;
}

int CurveConfig::byteOrderIndex(int row) const
{
    return hasRow(row) ? rows_[std::size_t(row)].byteOrder : -1;
}

void CurveConfig::setByteOrderIndex(int row, int index)
{
    if (hasRow(row) && index >= 0 && index < 2)
        rows_[std::size_t(row)].byteOrder = index;
}

int CurveConfig::axisIndex(int row) const
{
    return hasRow(row) ? rows_[std::size_t(row)].axis : -1;
}

void CurveConfig::setAxisIndex(int row, int index)
{
    if (hasRow(row))
        rows_[std::size_t(row)].axis = index == 1 ? 1 : 0;
}

bool CurveConfig::is29BitId(int row) const
{
    return hasRow(row) && rows_[std::size_t(row)].id29;
}

void CurveConfig::set29BitId(int row, bool on)
{
    if (hasRow(row))
        rows_[std::size_t(row)].id29 = on;
}

// Only the low 32 bits of the number are kept. "0x123" in a 29-bit row gives 0x20000123.
std::uint32_t CurveConfig::idValue(int row) const
{
    const auto id = std::uint32_t(std::int32_t(cellInteger(idText(row))));
    return is29BitId(row) ? id | std::uint32_t(VYLAN_IDFLAG_29BIT) : id;
}

// Counterpart of setMaskText: the empty cell written there for a whole value reads back as all
// bits.
std::uint64_t CurveConfig::maskValue(int row) const
{
    bool ok = false;
    const std::uint64_t mask = maskText(row).trimmed().toULongLong(&ok, 0);
    return ok && mask != 0 ? mask : ~std::uint64_t{0};
}

// The mask is first cut to the width of the type. For Unsigned8, 0x1FF becomes 0xFF, which is the
// whole value and leaves the cell empty, while 0xF0 shows as "0xF0" or, in decimal, "240". For an
// unknown type nothing is cut and only 0 empties the cell.
void CurveConfig::setMaskText(int row, std::uint64_t mask, int dataType, bool decimal)
{
    const std::uint64_t bits = typeBits(dataType);
    if (bits != 0)
        mask &= bits;
    if (mask == 0 || (bits != 0 && mask == bits)) {
        setMaskCellText(row, QString());
        return;
    }
    setMaskCellText(row, decimal ? QString::number(mask) : QStringLiteral("0x") + QString::number(mask, 16).toUpper());
}

// Chooses scale and offset so that value = raw * scale + offset maps the raw limits onto the axis
// limits. Integer8 on an axis from -100 to 100 gives 200 / 255 = 0.7843 and 100 - 127 * 0.7843 =
// 0.392, so -128 maps to -100. Real types keep scale 1 and offset 0, as their values need no
// stretching.
void CurveConfig::applyDefaultScaling(int row)
{
    if (!hasRow(row))
        return;
    const int type = dataTypeIndex(row);
    const CustomAxisSetting& axis = customAxes_[std::size_t(axisIndex(row) == 1 ? 1 : 0)];
    const RawRange raw = rawRangeOfType(type);
    double scale = 1.0;
    double offset = 0.0;
    if (type != 6 && type != 7) {
        scale = (axis.max - axis.min) / (raw.max - raw.min);
        offset = axis.max - raw.max * scale;
    }
    setCellText(row, ColRawMin, cellNumberText(raw.min));
    setCellText(row, ColRawMax, cellNumberText(raw.max));
    setCellText(row, ColValueMin, cellNumberText(axis.min));
    setCellText(row, ColValueMax, cellNumberText(axis.max));
    setCellText(row, ColOffset, cellNumberText(offset));
    setCellText(row, ColScale, cellNumberText(scale));
}

void CurveConfig::completeScaling(int row)
{
    // Returns the number in a cell; an unreadable cell is overwritten with the repair text, so
    // that the table shows the value calculated with.
    const auto numberOr = [&](int column, const char* repair, double fallback) {
        bool ok = false;
        const double value = cellDouble(cellText(row, column), &ok);
        if (ok)
            return value;
        setCellText(row, column, QString::fromLatin1(repair));
        return fallback;
    };
    const double offset = numberOr(ColOffset, "0.0", 0.0);
    const double scale = numberOr(ColScale, "1.0", 1.0);
    const double valueMin = numberOr(ColValueMin, "-100.0", -100.0);
    const double valueMax = numberOr(ColValueMax, "100.0", 100.0);
    // A scale of 0 maps no value range back: the raw range stays empty.
    if (scale == 0.0) {
        setCellText(row, ColRawMin, QString());
        setCellText(row, ColRawMax, QString());
        return;
    }
    // Solves value = raw * scale + offset for raw. Offset 10, scale 2 and values from -100 to 100
    // give a raw range of -55 to 45. A negative scale puts the raw minimum above the maximum.
    setCellText(row, ColRawMin, cellNumberText((valueMin - offset) / scale));
    setCellText(row, ColRawMax, cellNumberText((valueMax - offset) / scale));
}

// Gives the row's choice with its value filled in: the two placeholders take theirs from the "BTR$
// / Num" cell, as hexadecimal register or as kbit/s. A missing row gives the first choice, or an
// unset one while the list is empty.
BitrateSetting CurveConfig::bitrateSetting(int row) const
{
    if (!hasRow(row) || choices_.settings.isEmpty())
        return choices_.settings.isEmpty() ? BitrateSetting() : choices_.settings[0];
    const int index = rows_[std::size_t(row)].bitrateIndex;
    const BitrateSetting s =
        index >= 0 && index < choices_.settings.size() ? choices_.settings[index] : BitrateSetting();
    const std::uint32_t word = s.vylanBaud();
    const QString value = cellText(row, ColBtr);
    if (word == VYLAN_BAUD_BTR) {
        bool ok = false;
        const std::uint32_t reg = value.toUInt(&ok, 16);
        // An unreadable register text leaves the bare flag, so the setting is still recognised as
        // a register value.
        return BitrateSetting::fromBaud(QStringLiteral("BTR01"),
                                        ok ? ((reg & VYLAN_BAUD_MASK) | VYLAN_BAUD_BTR) : VYLAN_BAUD_BTR);
    }
    if (word == VYLAN_BAUD_NUMERIC) {
        bool ok = false;
        const double kbit = cellDouble(value, &ok);
        std::uint32_t numeric = VYLAN_BAUD_NUMERIC;
        // A negative rate is no rate.
        if (ok && kbit >= 0)
            numeric = kbit > 268435.455 ? 0x2FFFFFFF : (std::uint32_t(std::int64_t(kbit * 1000)) | VYLAN_BAUD_NUMERIC);
        return BitrateSetting::fromBaud(QStringLiteral("Numeric"), numeric);
    }
    return s;
}

// Sorts the setting by its word, read as signed: 0x7FFFFFFF is the first entry, a set top bit
// makes the word negative and means a register value, and the numeric flag means a rate. -1 fits
// neither test, so such a setting is looked up in the list by equality, as the classic rates are.
void CurveConfig::setRowBitrate(int row, const BitrateSetting& setting, bool initial)
{
    if (!hasRow(row))
        return;
    Row& r = rows_[std::size_t(row)];
    QString text = QStringLiteral("-----");
    QString kind = QStringLiteral("index");
    bool editable = false;
    int entry = 0;
    const QString previousKind = r.texts[ColBtrKind];
    const auto w = std::int32_t(setting.vylanBaud());
    if (w == 0x7FFFFFFF) {
        entry = 0;
    } else if (w < -1) {
        text = QStringLiteral("%1").arg(std::uint32_t(w) & VYLAN_BAUD_MASK, 4, 16, QLatin1Char('0'));
        kind = QStringLiteral("btr");
        // When the user switches to this kind, the cell still holds a text of the former kind, so
        // the value starts from zero. Loading passes initial and keeps the value given.
        if (!initial && previousKind != kind)
            text = QStringLiteral("0000");
        editable = true;
        entry = kBtrChoice;
    } else if (w != -1 && (w & std::int32_t(VYLAN_BAUD_NUMERIC))) {
        text = QString::number(double(std::uint32_t(w) & VYLAN_BAUD_MASK) / 1000.0, 'f', 3);
        kind = QStringLiteral("num");
        if (!initial && previousKind != kind)
            text = QStringLiteral(".0");
        editable = true;
        entry = kNumericChoice;
    } else {
        // A setting that is not in the list gives -1, which max turns into "DEFAULT".
        entry = std::max(0, int(choices_.settings.indexOf(setting)));
    }
    // Guards the fixed placeholder positions while the list is still shorter than they need.
    if (entry >= choices_.settings.size())
        entry = 0;
    r.bitrateIndex = entry;
    r.texts[ColBtr] = text.toUpper();
    r.btrEditable = editable;
    r.texts[ColBtrKind] = kind;
    updateBtrColumnVisibility();
}

bool CurveConfig::btrCellEditable(int row) const
{
    return hasRow(row) && rows_[std::size_t(row)].btrEditable;
}

// Shows the column as soon as one row holds a register or numeric value. The test repeats the
// sorting in setRowBitrate, so the two have to change together.
void CurveConfig::updateBtrColumnVisibility()
{
    btrColumnVisible_ = false;
    for (int row = 0; row < rowCount() && !btrColumnVisible_; ++row) {
        const auto w = std::int32_t(bitrateSetting(row).vylanBaud());
        btrColumnVisible_ = w != 0x7FFFFFFF && (w < -1 || (w != -1 && (w & std::int32_t(VYLAN_BAUD_NUMERIC))));
    }
}

void CurveConfig::mergeBitrateChoices(const QList<BitrateSetting>& found)
{
    // Rows keep positions in the choices; exchanging the extra entries under them would give a row
    // another bit rate.
    if (rows_.empty())
        ::mergeBitrateChoices(choices_, found);
}

// Replaces the net list while the rows stay on their nets. With nets 0 and 2 found and a row on
// net 1, the list holds 0, 2 and "1: not avail.", and that row moves to position 2.
void CurveConfig::fillNetCombos(const CanNetTable& nets)
{
    QStringList entries;
    for (int net = 0; net < int(nets.size()); ++net) {
        const CanNetInfo& info = nets[std::size_t(net)];
        if (!info.found)
            continue;
        const char* id = info.status.boardid;
        // The board id may fill its array without a terminating zero, so the length is bounded by
        // the array.
        QString name = QString::fromLatin1(id, int(strnlen(id, sizeof info.status.boardid)));
        name.remove(QStringLiteral("CAN")).remove(QLatin1Char('_'));
        entries.append(netEntryText(net, name));
    }
    std::vector<int> rowNets;
    for (int row = 0; row < rowCount(); ++row) {
        // Read before netList_ is replaced, because the row's position has a meaning only in the
        // old list.
        const int net = netNumber(row);
        rowNets.push_back(net);
        // Also searches the entries added by this loop, so rows on the same missing net share one
        // entry.
        const bool listed =
            std::any_of(entries.cbegin(), entries.cend(), [&](const QString& e) { return leadingNumber(e) == net; });
        if (!listed)
            entries.append(netEntryText(net, QStringLiteral("not avail.")));
    }
    netList_ = entries;
    for (int row = 0; row < rowCount(); ++row)
        selectNet(row, rowNets[std::size_t(row)]);
}

// Compares the number alone, so a row finds its net even when the name behind it has changed.
// Without a match the row has no net.
void CurveConfig::selectNet(int row, int net)
{
    if (!hasRow(row))
        return;
    const auto it =
        std::find_if(netList_.cbegin(), netList_.cend(), [&](const QString& e) { return leadingNumber(e) == net; });
    rows_[std::size_t(row)].netIndex = it == netList_.cend() ? -1 : int(it - netList_.cbegin());
}

void CurveConfig::presetNetList(const QStringList& entries)
{
    // Existing rows would otherwise keep positions that belong to the former list.
    if (rows_.empty())
        netList_ = entries;
}

bool CurveConfig::isCurveEnabled(int row) const
{
    return hasRow(row) && rows_[std::size_t(row)].enabled;
}

void CurveConfig::setCurveEnabled(int row, bool on)
{
    if (hasRow(row))
        rows_[std::size_t(row)].enabled = on;
}

int CurveConfig::styleIndex(int row) const
{
    return hasRow(row) ? rows_[std::size_t(row)].style : -1;
}

// An unknown style leaves the current one in place.
void CurveConfig::setStyleIndex(int row, int index)
{
    if (hasRow(row) && index >= 0 && index < kStyleCount)
        rows_[std::size_t(row)].style = index;
}
