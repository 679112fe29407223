#pragma once

// The options an apply sends, built from the property editor's rows.

#include "property_table.h"

#include "nodix/nodix.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

struct ConfigOption {
    NodixOptDesc desc;
    QByteArray data;
};

// A value text that cannot be sent, with the row it stands in.
struct RefusedValue {
    QString property;
    QString text;
};

// Decimal, or hexadecimal after "0x"; also the form the editor shows,
// "42 (0x0000002a)".
std::optional<uint32_t> parseNumber(const QString& text);
// Dotted-decimal IPv4 address, in network order.
std::optional<QByteArray> parseIPv4(const QString& text);
// Six hexadecimal numbers of at most 255, separated by colons.
std::optional<MacAddress> parseMac(const QString& text);

// Every row with a configured value and a name, in order; an extended
// property sends its description first. With reset, the reset option
// closes the list.
std::variant<std::vector<ConfigOption>, RefusedValue> buildApplyOptions(const PropertyTable& table, bool reset);
