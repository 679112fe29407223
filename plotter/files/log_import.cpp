/*
 * Turns a monitor log into one offline curve per configuration row, in two passes. importLog first
 * makes an empty frame list for each identifier the rows use; the binary or text reader then fills
 * these lists through FrameSink, which drops frames of other identifiers. After that convertRow
 * decodes each row from the list of its identifier, so rows with the same identifier share one
 * list. Frame times are stored relative to the log's first frame, and an abort in either pass ends
 * the import early.
 */
#include "files/log_import.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "config/curve_config.h"
#include "core/frame_records.h"
#include "curves/curve_channel.h"
#include "curves/imported_frame.h"
#include "curves/mux_filter.h"
#include "curves/value_decoder.h"
#include "files/row_curve.h"
#include "processing/log_reader.h"
#include "processing/saved_frame_line.h"

namespace {

using FrameList = std::vector<ImportedFrame>;
using FrameLists = std::map<std::uint32_t, std::shared_ptr<FrameList>>;

// What reading a log gives.
struct ReadResult {
    // Counts each stored frame once, however many rows share its identifier.
    int count = 0;
    bool aborted = false;
    // Set by the frame that fixes the time origin.
    bool started = false;
    // Time of day of the first frame, in seconds since local midnight.
    double runStart = 0.0;
    // Seconds from the origin to the last usable frame, also when no row wants its identifier.
    double latest = 0.0;
    std::vector<FileMessage> messages;
};

// Thins out progress calls to about one per divisor units. next_ counts the calls made, not the
// amount: with divisor 10, a jump from 0 to 35 reports 3, and the following calls report 3 again
// until next_ has caught up.
class ProgressSteps {
public:
    ProgressSteps(ImportProgress* progress, qint64 divisor) : progress_(progress), divisor_(divisor) { }
    // false when the user aborted.
    bool at(qint64 amount)
    {
        const qint64 p = amount / divisor_;
        // Without a progress object nothing can abort.
        if (!progress_ || p < next_)
            return true;
        ++next_;
        return progress_->update(int(p));
    }

private:
    ImportProgress* progress_;
    qint64 divisor_;
    qint64 next_ = 0;
};

// Seconds since the local midnight of the day of an epoch time.
double secondsSinceLocalMidnight(double epoch)
{
    // Only the lookup of the day uses whole seconds; the fraction survives because the original
    // epoch is used in the subtraction. On a day when the clocks change, the result is elapsed
    // seconds, not the clock reading.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(std::floor(epoch)));
    const QDateTime midnight(when.date(), QTime(0, 0));
    return epoch - double(midnight.toSecsSinceEpoch());
}

// Microseconds come on top of the milliseconds, and only with the hardware flag: 10 s, 250 ms and
// 40 us give 10.25004 with it and 10.25 without.
double frameSeconds(const FrameTimeRecord& time)
{
    double t = double(time.seconds) + time.milliseconds / 1000.0;
    if (time.flags & kTimeHardware)
        t += time.microseconds / 1000000.0;
    return t;
}

class FrameSink {
public:
    FrameSink(FrameLists& lists, ReadResult& result) : lists_(lists), result_(result) { }

