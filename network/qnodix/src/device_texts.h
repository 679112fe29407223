#pragma once

// Texts of the device list and the conversions of device texts, which
// travel as Windows-1252 bytes.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

using MacAddress = std::array<uint8_t, 6>;

QString fromDeviceText(const QByteArray& bytes);
QByteArray toDeviceText(const QString& text);

// Column "Name": the device name, "unknown" without one, the first 60
// characters and "..." for a name of 64 characters or more.
QString deviceNameColumn(const std::optional<QString>& name);
// Column "Summary": order number, serial number and MAC.
QString deviceSummaryColumn(const std::optional<QString>& orderNumber, const std::optional<QString>& serial,
                            const MacAddress& mac);
