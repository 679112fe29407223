/*
 * Stores the plot's view options as attributes of one XML element and reads them back.
 * viewSettingsPath() gives the path for both directions, readViewSettings() parses and limits the
 * values, and writeViewSettings() replaces the file. Reader and writer are tied only by the
 * attribute names, so a name changed on one side must change on the other.
 */
#include "window/view_settings.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QTextStream>

#include <algorithm>

QString viewSettingsPath(const QString& dataFolder)
{
    const QString name = QStringLiteral("grafonsettings.xml");
    return dataFolder.isEmpty() ? name : dataFolder + QLatin1Char('/') + name;
}

// Both failure returns come before the first assignment, so o is left as it was unless the file
// parses.
ViewSettingsRead readViewSettings(const QString& path, PlotViewOptions& o)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ViewSettingsRead::CannotRead;
    QDomDocument document;
    if (!document.setContent(&file))
        return ViewSettingsRead::CannotParse;
    const QDomElement e = document.documentElement();
    const auto color = [&](const char* key) { return QColor(e.attribute(QLatin1String(key))); };
    const auto number = [&](const char* key) { return e.attribute(QLatin1String(key)).toLongLong(); };
    o.background = color("BackgroundColor");
    o.grid = color("GridColor");
    o.marker1 = color("Marker1Color");
    o.marker2 = color("Marker2Color");
    // Parsed as 64-bit and limited before the cast to int: 5000000 becomes 100000, and a missing
    // or unreadable value counts as 0 and becomes 100.
    o.bufferSize = int(std::clamp<qlonglong>(number("PlotSize"), 100, 100000));
    o.refreshTime = int(std::clamp<qlonglong>(number("RefreshTime"), 50, 5000));
    o.lineWidth = int(std::clamp<qlonglong>(number("LineWidth"), 1, 4));
    o.continuous = number("ContinousScoll") != 0;
    o.antialiasing = number("Antialiasing") != 0;
    // Without the attribute the caller's value stays, whereas the switches above would read as
    // off.
    if (e.hasAttribute(QStringLiteral("Legend")))
        o.legend = number("Legend") != 0;
    return ViewSettingsRead::Read;
}

bool writeViewSettings(const QString& path, const PlotViewOptions& o)
{
    QDomDocument document;
    QDomElement e = document.createElement(QStringLiteral("Grafon"));
    document.appendChild(e);
    e.setAttribute(QStringLiteral("datetime"), QDateTime::currentDateTime().toString(Qt::TextDate));
    e.setAttribute(QStringLiteral("BackgroundColor"), o.background.name());
    e.setAttribute(QStringLiteral("GridColor"), o.grid.name());
    e.setAttribute(QStringLiteral("Marker1Color"), o.marker1.name());
    e.setAttribute(QStringLiteral("Marker2Color"), o.marker2.name());
    e.setAttribute(QStringLiteral("PlotSize"), o.bufferSize);
    e.setAttribute(QStringLiteral("RefreshTime"), o.refreshTime);
    e.setAttribute(QStringLiteral("LineWidth"), o.lineWidth);
    e.setAttribute(QStringLiteral("ContinousScoll"), o.continuous ? 1 : 0);
    e.setAttribute(QStringLiteral("Antialiasing"), o.antialiasing ? 1 : 0);
    e.setAttribute(QStringLiteral("Legend"), o.legend ? 1 : 0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream << document.toString(1);
    // The stream buffers its text, so it must be flushed before file.error() can report a failed
    // write.
    stream.flush();
    return file.error() == QFileDevice::NoError;
}