    void store(std::uint32_t id, const std::uint8_t* data, unsigned length, double time)
    {
        // The whole identifier word is compared, flag bits included, so it must equal the row's
        // idValue exactly.
        const auto it = lists_.find(id);
        if (it == lists_.end())
            return;
        // Frames are appended in file order; convertRow depends on this when it reverses them.
        it->second->emplace_back(data, length, time);
        ++result_.count;
    }

private:
    FrameLists& lists_;
    ReadResult& result_;
};

// A view of one decoded frame. data points into the classic or fd record that the caller passed to
// frameOfRecord, so it holds only until that record is decoded again or goes away.
struct RecordFrame {
    FrameTimeRecord time{};
    std::uint32_t id = 0;
    unsigned length = 0;
    const std::uint8_t* data = nullptr;
};

// The frame of a frame record; false for other records and for a CAN FD
// record whose length claims more bytes than the record holds.
bool frameOfRecord(const processing::LogRecordView& record, processing::LogFrameRecord& classic,
                   processing::LogFdFrameRecord& fd, RecordFrame& frame)
{
    if (record.type == 0) {
        classic = processing::decodeLogFrameRecord(std::span<const std::uint8_t, processing::kLogFrameRecordSize>(
            record.bytes, processing::kLogFrameRecordSize));
        frame = {classic.time, classic.id, processing::logFrameDataLength(classic.len), classic.data.data()};
        return true;
    }
    if (record.type != 16)
        return false;
    fd = processing::decodeLogFdFrameRecord(std::span<const std::uint8_t>(record.bytes, record.size));
    const unsigned length = fd.time.flags & kTimeLengthMask;
    if (processing::logFdFrameRecordSize(fd.time.flags) > record.size)
        return false;
    frame = {fd.time, fd.id, length, fd.data.data()};
    return true;
}

ReadResult readBinaryLog(const QString& path, FrameLists& lists, ImportProgress* progress, qint64 divisor)
{
    ReadResult result;
    FrameSink sink(lists, result);
    ProgressSteps steps(progress, divisor);
    processing::LogRecordReader reader({}, processing::LogWalkRules::Framing);
    // The reader takes a narrow string, so the path is converted to the local 8-bit encoding.
    if (!reader.Open(path.toLocal8Bit().toStdString())) {
        result.messages.push_back({QStringLiteral("Critical Error"), QStringLiteral("File is corrupted")});
        return result;
    }
    double t0 = 0.0;
    processing::LogFrameRecord classic;
    processing::LogFdFrameRecord fd;
    for (;;) {
        const processing::LogReadResult r = reader.Next();
        if (r == processing::LogReadResult::End)
            break;
        const processing::LogRecordView& record = reader.Record();
        // Damage stops the reading but does not discard the frames stored so far; importLog still
        // converts them and shows this message along with the result.
        if (r != processing::LogReadResult::Record || !record.bytes) {
            result.messages.push_back({QStringLiteral("Critical Error"), QStringLiteral("File is corrupted")});
            break;
        }
        RecordFrame frame;
        if (!frameOfRecord(record, classic, fd, frame))
            continue;
        // Event records and frames without data neither set the time origin nor move the latest
        // time.
        if (!(frame.id & kIdFlagEvent) && frame.length >= 1 && frame.length <= 64) {
            const double t = frameSeconds(frame.time);
            if (!result.started) {
                result.started = true;
                result.runStart = secondsSinceLocalMidnight(t);
                t0 = t;
            }
            result.latest = t - t0;
            sink.store(frame.id, frame.data, frame.length, t - t0);
        }
        // Progress follows the end of the record within the file, which matches the range
        // importLog derived from the file size.
        if (!steps.at(qint64(record.offset) + qint64(record.size))) {
            result.aborted = true;
            break;
        }
    }
    return result;
}

// Text logs: dated lines carry their own day; lines with only a time of day
// go past midnight when their time falls below the previous frame's.
class TextLogClock {
public:
    double epochOf(const std::string& line, const FrameTimeRecord& time)
    {
        double t = frameSeconds(time);
        if (!hasDate(line)) {
            t += dayOffset_;
            // If the previous frame was at 86399.5 and this line reads 0.2, the frame gets
            // 86400.2. The raised offset stays, so later lines without a date are already on the
            // new day.
            if (havePrevious_ && t < previous_) {
                dayOffset_ += 86400.0;
                t += 86400.0;
            }
        }
        return t;
    }
    // Kept apart from epochOf so that only usable frames become the reference for the midnight
    // test; the caller skips it for event lines and lines without data.
    void accept(double t)
    {
        previous_ = t;
        havePrevious_ = true;
    }

private:
    // The third column of a dated line holds "YYYY-MM-DD  hh:mm:ss".
    static bool hasDate(const std::string& line)
    {
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            return false;
        const std::size_t third = line.find('\t', second + 1);
        // When the third column is the last one, third is npos and the count becomes very large;
        // substr then simply takes the rest of the line.
        return line.substr(second + 1, third - second - 1).find('-') != std::string::npos;
    }

