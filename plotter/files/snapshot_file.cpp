/*
 * Saves the curve table with its recorded points as one binary snapshot and loads it back. A
 * snapshot is a header followed, for each table row, by a fixed-size record, a block of times and
 * a block of values. Saving turns each row into a record and pairs it with the curve of the same
 * index. Loading checks the header, clears the table and, except for the oldest format, passes
 * over the records twice: first for net texts and user bit rates, then to build rows and channels.
 * A load that fails after the table is cleared keeps the rows and curves read so far.
 */
#include "files/snapshot_file.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

#include <cmath>
#include <cstring>
#include <mutex>

#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "files/row_curve.h"
#include "files/snapshot_records.h"

namespace {

// Limit for the point count of a stored curve; at 16 bytes a point, the blocks of one curve hold
// at most 16,000,000 bytes.
constexpr std::uint32_t kMaxPlotSize = 1000000;
constexpr std::uint32_t kMaxCurves = 1000;
// Stands in the bit rate word when the rate needs the extended set; storedBitrate takes it, like
// 0xFFFFFFFF, as no rate at all.
constexpr std::uint32_t kNoWord = 0x7FFFFFFF;

// Windows-1252 uses one byte per character, so the byte width of a text field in the record also
// limits its characters.
QTextCodec* windows1252()
{
    return QTextCodec::codecForName("Windows-1252");
}

std::string toBytes(const QString& text)
{
    return windows1252()->fromUnicode(text).toStdString();
}

QString fromBytes(const std::string& bytes)
{
    return windows1252()->toUnicode(bytes.data(), int(bytes.size()));
}

// The count comes from the caller because the table row knows nothing of recorded points;
// everything else is taken from the row's cells.
SnapshotCurveRecord recordOfRow(const CurveConfig& config, int row, std::uint32_t count)
{
    SnapshotCurveRecord r;
    const BitrateSetting bitrate = config.bitrateSetting(row);
    const std::uint64_t mask = config.maskValue(row);
    r.colorName = toBytes(config.rowColorName(row));
    r.bitrateName = toBytes(bitrate.name());
    r.netText = toBytes(config.netComboText(row));
    r.name = toBytes(config.nameText(row));
    r.net = config.netNumber(row);
    r.bitrateWord = bitrate.needsExtendedSet() ? kNoWord : bitrate.vylanBaud();
    // Bit 29 marks an extended id. It lies just above the largest 29-bit id, 0x1FFFFFFF, so the
    // two do not collide: 0x123 with the mark is stored as 0x20000123, and fillRow takes them
    // apart again.
    r.canId = std::uint32_t(cellInteger(config.idText(row))) + (config.is29BitId(row) ? 0x20000000u : 0u);
    r.pos = config.posText(row).toInt();
    r.dataType = config.dataTypeIndex(row);
    // The 64-bit mask is stored as two words, since they lie apart in the record: 0x1000000FF
    // gives low 0xFF and high 1.
    r.maskLow = std::uint32_t(mask);
    r.maskHigh = std::uint32_t(mask >> 32);
    r.byteOrder = config.byteOrderIndex(row);
    r.scale = cellDouble(config.scaleText(row));
    r.offset = cellDouble(config.offsetText(row));
    r.unit = toBytes(config.unitText(row));
    r.style = config.styleIndex(row);
    r.enable = config.isCurveEnabled(row) ? 1 : 0;
    r.count = count;
    r.flags = kSnapshotRangesValid | kSnapshotNamesValid;
    // The two notation flags have opposite senses: one marks a hexadecimal id, the other a mask
    // without the 0x prefix. A record with neither flag therefore means a decimal id and a
    // prefixed mask.
    if (config.idText(row).startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r.flags |= kSnapshotIdHex;
    if (!config.maskText(row).startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r.flags |= kSnapshotMaskDecimal;
    r.valueMin = cellDouble(config.cellText(row, ColValueMin));
    r.valueMax = cellDouble(config.cellText(row, ColValueMax));
    r.rawMin = cellDouble(config.cellText(row, ColRawMin));
    r.rawMax = cellDouble(config.cellText(row, ColRawMax));
    r.axis = config.axisIndex(row);
    // These bytes are filled only for a rate the word cannot express. On loading, a nonzero mode
    // in them wins over the word.
    if (bitrate.needsExtendedSet())
        std::memcpy(r.bitrateRecord.data(), bitrate.extendedRecord(), r.bitrateRecord.size());
    return r;
}

// Writes record, times and values in the order that readCurve and readPoints expect; the first
// short write ends it with false.
bool writeCurve(QSaveFile& file, const CurveConfig& config, int row, CurveChannel* channel)
{
    const std::uint32_t count = channel ? std::uint32_t(channel->pointCount()) : 0;
    std::uint8_t record[kSnapshotCurveRecordSize];
    encodeSnapshotCurveRecord(recordOfRow(config, row, count), record);
    if (file.write(reinterpret_cast<const char*>(record), sizeof record) != qint64(sizeof record))
        return false;
    // Without a channel the stored count is 0, so no blocks may follow: the next record has to
    // start right here.
    if (!channel)
        return true;
    std::lock_guard guard(channel->lock());
    // Each point takes one 8-byte double per array: 1000 points give 8000 bytes of times, then
    // 8000 bytes of values.
    const qint64 bytes = qint64(count) * 8;
    return file.write(reinterpret_cast<const char*>(channel->times()), bytes) == bytes &&
           file.write(reinterpret_cast<const char*>(channel->values()), bytes) == bytes;
}

}  // namespace

// Writing goes through QSaveFile, which puts the data in a temporary file. An existing file at the
// path is replaced only by commit, so a failed save leaves it as it was. The message may be null.
bool saveSnapshotFile(const CurveConfig& config, const CurveList& curves, const RunTimes& times, const QString& path,
                      FileMessage* message)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        SnapshotHeader header;
        header.type = 0;
        header.runStart = times.runStart;
        header.latestRunTime = times.latestRunTime;
        // The first curve speaks for the plot size of the whole snapshot; with no curve to ask,
        // 5000 is stored.
        header.plotSize = !curves.empty() && curves[0] ? std::uint32_t(curves[0]->size()) : 5000;
        header.curveCount = std::uint32_t(config.rowCount());
        header.axes = config.customAxes();
        std::uint8_t bytes[kSnapshotHeaderSize];
        encodeSnapshotHeader(header, bytes);
        ok = file.write(reinterpret_cast<const char*>(bytes), sizeof bytes) == qint64(sizeof bytes);
        // The header has already promised rowCount records, so a row beyond the end of the curve
        // list still writes its record, with a null channel and thus no points.
        for (int row = 0; ok && row < config.rowCount(); ++row)
            ok = writeCurve(file, config, row,
                            std::size_t(row) < curves.size() ? curves[std::size_t(row)].get() : nullptr);
        ok = ok && file.commit();
    }
    if (!ok && message)
        *message = {QStringLiteral("Critical Error"), QStringLiteral("Cannot write file %1").arg(path)};
    return ok;
}

