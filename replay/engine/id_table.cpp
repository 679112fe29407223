/*
 * Keeps one row per id with its frame counts and a flag saying whether it is to be played. The
 * rows come from import statistics, and event rows are shown but stay disabled. The hexadecimal id
 * text is both what the table displays and the key by which disabled ids are written to a list and
 * found again, so the two uses must agree.
 */
#include "replay/id_table.h"

#include <QSet>

namespace replay {

namespace {

// A zero count leaves the cell blank; other counts are right-aligned to nine characters.
QString countText(std::uint32_t count)
{
    return count == 0 ? QString() : QStringLiteral("%1").arg(count, 9);
}

}  // namespace

QStringList IdTable::columnTitles()
{
    // The order has to match the column numbers: seven leading titles, nine for lengths 0 to 8,
    // seven for the longer ones, and the last at position 23.
    QStringList titles{QString(),
                       QStringLiteral("Id [Hex]"),
                       QStringLiteral("Id [Dec]"),
                       QStringLiteral("En"),
                       QStringLiteral("Cnt"),
                       QStringLiteral("CAN FD"),
                       QStringLiteral("RTR")};
    for (int i = 0; i <= 8; ++i)
        titles.append(QStringLiteral("Len %1").arg(i));
    for (int length : {12, 16, 20, 24, 32, 48, 64})
        titles.append(QStringLiteral("Len %1").arg(length));
    titles.append(QStringLiteral("FD-Brs"));
    return titles;
}

bool IdTable::isFdColumn(int column)
{
    // Nine past the first length column is "Len 12", the first length a classic frame cannot have.
    return column == kColumnFd || column == kColumnFdNoBrs || (column >= kColumnFirstLength + 9 && column < 23);
}

void IdTable::reset(const IdStatisticsMap& statistics)
{
    rows_.clear();
    rows_.reserve(statistics.size());
    for (const auto& [id, counts] : statistics)
        rows_.push_back({counts, (id & kIdFlagEvent) == 0});
    // The remembered pattern is by row position and means nothing for new rows.
    remembered_.clear();
}

void IdTable::setRowEnabled(int row, bool enabled)
{
    // Asking to enable an event row leaves it disabled. The row number is not checked, so it must
    // be valid.
    rows_[row].enabled = enabled && !isEventRow(row);
}

QString IdTable::cellText(int row, int column) const
{
    const IdStatistics& c = rows_[row].counts;
    const std::uint32_t id = c.id & kIdMask;
    switch (column) {
    case kColumnIdHex:
        if (isEventRow(row))
            return QStringLiteral("EVENT");
        // Id 0x1A shows as "0x01A" in a standard row and "0x0000001A" in an extended one, which
        // keeps the two apart. Changing this format would stop existing lists of disabled ids from
        // matching.
        return QString::asprintf(isExtendedRow(row) ? "0x%08lX" : "0x%03lX", static_cast<unsigned long>(id));
    case kColumnIdDec:
        if (isEventRow(row))
            return QString::asprintf("%9lu", static_cast<unsigned long>(c.id & ~kIdFlagEvent));
        return QString::asprintf(isExtendedRow(row) ? "%lu" : "%9lu", static_cast<unsigned long>(id));
    case kColumnCount:
        return QString::asprintf("%9u", c.total);
    case kColumnFd:
        return countText(c.fd);
    case kColumnRemote:
        return countText(c.remote);
    case kColumnFdNoBrs:
        return countText(c.fdNoBrs);
    default:
        if (column >= kColumnFirstLength && column < kColumnFdNoBrs)
            return countText(c.byLength[column - kColumnFirstLength]);
        return {};
    }
}

bool IdTable::anyEnabled() const
{
    for (const Row& r : rows_)
        if (r.enabled)
            return true;
    return false;
}

bool IdTable::enabledFd() const
{
    for (const Row& r : rows_)
        if (r.enabled && r.counts.fd != 0)
            return true;
    return false;
}

std::uint64_t IdTable::framesTotal() const
{
    std::uint64_t total = 0;
    for (const Row& r : rows_)
        if (r.enabled)
            total += r.counts.total;
    return total;
}

// Repeated clicks cycle through the states. Starting from on, off, the first click remembers that
// pattern and enables both rows, the second disables both, and the third brings back on, off. With
// no remembered pattern of the right size, the third enables everything.
void IdTable::toggleAllByHeader()
{
    int selectable = 0;
    int enabled = 0;
    for (int row = 0; row < rowCount(); ++row) {
        selectable += isEventRow(row) ? 0 : 1;
        enabled += rows_[row].enabled ? 1 : 0;
    }
    if (enabled == selectable) {
        for (Row& r : rows_)
            r.enabled = false;
        return;
    }
    if (enabled > 0) {
        remembered_.clear();
        for (const Row& r : rows_)
            remembered_.push_back(r.enabled);
    }
    const bool restore = enabled == 0 && remembered_.size() == rows_.size();
    // Going through setRowEnabled() keeps event rows off even when everything is switched on.
    for (int row = 0; row < rowCount(); ++row)
        setRowEnabled(row, restore ? bool(remembered_[row]) : true);
}

QString IdTable::disabledIdsText() const
{
    QString text;
    for (int row = 0; row < rowCount(); ++row)
        if (!isEventRow(row) && !rows_[row].enabled)
            text += cellText(row, kColumnIdHex) + QLatin1Char(';');
    return text;
}

// Only switches rows off: rows not in the list keep their state, and entries without a row are
// ignored. Matching is by exact text, including upper-case digits.
void IdTable::applyDisabledIds(const QString& list)
{
    const QStringList entries = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QSet<QString> disabled(entries.begin(), entries.end());
    for (int row = 0; row < rowCount(); ++row)
        if (!isEventRow(row) && disabled.contains(cellText(row, kColumnIdHex)))
            rows_[row].enabled = false;
}

}  // namespace replay
