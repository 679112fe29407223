/*
 * Converts between device bytes and QString, in Windows-1252 both ways, and forms the texts of the
 * device columns, with placeholders for values a device has not given.
 */
#include "device_texts.h"

#include <QTextCodec>

namespace {

QTextCodec* windows1252()
{
    return QTextCodec::codecForName("Windows-1252");
}

// Names of 64 characters or more are cut to 60 plus three dots, so a name of 63 still shows whole.
constexpr int kLongName = 64;
constexpr int kShownOfLongName = 60;

}  // namespace

QString fromDeviceText(const QByteArray& bytes)
{
    return windows1252()->toUnicode(bytes);
}

QByteArray toDeviceText(const QString& text)
{
    return windows1252()->fromUnicode(text);
}

QString deviceNameColumn(const std::optional<QString>& name)
{
    if (!name)
        return QStringLiteral("unknown");
    if (name->size() >= kLongName)
        return name->left(kShownOfLongName) + QStringLiteral("...");
    return *name;
}

QString deviceSummaryColumn(const std::optional<QString>& orderNumber, const std::optional<QString>& serial,
                            const MacAddress& mac)
{
    return orderNumber.value_or(QStringLiteral("unknown")) + QStringLiteral(" (ser#: ") +
           serial.value_or(QStringLiteral("???")) +
           QString::asprintf(" mac: %02X:%02X:%02X:%02X:%02X:%02X)", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}