namespace {

// Holds the file by reference and shares its position with the callers, which also seek on it
// directly. A read counts as successful only when the full size arrived.
struct Reader {
    QFile& file;

    bool read(void* out, qint64 size) { return file.read(static_cast<char*>(out), size) == size; }
    bool atEnd() const { return file.pos() >= file.size(); }
    // Compares with what is left after the current position instead of adding to the position, so
    // a large size cannot overflow the sum.
    bool room(qint64 bytes) const { return bytes >= 0 && file.size() - file.pos() >= bytes; }
};

FileMessage errorBox(const char* text)
{
    return {QStringLiteral("Error"), QString::fromLatin1(text)};
}

FileMessage plotSizeError(std::uint32_t size)
{
    return {QStringLiteral("Error"),
            QStringLiteral("Data file invalid.[E00]\nPlot size (%1) is out of range [1..1000000]!\n").arg(size)};
}

// The user bit rates of the stored rows and the nets they name.
QList<BitrateSetting> scanRows(Reader& in, std::uint32_t curveCount, QStringList& netTexts)
{
    // A short or implausible record merely ends this scan. The second pass meets the same spot in
    // readCurve, which reports it with the proper message.
    QList<BitrateSetting> found;
    for (std::uint32_t i = 0; i < curveCount; ++i) {
        std::uint8_t bytes[kSnapshotCurveRecordSize];
        if (!in.read(bytes, sizeof bytes))
            break;
        const SnapshotCurveRecord r = decodeSnapshotCurveRecord(bytes);
        if (r.count > kMaxPlotSize || !in.room(qint64(r.count) * 16))
            break;
        // Steps over both point blocks to the next record: a count of 100 skips 1600 bytes, 8 for
        // the time and 8 for the value of each point.
        in.file.seek(in.file.pos() + qint64(r.count) * 16);
        if (!(r.flags & kSnapshotNamesValid))
            continue;
        // The net number is used as an index, and the caller supplies exactly 256 entries, so the
        // range test must stay in front. When several records name the same net, the last text
        // wins.
        if (!r.netText.empty() && r.net >= 0 && r.net <= 255)
            netTexts[r.net] = fromBytes(r.netText);
        BitrateSettingRecord record;
        std::memcpy(&record, r.bitrateRecord.data(), sizeof record);
        // Mode 0 means that no extended rate was stored, the same test that storedBitrate uses.
        if (r.bitrateName.empty() || record.mode == 0)
            continue;
        // Rates that a plain word can express are left out, and a rate shared by several curves is
        // collected once.
        const BitrateSetting s(fromBytes(r.bitrateName), record);
        if (s.isValid() && s.needsExtendedSet() && !found.contains(s))
            found.append(s);
    }
    return found;
}

// Picks the most specific rate the record holds: the extended bytes when their mode is nonzero,
// else the word, else a default setting. The result carries an empty name.
BitrateSetting storedBitrate(const SnapshotCurveRecord& r)
{
    BitrateSettingRecord record;
    std::memcpy(&record, r.bitrateRecord.data(), sizeof record);
    if (record.mode != 0)
        return BitrateSetting(QString(), record);
    if (r.bitrateWord != kNoWord && r.bitrateWord != 0xFFFFFFFF)
        return BitrateSetting::fromBaud(QString(), r.bitrateWord);
    return {};
}

// Derives scale and offset from the stored value and raw ranges, so that the six cells agree. Raw
// 0 to 200 with values -40 to 60 gives scale 100 / 200 = 0.5 and offset 60 - 200 * 0.5 = -40.
void fillScaling(CurveConfig& config, int row, const SnapshotCurveRecord& r)
{
    const double rawSpan = r.rawMax - r.rawMin;
    // This may divide by zero: in IEEE doubles that yields infinity or NaN rather than a trap, and
    // the condition below then discards the result.
    const double scale = (r.valueMax - r.valueMin) / rawSpan;
    const double offset = r.valueMax - r.rawMax * scale;
    // Equal raw limits map no range: the stored scale and offset stand then.
    if ((r.flags & kSnapshotRangesValid) && rawSpan != 0.0 && std::isfinite(scale) && std::isfinite(offset)) {
        config.setCellText(row, ColValueMin, cellNumberText(r.valueMin));
        config.setCellText(row, ColValueMax, cellNumberText(r.valueMax));
        config.setCellText(row, ColRawMin, cellNumberText(r.rawMin));
        config.setCellText(row, ColRawMax, cellNumberText(r.rawMax));
        config.setCellText(row, ColOffset, cellNumberText(offset));
        config.setCellText(row, ColScale, cellNumberText(scale));
        return;
    }
    // The stored pair is written with six decimals, 0.5 as 0.500000, and both cells are in place
    // before completeScaling runs.
    config.setCellText(row, ColOffset, QString::asprintf("%f", r.offset));
    config.setCellText(row, ColScale, QString::asprintf("%f", r.scale));
    config.completeScaling(row);
}

// The row must already exist in the table. Some cells depend on the record's flags, since older
// records lack the fields behind them.
void fillRow(CurveConfig& config, int row, const SnapshotCurveRecord& r, bool oldest)
{
    config.setRowColorByName(row, fromBytes(r.colorName));
    config.setNameText(row, fromBytes(r.name));
    config.setUnitText(row, fromBytes(r.unit));
    std::uint32_t id = r.canId;
    // The comparison is signed: an id from 0x20000000 to 0x7FFFFFFF loses the bits above the 29th,
    // so 0x20000123 becomes 0x123, while one with the top bit set counts as negative and stays
    // whole.
    if (std::int32_t(id) >= 0x20000000)
        id &= 0x1FFFFFFF;
    config.setIdText(row, (r.flags & kSnapshotIdHex) ? QString::asprintf("0x%X", id) : QString::number(id));
    // Tests the stored word, not id, because the mark has just been stripped from id.
    config.set29BitId(row, (r.canId & 0x20000000) != 0);
    config.setPosText(row, QString::number(r.pos));
    fillScaling(config, row, r);
    config.setRowBitrate(row, storedBitrate(r), true);
    config.setDataTypeIndex(row, r.dataType);
    // The oldest record has no mask fields, so the cell is emptied instead of showing a mask made
    // of default values.
    if (oldest)
        config.setMaskCellText(row, QString());
    else
        config.setMaskText(row, (std::uint64_t(r.maskHigh) << 32) | r.maskLow, r.dataType,
                           (r.flags & kSnapshotMaskDecimal) != 0);
    config.setByteOrderIndex(row, r.byteOrder);
    // The axis index was stored together with the ranges; without their flag the curve goes to
    // axis 0.
    config.setAxisIndex(row, (r.flags & kSnapshotRangesValid) ? r.axis : 0);
    config.selectNet(row, r.net);
    config.setCurveEnabled(row, r.enable != 0);
    config.setStyleIndex(row, r.style);
}

// Reads the stored points of one curve: blockPoints pairs are stored, the
// first points of them are kept.
bool readPoints(Reader& in, CurveChannel& channel, std::uint64_t blockPoints, std::uint32_t points,
                FileMessage& message)
{
    // points must not exceed blockPoints, or the skips below would move backwards; readCurve
    // ensures this by taking the smaller of the two.
    const qint64 bytes = qint64(blockPoints) * 8;
    std::vector<double> times(points), values(points);
    // Asks for room for the whole block although only its first part is read, so a block cut off
    // in its unused tail is refused as well.
    if (!in.room(bytes) || !in.read(times.data(), qint64(points) * 8)) {
        message = errorBox("Data file invalid [E13].\n");
        return false;
    }
    // Skips the part of the block that is not kept: with 120 stored and 100 kept points, 960 - 800
    // = 160 bytes. The values block starts only after that.
    in.file.seek(in.file.pos() + bytes - qint64(points) * 8);
    if (!in.room(bytes) || !in.read(values.data(), qint64(points) * 8)) {
        message = errorBox("Data file invalid [E14].\n");
        return false;
    }
    // Leaves the position at the next record, where the following readCurve call continues.
    in.file.seek(in.file.pos() + bytes - qint64(points) * 8);
    channel.setPoints(times.data(), values.data(), int(points));
    return true;
}

// One stored curve: record, row, channel and points. False ends the load.
bool readCurve(Reader& in, CurveConfig& config, bool oldest, SnapshotLoad& load)
{
    SnapshotCurveRecord r;
    std::uint64_t blockPoints = 0;
    if (oldest) {
        std::uint8_t bytes[kSnapshotCurveRecordV1Size];
        if (!in.read(bytes, sizeof bytes)) {
            load.message = errorBox("Data file invalid [E01].\n");
            return false;
        }
        r = decodeSnapshotCurveRecordV1(bytes);
        // Guards the subtraction below, whose result must not fall under zero before it becomes a
        // point count.
        if (r.recordSize < kSnapshotCurveRecordV1Size) {
            load.message = errorBox("Data file invalid [E01].\n");
            return false;
        }
        // In the oldest format the record size covers the record and its points, so the block
        // length follows from it: 1600 bytes beyond the record are 100 pairs.
        blockPoints = (r.recordSize - kSnapshotCurveRecordV1Size) / 16;
    } else {
        std::uint8_t bytes[kSnapshotCurveRecordSize];
        if (!in.read(bytes, sizeof bytes)) {
            load.message = errorBox("Data file invalid [E12].\n");
            return false;
        }
        r = decodeSnapshotCurveRecord(bytes);
        blockPoints = r.count;
    }
    // Comes before the row is added, so a refused record leaves no row behind. It also bounds the
    // buffers in readPoints and the casts of the count to int.
    if (r.count > kMaxPlotSize) {
        load.message = plotSizeError(r.count);
        return false;
    }
    const int row = config.rowCount();
    config.addCurveRow(row);
    fillRow(config, row, r, oldest);
    // In the oldest format count and block length are stored independently. With count 500 and 300
    // stored pairs, 300 points are read into a channel of size 500.
    const auto points = std::uint32_t(std::min<std::uint64_t>(r.count, blockPoints));
    // The channel is built from the table row, not from the record, so fillRow has to come first.
    auto channel = createRowCurve(config, row, int(r.count), false);
    // Added before the points are read: if they turn out to be cut short, the row just added still
    // has its curve at the same index.
    load.curves.push_back(channel);
    return readPoints(in, *channel, blockPoints, points, load.message);
}

}  // namespace

