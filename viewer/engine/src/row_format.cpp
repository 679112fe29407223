/*
 * Turns the raw bytes of one answer into the cells of a list row. ShowValueRow does the general
 * work; ShowHeaderRow and ShowStructureRow run it first and then overwrite the cells that need
 * another meaning, while ShowErrorRow fills the value cells with dots. Numbers are read as
 * little-endian, and at least four bytes are read whatever the length, so callers must pass a
 * buffer that is zeroed behind the data. The prefix goes into the text column alone.
 */
#include "dictora/row_format.h"

#include "dictora/names.h"
#include "obexa/obexa.h"

#include <cmath>
#include <cstring>

namespace dictora {
namespace {

const QString kEmpty;
const QString kNoValue = QStringLiteral("...");
const QString kFailedValue = QStringLiteral("...............");

uint16_t le16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t le32(const uint8_t* bytes)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint64_t le64(const uint8_t* bytes)
{
    return uint64_t(le32(bytes)) | uint64_t(le32(bytes + 4)) << 32;
}

float floatOf(uint32_t bits)
{
    float value;
    // Copying the bits avoids reading an integer through a float pointer, which the language
    // leaves undefined. 0x3F800000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Shows the value with its highest byte first, as four bytes or, for length 8, as eight. Other
// lengths above 4 add all bytes in their received order: 01 02 03 04 05 gives "04030201 -
// 01.02.03.04.05 ", the last dot having become a blank.
QString hexText(const uint8_t* data, int32_t length)
{
    if (length == 8) {
        return QString::asprintf("%02X%02X%02X%02X%02X%02X%02X%02X", data[7], data[6], data[5], data[4], data[3],
                                 data[2], data[1], data[0]);
    }
    QString text = QString::asprintf("%02X%02X%02X%02X", data[3], data[2], data[1], data[0]);
    if (length > 4) {
        text += QStringLiteral(" - ");
        for (int32_t i = 0; i < length; ++i) {
            text += QString::asprintf("%02X.", data[i]);
        }
        text[text.size() - 1] = QLatin1Char(' ');
    }
    return text;
}

void setNumbers(ObjectListModel& list, int row, const uint8_t* data, int32_t length)
{
    if (length <= 4) {
        // Short values are widened with zeros, not with their sign: FF FF shows 65535 in both long
        // columns and -1 only in the low signed one.
        const uint32_t whole = le32(data);
        list.setText(row, kColLongUnsigned, QString::asprintf(" %10u ", whole));
        list.setText(row, kColLongSigned, QString::asprintf(" %10i ", int32_t(whole)));
        list.setText(row, kColHiUns, QString::asprintf(" %5hu ", le16(data + 2)));
        list.setText(row, kColHiSig, QString::asprintf(" %5hi ", int16_t(le16(data + 2))));
        list.setText(row, kColLowUns, QString::asprintf(" %6hu ", le16(data)));
        list.setText(row, kColLowSig, QString::asprintf(" %6hi ", int16_t(le16(data))));
        if (length == 4 || length == 0) {
            const float value = floatOf(whole);
            // Bits that form no number, such as 0x7FC00000, leave the cell empty.
            list.setText(row, kColFloat, std::isnan(value) ? kEmpty : QString::asprintf(" %f ", double(value)));
        }
    } else if (length == 8) {
        // Here the high and low columns hold 32-bit halves: 01 00 00 00 02 00 00 00 gives
        // 8589934593 as a whole, 2 as high and 1 as low.
        const uint64_t whole = le64(data);
        list.setText(row, kColLongUnsigned, QString::asprintf(" %llu ", static_cast<unsigned long long>(whole)));
        list.setText(row, kColLongSigned, QString::asprintf(" %lli ", static_cast<long long>(int64_t(whole))));
        list.setText(row, kColHiUns, QString::asprintf(" %5u ", le32(data + 4)));
        list.setText(row, kColHiSig, QString::asprintf(" %5i ", int32_t(le32(data + 4))));
        list.setText(row, kColLowUns, QString::asprintf(" %6u ", le32(data)));
        list.setText(row, kColLowSig, QString::asprintf(" %6i ", int32_t(le32(data))));
    } else {
        // Relies on the number columns lying side by side from kColLongUnsigned to kColFloat, as
        // other loops in these functions do.
        for (int column = kColLongUnsigned; column <= kColFloat; ++column) {
            list.setText(row, column, kNoValue);
        }
    }
}

bool isStoreOrRestore(uint32_t index, uint32_t sub)
{
    // Subindex 0 holds the entry count and 255 the structure, so neither carries flags.
    return (index == 0x1010 || index == 0x1011) && sub >= 1 && sub <= 254;
}

// "save all      " and the flags the node reports for the parameter group.
QString storeRestoreText(uint32_t index, uint32_t sub, uint8_t flags)
{
    QString text = index == 0x1010 ? QStringLiteral("save ") : QStringLiteral("load ");
    switch (sub) {
    case 1:
        text += QStringLiteral("all      ");
        break;
    case 2:
        text += QStringLiteral("comm");
        break;
    case 3:
        text += QStringLiteral("app    ");
        break;
    default:
        // Numbering starts behind the three fixed groups: subindex 4 is "manufacturer 1".
        text += QStringLiteral("manufacturer") + QString::asprintf(" %d", int(sub - 3));
        break;
    }
    if (flags & 0x01) {
        text += QStringLiteral("   on_cmd(1)");
    }
    if (index == 0x1010 && (flags & 0x02)) {
        text += QStringLiteral("   auto_save(2)");
    }
    return text;
}

QString visibleText(const uint8_t* data, int32_t length)
{
    QString text;
    text.reserve(length);
    for (int32_t i = 0; i < length; ++i) {
        // One character per byte keeps positions countable: 41 00 7B becomes "A..", as 0x7A is the
        // last byte shown as itself.
        text += data[i] >= 0x20 && data[i] <= 0x7A ? QLatin1Char(char(data[i])) : QLatin1Char('.');
    }
    return text;
}

}  // namespace

// Lengths without a matching integer type fall to the default: 5, 6, 7 or 9 and more count as
// text, while 0 and 3 get kTypeNone.
int displayTypeForLength(int32_t length)
{
    switch (length) {
    case 1:
        return kTypeUnsigned8;
    case 2:
        return kTypeUnsigned16;
    case 4:
        return kTypeUnsigned32;
    case 8:
        return kTypeUnsigned64;
    default:
        return length > 4 ? kTypeVisibleString : kTypeNone;
    }
}

void ShowValueRow(ObjectListModel& list, int row, uint32_t index, uint32_t sub, const uint8_t* data, int32_t length,
                  const QString& prefix)
{
    list.setText(row, kColSize, QString::asprintf("%d", length));
    list.setText(row, kColHex, hexText(data, length));
    setNumbers(list, row, data, length);
    if (isStoreOrRestore(index, sub)) {
        list.setText(row, kColText, prefix + storeRestoreText(index, sub, data[0]));
        // setNumbers may have put a float here, which means nothing for a set of flags.
        list.setText(row, kColFloat, kEmpty);
    } else {
        list.setText(row, kColText, prefix + visibleText(data, length));
    }
}

void ShowStructureRow(ObjectListModel& list, int row, uint32_t index, uint32_t sub, const uint8_t* data, int32_t length,
                      const QString& prefix)
{
    // Must come first: it supplies the size and hex cells, and the number and text cells it writes
    // are replaced below.
    ShowValueRow(list, row, index, sub, data, length, prefix);
    for (int column = kColLongUnsigned; column <= kColFloat; ++column) {
        list.setText(row, column, kEmpty);
    }
    // The lowest byte is the object code and the next two are the data type: bytes 07 05 00 00
    // give object code 7 and data type 5.
    const uint32_t value = le32(data);
    list.setText(row, kColText,
                 prefix + ObjectCodeName(value & 0xFF) + QStringLiteral(" - ") + DataTypeName((value >> 8) & 0xFFFF));
}

void ShowErrorRow(ObjectListModel& list, int row, int32_t result, uint32_t abortCode, const QString& prefix)
{
    // Without a result the text cell stays as it was, but the filler below is written all the
    // same.
    if (result != kNoResult) {
        QString text = prefix + CalResultName(result) + QString::asprintf("(%d)", result);
        if (result == ABORT) {
            text += AbortCodeField(abortCode) + SdoAbortText(abortCode);
        }
        list.setText(row, kColText, text);
    }
    for (int column = kColHex; column <= kColFloat; ++column) {
        list.setText(row, column, kFailedValue);
    }
}

void ShowHeaderRow(ObjectListModel& list, int row, uint32_t index, const uint8_t* data, int32_t length,
                   const QString& prefix)
{
    // Passing subindex 0 keeps ShowValueRow from taking the count at 0x1010 or 0x1011 for flags.
    ShowValueRow(list, row, index, 0, data, length, prefix);
    list.setText(row, kColText, prefix + QString::asprintf("array/record [subentries=%d]", int(data[0])));
}

}  // namespace dictora
