/*
 * Turns error event records into text lines and keeps a bounded list of both. FormatErrorEvent
 * builds one line from the view options and leaves the time column to FormatEventTime, which needs
 * the timestamp of the preceding record for relative formats. ErrorEventList stores the raw
 * records beside the finished lines, so refresh can rebuild the lines when the view changes.
 * Records and lines have to be added and removed together; dropped_ keeps the event numbers
 * running after old records fall out.
 */
#include "faultor/error_events.h"

namespace faultor {
namespace {

// Blanks on the left; a longer text is cut to its first characters.
QString rightAligned(const QString& text, int width)
{
    return text.size() >= width ? text.left(width) : text.rightJustified(width, QLatin1Char(' '));
}

QString hex2(uint8_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString relativeMicroseconds(uint64_t difference, uint64_t frequency)
{
    // Tenths of a microsecond, in 128 bits: events days apart on a fast
    // clock overflow a 64-bit product.
    uint64_t v = uint64_t((unsigned __int128)difference * 10000000u / frequency);
    QString unit;
    // v counts tenths of a microsecond, so this limit is one second. Dividing leaves tenths of the
    // larger unit: 2.5 s is 25000000, becomes 25 and prints as "2.5".
    if (v > 10000000) {
        v /= 1000000;
        // The blank makes the unit two characters wide like "ms" and "us", which keeps the column
        // at seven.
        unit = QStringLiteral("s ");
        // From 1000 s on the decimal is left out so that the number fits into five places: " 1234s
        // ".
        if (v / 10 > 999)
            return rightAligned(QString::number(v / 10), 5) + unit;
    } else if (v > 10000) {
        v /= 1000;
        unit = QStringLiteral("ms");
    } else {
        unit = QStringLiteral("us");
    }
    return rightAligned(QString::number(v / 10) + QLatin1Char('.') + QString::number(v % 10), 5) + unit;
}

}  // namespace

QString FormatEventTime(uint64_t timestamp, uint64_t previous, const EventViewOptions& view, uint64_t frequency)
{
    if (!view.timestamp)
        return {};
    // A previous time of 0 stands for "no earlier event"; subtracting it would show the whole
    // timestamp as an interval.
    const uint64_t difference = previous == 0 ? 0 : timestamp - previous;
    switch (view.timeFormat) {
    case int(TimeFormat::AbsoluteTicks):
        return QStringLiteral("%1").arg(timestamp, 16, 16, QLatin1Char('0')).toUpper();
    case int(TimeFormat::RelativeTicks):
        return rightAligned(QString::number(difference, 16).toUpper(), 8);
    case int(TimeFormat::RelativeMicroseconds):
        // Without a known frequency no interval can be told.
        if (previous == 0 || frequency == 0)
            return QString(7, QLatin1Char(' '));
        return relativeMicroseconds(difference, frequency);
    default:
        return {};
    }
}

// The two record types lay out their bytes differently: data[1] is the bus status in one and the
// ECC in the other, data[3] the CO count or the TEC. A record with another id yields at most its
// number.
QString FormatErrorEvent(const CMSG_T& record, uint64_t previous, uint64_t number, const EventViewOptions& view,
                         uint64_t frequency)
{
    QString line;
    if (view.index)
        line += QLatin1Char('#') + QString::number(number) + QStringLiteral("  ");
    const uint8_t* data = record.data;
    if (record.id == VYLAN_EV_CAN_ERROR) {
        if (view.name)
            line += QStringLiteral("EV  ");
        line += FormatEventTime(record.timestamp, previous, view, frequency) + QStringLiteral("  ");
        if (view.busStatus) {
            switch (data[1]) {
            case 0x00:
                line += QStringLiteral("Bus Ok....  ");
                break;
            case 0x40:
                line += QStringLiteral("Err. Warn.  ");
                break;
            case 0x80:
                line += QStringLiteral("Err. Pass.  ");
                break;
            case 0xC0:
                line += QStringLiteral("Bus Off...  ");
                break;
            // A status code outside these four adds no text.
            default:
                break;
            }
        }
        if (view.overrun)
            line +=
                QStringLiteral("CO: ") + QString::number(data[3]) + QStringLiteral("  FO: ") + QString::number(data[5]);
    } else if (record.id == VYLAN_EV_CAN_ERROR_EXT) {
        // Padded to the same four characters as "EV  " so that the time columns line up.
        if (view.name)
            line += QStringLiteral("EVX ");
        line += FormatEventTime(record.timestamp, previous, view, frequency) + QStringLiteral("  ");
        if (view.registers)
            line += QStringLiteral("S: 0x") + hex2(data[0]) + QStringLiteral("  TXS: 0x") + hex2(data[4]) +
                    QStringLiteral("  ");
        if (view.ecc)
            line += QStringLiteral("ECC: 0x") + hex2(data[1]) + QStringLiteral("  ");
        if (view.errorCounter)
            line += QStringLiteral("REC: ") + QString::number(data[2]) + QStringLiteral("  TEC: ") +
                    QString::number(data[3]);
    }
    return line;
}

// Clearing dropped_ as well makes the numbering start again at 0.
void ErrorEventList::reset()
{
    records_.clear();
    dropped_ = 0;
    lines_ = QStringList{QStringLiteral("None, yet")};
}

void ErrorEventList::add(const CMSG_T& record, const EventViewOptions& view, uint64_t frequency)
{
    // Removes the "None, yet" placeholder, which is a line without a record and would shift lines
    // against records.
    if (records_.empty())
        lines_.clear();
    if (records_.size() == kCapacity) {
        records_.pop_front();
        lines_.removeFirst();
        ++dropped_;
    }
    // Has to be read before the new record is appended, or the event would be compared with
    // itself.
    const uint64_t previous = records_.empty() ? 0 : records_.back().timestamp;
    records_.push_back(record);
    // The number counts from 0 over dropped records too: with 10 held and 3 dropped, the newest is
    // 12.
    lines_.append(FormatErrorEvent(record, previous, records_.size() - 1 + dropped_, view, frequency));
}

void ErrorEventList::refresh(const EventViewOptions& view, uint64_t frequency)
{
    // Returning early keeps the placeholder line in an empty list.
    if (records_.empty())
        return;
    lines_.clear();
    // The oldest record still held is treated as having no predecessor, even if earlier ones were
    // dropped.
    uint64_t previous = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
        lines_.append(FormatErrorEvent(records_[i], previous, i + dropped_, view, frequency));
        previous = records_[i].timestamp;
    }
}

}  // namespace faultor