// The result tells how far loading got: entered is set once the table has been cleared, complete
// only after the last curve. Failures before that clearing leave the configuration untouched and
// only set the message.
SnapshotLoad loadSnapshotFile(CurveConfig& config, const QString& path)
{
    SnapshotLoad load;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.message = {QStringLiteral("Critical Error"), QStringLiteral("Cannot read file %1").arg(path)};
        return load;
    }
    Reader in{file};
    std::uint8_t start[8] = {};
    // The result is not tested here: start is zeroed, so an empty file yields header size 0 and is
    // refused just below.
    in.read(start, sizeof start);
    std::uint32_t type, headerSize;
    std::memcpy(&type, start, 4);
    std::memcpy(&headerSize, start + 4, 4);
    // The header size doubles as the format mark: each of the three accepted sizes stands for one
    // layout.
    if (headerSize != kSnapshotHeaderSizeV1 && headerSize != kSnapshotHeaderSizeV2 &&
        headerSize != kSnapshotHeaderSize) {
        load.message = {
            QStringLiteral("Critical Error"),
            QStringLiteral("Wrong file %1 - header of the file has invalid size (%2)!").arg(path).arg(headerSize)};
        return load;
    }
    if (type != 0) {
        load.message = {QStringLiteral("Critical Error"),
                        QStringLiteral("Wrong file %1 - Wrong header type (%2)!").arg(path).arg(type)};
        return load;
    }
    // The header is read again from its first byte, since the decoder counts its offsets from
    // there.
    file.seek(0);
    const bool oldest = headerSize == kSnapshotHeaderSizeV1;
    std::uint8_t bytes[kSnapshotHeaderSize] = {};
    const bool headerRead = in.read(bytes, headerSize);
    SnapshotHeader header = decodeSnapshotHeader(bytes, headerSize);
    if (!headerRead || !std::isfinite(header.runStart) || !std::isfinite(header.latestRunTime)) {
        load.message = errorBox(oldest ? "Data file invalid [E16].\n" : "Data file invalid [E11].\n");
        return load;
    }
    // The oldest header has neither field. The count starts at one and grows in the loop below
    // while bytes remain; the plot size is set to the limit so that it passes the next check.
    if (oldest) {
        header.curveCount = 1;
        header.plotSize = kMaxPlotSize;
    }

    config.clearTable();
    load.entered = true;
    load.times = {header.runStart, header.latestRunTime};
    if (header.plotSize > kMaxPlotSize) {
        load.message = plotSizeError(header.plotSize);
        return load;
    }
    if (header.curveCount > kMaxCurves) {
        load.message = errorBox("Curves out of range 0..1000 [E10].\n");
        return load;
    }
    QStringList netTexts;
    // Each net is first named by its own number; scanRows overwrites the entries for which a
    // record holds a text.
    for (int net = 0; net < 256; ++net)
        netTexts.append(QString::number(net));
    if (headerSize == kSnapshotHeaderSize)
        config.customAxes() = header.axes;
    if (oldest && in.atEnd())
        header.curveCount = 0;
    if (!oldest) {
        const QList<BitrateSetting> userBitrates = scanRows(in, header.curveCount, netTexts);
        // The scan has moved the position, so it goes back to the first record for the second
        // pass.
        file.seek(headerSize);
        if (!userBitrates.isEmpty())
            config.mergeBitrateChoices(userBitrates);
    }
    // Net texts and user bit rates of all records are handed over before the first row is filled,
    // as rows select their net and rate while being built.
    config.presetNetList(netTexts);
    for (std::uint32_t i = 0; i < header.curveCount; ++i) {
        if (!readCurve(in, config, oldest, load))
            return load;
        // Extends the loop record by record: an oldest file with three curves raises the count
        // from 1 to 3 and stops when the third ends at the end of the file.
        if (oldest && !in.atEnd())
            ++header.curveCount;
    }
    load.complete = true;
    return load;
}
