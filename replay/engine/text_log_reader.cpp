// Frames of a tagged text log: the header lines up to the column titles,
// then one tab-separated line per frame.
#include <cmath>

#include <QFile>
#include <QTextCodec>
#include <QTime>

#include "import_progress.h"
#include "log_readers.h"

namespace replay {

namespace {

// Zero-based positions in a split line. Data bytes start at kFirstData, one per column.
enum Column { kTimeOfDay = 2, kMilliseconds = 3, kIdDecimal = 6, kAttributes = 8, kLength = 9, kFirstData = 10 };

// A frame line and its stored frame; the day counter carries midnights.
class TextFrameParser {
public:
    // False when the line is not a frame line.
    bool parse(const QList<QByteArray>& columns, ImportResult& result)
    {
        // Ten columns reach up to kLength, so the fixed columns read below exist. Data columns may
        // still be missing.
        if (columns.size() < 10 || columns[0].startsWith('['))
            return false;
        // A line rejected here has touched neither the result nor the day counter.
        bool isNumber = false;
        const double milliseconds = columns[kMilliseconds].trimmed().toDouble(&isNumber);
        if (!isNumber)
            return false;

        const QByteArray& attributes = columns[kAttributes];
        const auto lengthValue = static_cast<std::uint8_t>(columns[kLength].trimmed().toUInt());
        ReplayFrame frame;
        frame.id = columns[kIdDecimal].trimmed().toUInt();
        // Events are counted in the statistics but not appended to the log, and they leave before
        // timeOf, so they do not move the day counter.
        if (attributes.contains('E')) {
            frame.id |= kIdFlagEvent;
            frame.len = lengthValue & kLenDlcMask;
            countFrame(result.statistics, frame);
            return true;
        }
        if (attributes.contains('L'))
            frame.id |= kIdFlag29Bit;
        // 'R' is tested before 'F' and wins if both are present. The bit kLenRemoteOrNoBrs has two
        // uses: 'R' sets it without kLenFd, 'B' sets it together with kLenFd.
        if (attributes.contains('R')) {
            frame.len = (lengthValue & kLenDlcMask) | kLenRemoteOrNoBrs;
        } else if (attributes.contains('F')) {
            // For FD the column holds a byte count, which has to be turned into a DLC: 12 bytes
            // become DLC 9.
            frame.dataLength = std::min<std::uint8_t>(lengthValue, 64);
            frame.len = lengthToDlc(frame.dataLength) | kLenFd | (attributes.contains('B') ? kLenRemoteOrNoBrs : 0);
            if (attributes.contains('P'))
                frame.id |= kIdFlagEsi;
        } else {
            // For classic frames the column is taken as the DLC itself. A value of 10 stays in
            // len, while dataLength stops at 8.
            frame.len = lengthValue & kLenDlcMask;
            frame.dataLength = std::min<std::uint8_t>(lengthValue, 8);
        }
        // Zeroed first, so a data column that is missing counts as 0; one that is not a hex number
        // gives 0 as well.
        std::uint8_t data[64] = {};
        for (int i = 0; i < frame.dataLength; ++i)
            if (kFirstData + i < columns.size())
                data[i] = static_cast<std::uint8_t>(columns[kFirstData + i].trimmed().toUInt(nullptr, 16));
        frame.timeUs = timeOf(columns[kTimeOfDay], milliseconds);
        countFrame(result.statistics, frame);
        result.log.append(frame, data);
        return true;
    }

private:
    // Adds the milliseconds column to the whole seconds of the time of day. 23:59:59 with 999.5
    // gives 86399999500; a following 00:00:00 with 0.25 gives 86400000250, because the day counter
    // has gone up by 24 hours. It changes that counter, so call it once per stored frame and in
    // file order.
    std::int64_t timeOf(const QByteArray& timeOfDay, double milliseconds)
    {
        const QTime time = QTime::fromString(QString::fromLatin1(timeOfDay), Qt::ISODate);
        const int hour = time.isValid() ? time.hour() : 0;
        // Only a falling hour is seen as midnight, so the lines have to be in time order.
        if (hour < lastHour_)
            dayHours_ += 24;
        lastHour_ = hour;
        const std::int64_t seconds =
            std::int64_t{dayHours_ + hour} * 3600 + (time.isValid() ? time.minute() * 60 + time.second() : 0);
        // The small guard keeps "123.456" from reading as 123455.999... µs.
        return seconds * 1000000 + static_cast<std::int64_t>(std::floor(milliseconds * 1000 + 1e-6));
    }

    int dayHours_ = 0;
    int lastHour_ = 0;
};

bool isUnsignedNumber(const QByteArray& text)
{
    bool ok = false;
    text.trimmed().toULongLong(&ok, 10);
    return ok;
}

}  // namespace

// The return value says only whether the file could be opened. A cancelled import also returns
// true and is told apart by result.aborted, with the frames read so far still in the log.
bool readTextLog(const QString& path, ImportProgress& progress, ImportResult& result)
{
    QFile file(path);
    QByteArray header;
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened) {
        TextFrameParser parser;
        bool inHeader = true;
        bool dataSeen = false;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            // The position is taken after the read, so it includes the current line.
            if (!progress.at(static_cast<std::uint64_t>(file.pos()))) {
                result.aborted = true;
                break;
            }
            // Handles both LF and CRLF endings, so no stray '\r' gets into the header text.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            const QList<QByteArray> columns = line.split('\t');
            // The first line that starts with a number switches to data for good. Later lines
            // without a number still go to the parser, which turns down what it cannot read.
            if (!dataSeen && isUnsignedNumber(columns[0]))
                dataSeen = true;
            if (!dataSeen) {
                // The title line ends the header and is not kept; lines between it and the first
                // numbered line are dropped.
                if (inHeader && columns[0].contains("Num"))
                    inHeader = false;
                else if (inHeader)
                    header += line + '\n';
                continue;
            }
            parser.parse(columns, result);
        }
    }
    if (!result.aborted)
        progress.finish();
    static QTextCodec* const windows1252 = QTextCodec::codecForName("Windows-1252");
    // The header is collected as raw bytes and decoded in one go.
    result.log.headerText = windows1252->toUnicode(header);
    return opened;
}

}  // namespace replay
