/*
 * Turns the property editor's texts into the options of a configuration request.
 * buildApplyOptions() walks the table, encodes each configured row by its value type and collects
 * the results in table order. The parsers return nothing for text they do not accept, and that
 * travels up until the row is reported as refused. The first refusal ends the walk and discards
 * the options gathered so far, so a partly valid table yields no list.
 */
#include "apply_options.h"

#include <QRegularExpression>

#include <arpa/inet.h>

namespace {

// The patterns come first because Qt's conversion alone also accepts signs and surrounding spaces.
std::optional<uint32_t> parsePlainNumber(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression hexadecimal(QStringLiteral("^0x[0-9A-Fa-f]+$"));
    bool ok = false;
    qulonglong value = 0;
    if (hexadecimal.match(text).hasMatch())
        value = text.mid(2).toULongLong(&ok, 16);
    else if (decimal.match(text).hasMatch())
        value = text.toULongLong(&ok, 10);
    // Conversion fails beyond 64 bits; the comparison catches the rest, such as 0x100000000.
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<QByteArray> encodeValue(const PropertyRow& row, const QString& text)
{
    switch (row.valueType) {
    case NODIX_VT_STRING:
        return toDeviceText(text);
    case NODIX_VT_IPV4:
        return parseIPv4(text);
    case NODIX_VT_UINT32: {
        const auto number = parseNumber(text);
        if (!number)
            return std::nullopt;
        QByteArray bytes(4, '\0');
        // Most significant byte first: 42 becomes 00 00 00 2A.
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(*number >> (24 - 8 * i));
        return bytes;
    }
    case NODIX_VT_MAC: {
        const auto mac = parseMac(text);
        if (!mac)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(mac->data()), 6);
    }
    // A configured value of any other type cannot be encoded, so its row is refused.
    default:
        return std::nullopt;
    }
}

// An option whose data fits its one-byte length.
std::optional<ConfigOption> makeOption(int id, int subid, int valueType, const QByteArray& data)
{
    // The length field is one byte; 256 would be stored as 0.
    if (data.size() > 255)
        return std::nullopt;
    return ConfigOption{{static_cast<uint8_t>(id), static_cast<uint8_t>(subid), static_cast<uint8_t>(data.size()),
                         static_cast<uint8_t>(valueType)},
                        data};
}

// An extended property becomes two options with the same subid, the description before the value.
// When the value fails, the description is already in the list, which is harmless only because the
// caller then drops the list.
bool appendRow(std::vector<ConfigOption>& options, const PropertyRow& row, bool extended)
{
    if (extended) {
        const auto description = makeOption(NODIX_OPT_DEVICEXDESC, row.subid, NODIX_VT_STRING, toDeviceText(row.name));
        if (!description)
            return false;
        options.push_back(*description);
    }
    const auto data = encodeValue(row, row.configured);
    // An extended row is sent under the common extended id; its own id is used only for plain
    // rows.
    const auto option =
        data ? makeOption(extended ? NODIX_OPT_DEVICEX : row.id, row.subid, row.valueType, *data) : std::nullopt;
    if (!option)
        return false;
    options.push_back(*option);
    return true;
}

}  // namespace

std::optional<uint32_t> parseNumber(const QString& text)
{
    if (const auto plain = parsePlainNumber(text))
        return plain;
    // The form a current value is shown in, as a double-click copies it.
    static const QRegularExpression shown(QStringLiteral("^([0-9]+) \\((0x[0-9A-Fa-f]{8})\\)$"));
    const auto match = shown.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto decimal = parsePlainNumber(match.captured(1));
    const auto hexadecimal = parsePlainNumber(match.captured(2));
    // Both halves must agree: "42 (0x0000002a)" gives 42, "42 (0x0000002b)" gives nothing. A
    // decimal half that is too large has no value and so differs from the hexadecimal one.
    return decimal == hexadecimal ? decimal : std::nullopt;
}

std::optional<QByteArray> parseIPv4(const QString& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(&address), 4);
}

std::optional<MacAddress> parseMac(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return std::nullopt;
    // Refuses what toUInt() alone would take in base 16, such as a 0x prefix. Leading zeros pass,
    // so 0002 is 2, while 100 is 256 and too large.
    static const QRegularExpression hexadecimal(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    MacAddress mac;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        if (!hexadecimal.match(parts[i]).hasMatch() || !ok || value > 255)
            return std::nullopt;
        mac[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    return mac;
}

std::variant<std::vector<ConfigOption>, RefusedValue> buildApplyOptions(const PropertyTable& table, bool reset)
{
    std::vector<ConfigOption> options;
    // Returns a value only for a refusal. Rows without a configured value or a name are skipped
    // before appendRow() is reached, so they add nothing and are not refused.
    const auto take = [&](const PropertyRow& row, bool extended) -> std::optional<RefusedValue> {
        if (row.configured.isEmpty() || row.name.isEmpty() || appendRow(options, row, extended))
            return std::nullopt;
        return RefusedValue{row.name, row.configured};
    };
    for (const PropertyRow& row : table) {
        if (!row.extendedGroup) {
            if (auto refused = take(row, false))
                return *refused;
            continue;
        }
        // The group row itself is never sent, only its children.
        for (const PropertyRow& child : row.children) {
            if (auto refused = take(child, true))
                return *refused;
        }
    }
    // Carries no data. It is added even when no row is configured, so a reset can be sent alone.
    if (reset)
        options.push_back({{NODIX_OPT_RESET, 0, 0, 0}, {}});
    return options;
}
