/*
 * Translates a multiplexer marker in a unit text into a mask, a shifted value and a minimum frame
 * length. The text is first parsed into a bit range, which is then checked and converted; a
 * refused marker leaves an empty filter.
 */
#include "curves/mux_filter.h"

#include <QRegularExpression>

namespace {

// An unsigned number with C-style base prefix.
bool readUnsigned(const QString& text, std::uint64_t& value)
{
    bool ok = false;
    // Base 0 follows the prefix, so "010" is 8, in bit numbers too.
    value = text.toULongLong(&ok, 0);
    return ok;
}

// Inclusive bit numbers, with the value not yet shifted into place.
struct Field {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t value = 0;
};

bool readField(const QString& text, Field& field)
{
    static const QRegularExpression lowBits(QStringLiteral("##M(\\d+):(.+)##"));
    static const QRegularExpression range(QStringLiteral("##M(\\d+)-(\\d+):(.+)##"));
    const QRegularExpressionMatch low = lowBits.match(text);
    if (low.hasMatch()) {
        std::uint64_t bits = 0;
        if (!readUnsigned(low.captured(1), bits) || !readUnsigned(low.captured(2), field.value))
            return false;
        field.first = 0;
        // For 0 bits this wraps around, but the return below refuses that case.
        field.last = bits - 1;
        return bits >= 1 && bits <= 64;
    }
    const QRegularExpressionMatch between = range.match(text);
    if (!between.hasMatch())
        return false;
    return readUnsigned(between.captured(1), field.first) && readUnsigned(between.captured(2), field.last) &&
           readUnsigned(between.captured(3), field.value) && field.first <= 63 && field.last <= 63 &&
           field.first < field.last;
}

}  // namespace

bool parseMuxMarker(const QString& text, MuxFilter* filter)
{
    *filter = MuxFilter{};
    Field field;
    if (!readField(text, field))
        return false;
    filter->value = field.value << field.first;
    // A shift by 64 is undefined, so a field that ends at bit 63 gets its mask separately.
    if (field.last == 63) {
        filter->mask = ~std::uint64_t{0} << field.first;
        filter->minLength = 8;
    } else {
        // Bits 8-15 give 0x10000 - 0x100 = 0xFF00 and 16 / 8 = 2 bytes.
        filter->mask = (std::uint64_t{1} << (field.last + 1)) - (std::uint64_t{1} << field.first);
        filter->minLength = std::uint32_t((field.last + 1) / 8);
    }
    if (filter->minLength == 0)
        *filter = MuxFilter{};
    return filter->minLength >= 1 && filter->mask != 0;
}