    double dayOffset_ = 0.0;
    double previous_ = 0.0;
    bool havePrevious_ = false;
};

ReadResult readTextLog(QFile& file, FrameLists& lists, ImportProgress* progress, qint64 divisor)
{
    ReadResult result;
    FrameSink sink(lists, result);
    ProgressSteps steps(progress, divisor);
    const processing::BaseDate baseDate{2000, 1, 1};
    TextLogClock clock;
    // isLog and state are passed to the parser by address for each line, so they have to outlive
    // the loop body.
    bool isLog = false;
    int state = 0;
    double origin = 0.0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        // Removes LF and CR in either order, so a line with only a line ending counts as empty.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // The first empty line ends the import; whatever follows it is not read.
        if (bytes.isEmpty())
            break;
        const std::string line = bytes.toStdString();
        CapturedFrame frame;
        FrameTimeRecord time;
        // Lines that do not parse, such as headings, are passed over without a message.
        if (processing::ParseSavedFrameLine(line, &isLog, &state, &frame, &time, nullptr, nullptr, &baseDate, 0)) {
            const double t = clock.epochOf(line, time);
            if (!result.started) {
                result.started = true;
                result.runStart = secondsSinceLocalMidnight(t);
                origin = t;
            }
            const unsigned length = FrameDataLength(time);
            if (!(frame.id & kIdFlagEvent) && length >= 1 && length <= 64) {
                clock.accept(t);
                result.latest = t - origin;
                sink.store(frame.id, frame.data, length, t - origin);
            }
        }
        if (!steps.at(file.pos())) {
            result.aborted = true;
            break;
        }
    }
    return result;
}

// The values of one row, newest first; null when no frame gives one.
std::shared_ptr<CurveChannel> convertRow(const CurveConfig& config, int row, const FrameList& frames,
                                         ImportProgress* progress, bool& aborted)
{
    const qint64 n = qint64(frames.size());
    // With 2500 frames the divisor is 10: the range becomes 250 and every tenth value taken is
    // reported.
    const qint64 divisor = progressDivisor(n);
    if (progress)
        progress->begin(QStringLiteral("Convert data from Config(%1) ...").arg(row), int(n / divisor));
    // The Pos text counts from one, the decoder from zero.
    const int pos = int(cellInteger(config.posText(row)));
    const ValueDecoder decoder(std::uint32_t(config.dataTypeIndex(row)), pos - 1, config.byteOrderIndex(row),
                               config.maskValue(row), cellDouble(config.scaleText(row)),
                               cellDouble(config.offsetText(row)));
    MuxFilter mux;
    // A marker in the unit text restricts the row to frames that pass the filter; without one
    // every frame that decodes is taken.
    const bool muxed = parseMuxMarker(config.unitText(row), &mux);
    std::vector<double> times(static_cast<std::size_t>(n));
    std::vector<double> values(static_cast<std::size_t>(n));
    qint64 taken = 0;
    for (const ImportedFrame& frame : frames) {
        double value = 0, raw = 0;
        if (!decoder.decodeImported(frame, value, raw) || (muxed && !mux.passes(frame.firstWord(), frame.length)))
            continue;
        if (taken % divisor == 0 && progress && !progress->update(int(taken / divisor))) {
            aborted = true;
            return nullptr;
        }
        // Filling from the back turns file order into newest first. With n = 5 and three values
        // taken, slots 4, 3 and 2 are filled and the newest value sits in slot 2, which is n -
        // taken.
        const std::size_t slot = std::size_t(n - 1 - taken);
        times[slot] = frame.time;
        values[slot] = value;
        ++taken;
    }
    if (taken == 0)
        return nullptr;
    auto channel = createRowCurve(config, row, int(taken) + 2, false);
    setCurveMuxFilter(*channel, config.unitText(row));
    // The front slots of skipped frames are left out by starting at n - taken.
    channel->setPoints(times.data() + (n - taken), values.data() + (n - taken), int(taken));
    // Rejected frames were not counted as progress, so the bar is moved to its end here.
    if (progress)
        progress->update(int(n / divisor));
    return channel;
}

}  // namespace

