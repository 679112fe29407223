// Frames of a binary monitor log, cut by the monitor's own record reader
// under its framing rules.
#include <algorithm>
#include <cstring>

#include <QFileInfo>
#include <QTextCodec>

#include "import_progress.h"
#include "log_readers.h"
#include "processing/little_endian.h"
#include "processing/log_reader.h"
#include "processing/log_records.h"
#include "processing/text_log.h"

namespace replay {

namespace {

using processing::LogRecordView;

// An FD record larger than this is skipped by readBinaryLog.
constexpr std::size_t kLargestFdRecord = 1835;
constexpr std::size_t kVylanRecordOffset = 20;  // from the frame record's field start

// The frame of a type-0 record (fields from offset 2) or a type-16 record
// (fields from offset 6); data bytes are taken only from within the record.
ReplayFrame frameOfRecord(const LogRecordView& record, std::uint8_t (&data)[64])
{
    const std::size_t fields = record.type == processing::kLogRecordFrame ? 2 : 6;
    const std::uint8_t* f = record.bytes + fields;
    const std::uint8_t* vylan = f + kVylanRecordOffset;
    // The seconds are signed, so a frame may lie before time zero.
    const auto seconds = static_cast<std::int32_t>(processing::le::getU32(f));
    const std::uint16_t milliseconds = processing::le::getU16(f + 4);
    const std::uint16_t microseconds = processing::le::getU16(f + 6);
    const std::uint16_t flags = processing::le::getU16(f + 8);

    ReplayFrame frame;
    // The ESI bit of the stored id is dropped here and set again below from the last reserved byte
    // alone.
    frame.id = processing::le::getU32(vylan) & ~kIdFlagEsi;
    std::uint8_t len = vylan[4] & 0x1F;
    std::uint8_t lastReserved = vylan[7];
    // For an FD frame the time flags, not the stored length byte, decide the FD and
    // bit-rate-switch bits; only the DLC is kept from that byte.
    if (flags & kTimeFd) {
        len = static_cast<std::uint8_t>((len & kLenDlcMask) | kLenFd |
                                        ((flags & kTimeFdNoBitrateSwitch) ? kLenRemoteOrNoBrs : 0));
        lastReserved = (flags & kTimeFdLastReservedFF) ? 0xFF : 0;
    }
    frame.len = len;
    frame.dataLength = dataLengthOfLen(len);
    if (lastReserved == 0xFF)
        frame.id |= kIdFlagEsi;
    // Data starts at byte 30 of a type-0 record and at byte 34 of a type-16 record. A type-0
    // record of 34 bytes that claims 8 data bytes yields 4 of them, and the other 4 stay zero.
    const std::size_t dataStart = fields + kVylanRecordOffset + 8;
    const std::size_t room = record.size > dataStart ? record.size - dataStart : 0;
    // The parameter is a reference to an array, so sizeof gives the full 64 bytes; with a pointer
    // parameter it would give the pointer's size.
    std::memset(data, 0, sizeof data);
    std::memcpy(data, vylan + 8, std::min<std::size_t>(frame.dataLength, room));
    // Widening before the multiplication keeps long logs from overflowing 32 bits. 2 s, 5 ms and
    // 250 us give 2005250 with the hardware flag and 2005000 without it.
    frame.timeUs = std::int64_t{seconds} * 1000000 + std::int64_t{milliseconds} * 1000 +
                   ((flags & kTimeHardware) ? microseconds : 0);
    return frame;
}

// Event frames are counted in the statistics but do not enter the log, so the two totals may
// differ.
void takeFrame(const LogRecordView& record, ImportResult& result)
{
    std::uint8_t data[64];
    const ReplayFrame frame = frameOfRecord(record, data);
    countFrame(result.statistics, frame);
    if (!(frame.id & kIdFlagEvent))
        result.log.append(frame, data);
}

QString headerTextOf(const std::vector<std::uint8_t>& header, const QString& path)
{
    const std::string text =
        processing::FormatReplayHeaderText(header.data(), header.size(), QFileInfo(path).fileName().toStdString());
    static QTextCodec* const windows1252 = QTextCodec::codecForName("Windows-1252");
    return windows1252->toUnicode(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// The result tells only whether the file opened. An aborted import also returns true and keeps the
// frames taken so far, so callers must look at result.aborted as well.
bool readBinaryLog(const QString& path, ImportProgress& progress, ImportResult& result)
{
    // The header starts as zeros at its full size, so the header text can be made even when the
    // file does not open or holds no header.
    result.headerRecord.assign(kHeaderRecordSize, 0);
    processing::LogRecordReader reader({}, processing::LogWalkRules::Framing);
    bool headerSeen = false;
    const bool opened = reader.Open(path.toStdString());
    if (opened) {
        while (reader.Next() == processing::LogReadResult::Record) {
            const LogRecordView& record = reader.Record();
            if (!progress.at(record.offset + record.size)) {
                result.aborted = true;
                break;
            }
            // The first record that is not a classic frame is the header.
            const bool fdFrame =
                headerSeen && record.type == processing::kLogRecordFdFrame && record.size <= kLargestFdRecord;
            // A type-0 record is a frame even ahead of the header, while an FD record is one only
            // after it; an FD record met first therefore becomes the header. Later records that
            // fit neither branch are passed over.
            if (record.type == processing::kLogRecordFrame || fdFrame) {
                takeFrame(record, result);
            } else if (!headerSeen) {
                headerSeen = true;
                // A short header record leaves zeros behind it, and a longer one is cut to
                // kHeaderRecordSize.
                if (record.bytes)
                    std::memcpy(result.headerRecord.data(), record.bytes, std::min(record.size, kHeaderRecordSize));
            }
        }
    }
    if (!result.aborted)
        progress.finish();
    result.log.headerText = headerTextOf(result.headerRecord, path);
    return opened;
}

}  // namespace replay
