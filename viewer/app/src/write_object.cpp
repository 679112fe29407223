/*
 * Turns a list row into editable texts and an edited text back into the bytes of an SDO download.
 * prepare fills a Prepared, valueFor picks the text that fits a type, and convert makes the bytes
 * and updates the same Prepared, so a later change of type starts from the last value. resultText
 * then words the outcome. The functions keep no state of their own; what lasts between calls is in
 * the caller's Prepared.
 */
#include "write_object.h"

#include "dictora/command_line.h"
#include "dictora/names.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace write_object {
namespace {

// Subindex 0 of these objects holds the highest subindex, not a command, so it gets no signature.
bool isStoreOrRestore(uint32_t index, uint32_t sub)
{
    return (index == 0x1010 || index == 0x1011) && sub >= 1 && sub <= 254;
}

// Base 0 lets the prefix decide: "0x10" is 16, "10" is 10 and "010" is 8. Text without a number
// gives 0, and "-1" gives all bits set.
uint64_t parse64(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    char* end = nullptr;
    const long long value = std::strtoll(bytes.constData(), &end, 0);
    // strtoll stops at LLONG_MAX on overflow, so 0xFFFFFFFFFFFFFFFF is parsed again as unsigned. A
    // text that is exactly LLONG_MAX gives the same number both times.
    if (end != bytes.constData() && value == LLONG_MAX) {
        // "%I64iu" takes the unsigned range too.
        return std::strtoull(bytes.constData(), nullptr, 0);
    }
    return uint64_t(value);
}

}  // namespace

// Matches the combo text exactly. An unknown name gives kTextLength with code 0, which makes
// convert take the byte count from the length of the text.
TypeInfo typeOf(const QString& comboText)
{
    struct Row {
        const char* text;
        TypeInfo info;
    };
    // INTEGER32 and INTEGER64 are written with their own sizes, not with
    // the length of the value's text.
    static const Row kTypes[] = {
        {"(gen)", {1, 1}},
        {"BOOLEAN", {1, 2}},
        {"INTEGER8", {1, 2}},
        {"INTEGER16", {2, 3}},
        {"INTEGER32", {4, 4}},
        {"UNSIGNED8", {1, 5}},
        {"UNSIGNED16", {2, 6}},
        {"UNSIGNED32", {4, 7}},
        {"UNSIGNED64", {8, 16}},
        {"INTEGER64", {8, 17}},
        {"FLOAT", {4, 8}},
        {"Visible String", {kTextLength, 9}},
        {"Octet String", {kTextLength, 10}},
    };
    for (const Row& row : kTypes) {
        if (comboText == QLatin1String(row.text)) {
            return row.info;
        }
    }
    return {kTextLength, 0};
}

// The bits are copied, not converted: 0x3FC00000 gives "1.500000". NaN gives an empty text.
QString floatTextOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return std::isnan(value) ? QString() : QString::asprintf("%f", double(value));
}

Prepared prepare(const QString& rowHex, const QString& rowString, uint32_t index, uint32_t sub, int displayType)
{
    Prepared prepared;
    prepared.type = displayType;
    // Hex text that starts with a dot is not taken as a value; then the string text stays empty as
    // well.
    if (!rowHex.startsWith(QLatin1Char('.'))) {
        prepared.hexText = rowHex;
        prepared.stringText = rowString;
    }
    // Fewer than 8 digits count as no value. "000004D2" becomes "0x000004D2", and the prefix makes
    // parse64 read it as hex.
    prepared.hexText = prepared.hexText.size() < 8 ? QString() : QStringLiteral("0x") + prepared.hexText;
    if (!prepared.hexText.isEmpty()) {
        prepared.floatText = floatTextOf(uint32_t(parse64(prepared.hexText)));
    }
    // Writing "save" to 0x1010 or "load" to 0x1011 is the CANopen signature for storing or
    // restoring, so it replaces whatever the row showed.
    if (isStoreOrRestore(index, sub)) {
        prepared.stringText = index == 0x1010 ? QStringLiteral("save") : QStringLiteral("load");
        prepared.type = dictora::kTypeVisibleString;
    }
    return prepared;
}

QString valueFor(const Prepared& prepared, int type)
{
    if (type == dictora::kTypeVisibleString || type == dictora::kTypeOctetString) {
        return prepared.stringText;
    }
    return type == dictora::kTypeFloat ? prepared.floatText : prepared.hexText;
}

// Takes one of three ways: a decimal FLOAT, a string, or an integer of the type's size. A refusal
// leaves bytes empty and prepared unchanged.
Converted convert(const QString& value, const QString& comboText, Prepared& prepared)
{
    Converted converted;
    TypeInfo type = typeOf(comboText);
    // A FLOAT typed as "0x3FC00000" is taken as the bit pattern and goes the integer way below.
    const bool hexFloat = type.code == dictora::kTypeFloat && value.trimmed().startsWith(QLatin1String("0x"));
    if (type.code == dictora::kTypeFloat && !hexFloat) {
        const float number = float(std::atof(value.toLatin1().constData()));
        uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        // CANopen sends the lowest byte first, so 1.5 becomes 00 00 C0 3F.
        converted.bytes = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
        prepared.floatText = value;
        prepared.hexText = QString::asprintf("0x%08X", bits);
        return converted;
    }
    if (type.code == dictora::kTypeVisibleString || type.code == dictora::kTypeOctetString ||
        type.bytes == kTextLength) {
        const QByteArray text = value.toLatin1();
        if (text.size() > kLongestText) {
            converted.refusal = QString::asprintf("Enter a value of at most %d characters!", kLongestText);
            return converted;
        }
        if (type.code == dictora::kTypeVisibleString || type.code == dictora::kTypeOctetString) {
            converted.bytes.assign(text.begin(), text.end());
            prepared.stringText = value;
            return converted;
        }
        // For an unknown type name the text length is the size, limited to the 8 bytes of the
        // number: "0x12" gives 12 00 00 00.
        type.bytes = std::min<int>(int(text.size()), 8);
    }
    const uint64_t number = parse64(value);
    // Bits above the type's size are dropped: 70000 is 0x11170 and as UNSIGNED16 gives 70 11.
    for (int i = 0; i < type.bytes; ++i) {
        converted.bytes.push_back(uint8_t(number >> (8 * i)));
    }
    prepared.hexText = value;
    prepared.floatText = floatTextOf(uint32_t(number));
    return converted;
}

QString resultText(int32_t result, uint32_t abortCode)
{
    if (result == 0) {
        return QStringLiteral("SUCCESS");
    }
    QString text = dictora::CalResultName(result);
    // Only an abort has a code to show: 0x06090011 is printed as $(0609.0011).
    if (result == ABORT) {
        text += QString::asprintf(" $(%04X.%04X)", abortCode >> 16, abortCode & 0xFFFF);
        const QString abortText = dictora::SdoAbortText(abortCode);
        if (!abortText.isEmpty()) {
            text += QStringLiteral(" - ") + abortText;
        }
    }
    return text;
}

}  // namespace write_object