qint64 progressDivisor(qint64 amount)
{
    // Starting at 1 keeps the result usable as a divisor even for an empty file. The division is
    // whole-numbered, so 10009 still gets 10.
    qint64 divisor = 1;
    while (amount / divisor > 1000)
        divisor *= 10;
    return divisor;
}

LogImport importLog(const CurveConfig& config, const QString& path, ImportProgress* progress)
{
    LogImport import;
    // The comparison is case-sensitive and asks for no dot before the ending.
    const bool binary = path.endsWith(QLatin1String("qrmlog"));
    if (!binary && !path.endsWith(QLatin1String("txt"))) {
        import.outcome = LogImport::Outcome::UnknownType;
        import.messages.push_back({QStringLiteral("Critical Error"), QStringLiteral("Unknown file type %1").arg(path)});
        return import;
    }
    QFile file(path);
    // Binary logs are opened here too, for the read check and the file size, although their reader
    // later opens the path itself.
    if (!file.open(QIODevice::ReadOnly)) {
        import.outcome = LogImport::Outcome::CannotRead;
        import.messages.push_back({QStringLiteral("Critical Error"), QStringLiteral("Cannot read file %1").arg(path)});
        return import;
    }
    const qint64 divisor = progressDivisor(file.size());
    if (progress)
        progress->begin(QStringLiteral("Read file ..."), int(file.size() / divisor) + 1);
    FrameLists lists;
    // Every identifier must be entered before reading starts, since FrameSink stores nothing for
    // unknown ones. try_emplace keeps the existing list when a second row has the same identifier.
    for (int row = 0; row < config.rowCount(); ++row)
        lists.try_emplace(config.idValue(row), std::make_shared<FrameList>());
    ReadResult read;
    if (binary) {
        file.close();
        read = readBinaryLog(path, lists, progress, divisor);
    } else {
        read = readTextLog(file, lists, progress, divisor);
    }
    import.messages = read.messages;
    import.frames = read.count;
    // An abort while reading leaves curves empty, because no row has been converted yet.
    if (read.aborted) {
        import.outcome = LogImport::Outcome::Aborted;
        return import;
    }
    // The outcome keeps its default, NoData.
    if (read.count == 0) {
        import.messages.push_back(
            {QStringLiteral("Critical Error"), QStringLiteral("Cannot find CAN-data that fits any curve")});
        return import;
    }
    import.curves.resize(std::size_t(config.rowCount()));
    for (int row = 0; row < config.rowCount(); ++row) {
        // The lookup finds the list entered above, so the subscript does not create a null entry.
        const FrameList& frames = *lists[config.idValue(row)];
        bool aborted = false;
        if (!frames.empty())
            import.curves[std::size_t(row)] = convertRow(config, row, frames, progress, aborted);
        // Rows converted so far stay in curves, while times keeps its defaults because it is set
        // only after the last row.
        if (aborted) {
            import.outcome = LogImport::Outcome::Aborted;
            return import;
        }
        // A row is missing when its identifier never occurred and also when none of its frames
        // gave a value.
        if (!import.curves[std::size_t(row)])
            import.missing.append(config.nameText(row));
    }
    if (!import.missing.isEmpty())
        import.messages.push_back({QStringLiteral("Data missing"),
                                   QStringLiteral("The import contains no data for the following curves:") +
                                       QStringLiteral("\n\n\t") + import.missing.join(QStringLiteral("\n\t"))});
    import.outcome = LogImport::Outcome::Imported;
    import.times = {read.runStart, read.latest};
    return import;
}
