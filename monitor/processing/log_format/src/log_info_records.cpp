// The non-frame records that describe the interface, bit rate, filter,
// pauses and bus statistics around the frames.
#include <algorithm>
#include <cstring>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

namespace {

// Type, size and a zero stamp area; the payload follows.
template <std::size_t Size>
std::uint8_t* putRecordHead(std::span<std::uint8_t, Size> bytes, std::uint16_t type)
{
    // The returned pointer is the start of the record, not of the payload, so payload offsets
    // count from the record start.
    std::uint8_t* out = bytes.data();
    // The whole record is cleared before anything is written, so bytes no encoder sets are stored
    // as zeros. Encoders must therefore call this before they write their payload.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    le::putU16(out + log_record_head::kType, type);
    // The size comes from the span's extent, so the stored value cannot differ from the buffer
    // length. LogRecordReader steps to the next record by it.
    le::putU32(out + log_record_head::kSize, static_cast<std::uint32_t>(Size));
    return out;
}

}  // namespace

// The map is copied in full, and its length is that of the array in the struct, so the array must
// fit the record.
void encodeLogIdFilterRecord(const LogIdFilterRecord& r, std::span<std::uint8_t, kLogIdFilterRecordSize> bytes)
{
    using namespace log_id_filter;
    std::uint8_t* out = putRecordHead(bytes, kLogRecordIdFilter);
    out[kExt29Enabled] = r.ext29Enabled;
    out[kSingleError] = r.singleErrorEnabled;
    std::copy(r.idMap.begin(), r.idMap.end(), out + kIdMap);
}

// Like the other decoders here, it reads neither type nor size. The caller picks the decoder by
// the type LogRecordReader delivers and passes a span of the exact record size.
LogIdFilterRecord decodeLogIdFilterRecord(std::span<const std::uint8_t, kLogIdFilterRecordSize> bytes)
{
    using namespace log_id_filter;
    const std::uint8_t* in = bytes.data();
    LogIdFilterRecord r;
    r.ext29Enabled = in[kExt29Enabled];
    r.singleErrorEnabled = in[kSingleError];
    std::copy_n(in + kIdMap, r.idMap.size(), r.idMap.begin());
    return r;
}

void encodeLogBitrateDetailsRecord(const LogBitrateDetailsRecord& r,
                                   std::span<std::uint8_t, kLogBitrateDetailsRecordSize> bytes)
{
    std::uint8_t* out = putRecordHead(bytes, kLogRecordBitrateDetails);
    // The payload is the same raw copy that the long file header holds, only at another offset.
    encodeLogBitrateDetails(r.details, out + log_bitrate_details::kDetails);
}

LogBitrateDetailsRecord decodeLogBitrateDetailsRecord(std::span<const std::uint8_t, kLogBitrateDetailsRecordSize> bytes)
{
    return LogBitrateDetailsRecord{decodeLogBitrateDetails(bytes.data() + log_bitrate_details::kDetails)};
}

void encodeLogStatisticsRecord(const LogStatisticsRecord& r, std::span<std::uint8_t, kLogStatisticsRecordSize> bytes)
{
    using namespace log_statistics;
    std::uint8_t* out = putRecordHead(bytes, kLogRecordStatistics);
    // Fills in the stamp that the record head left at zero. Its seconds are unsigned, while those
    // of a frame time record are signed, and it has no delta or frame number, so the frame time
    // encoder cannot be used for it.
    le::putU32(out + kStampSeconds, r.stamp.seconds);
    le::putU16(out + kStampMilliseconds, r.stamp.milliseconds);
    le::putU16(out + kStampMicroseconds, r.stamp.microseconds);
    le::putU16(out + kStampFlags, r.stamp.flags);
    // The offset and length are template arguments, so a snapshot that did not fit in the record
    // would fail to compile. The area is already cleared, which matters because the snapshot
    // encoder does not clear its buffer.
    encodeStatisticsSnapshot(r.snapshot, bytes.subspan<kSnapshot, kStatisticsSnapshotSize>());
}

LogStatisticsRecord decodeLogStatisticsRecord(std::span<const std::uint8_t, kLogStatisticsRecordSize> bytes)
{
    using namespace log_statistics;
    const std::uint8_t* in = bytes.data();
    LogStatisticsRecord r;
    r.stamp.seconds = le::getU32(in + kStampSeconds);
    r.stamp.milliseconds = le::getU16(in + kStampMilliseconds);
    r.stamp.microseconds = le::getU16(in + kStampMicroseconds);
    r.stamp.flags = le::getU16(in + kStampFlags);
    // The snapshot is decoded from its own part of the record and carries its own timestamp, apart
    // from the stamp read above.
    r.snapshot = decodeStatisticsSnapshot(bytes.subspan<kSnapshot, kStatisticsSnapshotSize>());
    return r;
}

void encodeLogPauseRecord(const LogPauseRecord& r, std::span<std::uint8_t, kLogPauseRecordSize> bytes)
{
    std::uint8_t* out = putRecordHead(bytes, kLogRecordPause);
    // The value is stored as a full 32-bit number and not reduced to 0 or 1, so the decoder gives
    // back just what was set.
    le::putU32(out + log_pause::kPaused, r.paused);
}

LogPauseRecord decodeLogPauseRecord(std::span<const std::uint8_t, kLogPauseRecordSize> bytes)
{
    return LogPauseRecord{le::getU32(bytes.data() + log_pause::kPaused)};
}

void encodeLogBitrateSettingsRecord(const LogBitrateSettingsRecord& r,
                                    std::span<std::uint8_t, kLogBitrateSettingsRecordSize> bytes)
{
    using namespace log_bitrate_settings;
    std::uint8_t* out = putRecordHead(bytes, kLogRecordBitrateSettings);
    // Repeats the selection, retransmission options, configuration name and controller clock that
    // the file header also holds, here as a record of their own that can follow later in the log.
    encodeLogBitrateSelection(r.selection, out + kSelection);
    le::putU32(out + kRetransmission, r.retransmissionOptions);
    // The width is borrowed from the header layout. Changing it there changes this record too, and
    // kControllerClock lies apart from the name only while the field keeps its width.
    le::putTextUnterminated(out + kConfigName, log_header::kConfigNameWidth, r.configName);
    le::putU32(out + kControllerClock, r.controllerClock);
}

LogBitrateSettingsRecord
decodeLogBitrateSettingsRecord(std::span<const std::uint8_t, kLogBitrateSettingsRecordSize> bytes)
{
    using namespace log_bitrate_settings;
    const std::uint8_t* in = bytes.data();
    LogBitrateSettingsRecord r;
    r.selection = decodeLogBitrateSelection(in + kSelection);
    r.retransmissionOptions = le::getU32(in + kRetransmission);
    // Must use the same width as the encoder, or the text could take in bytes of another field.
    r.configName = le::getText(in + kConfigName, log_header::kConfigNameWidth);
    r.controllerClock = le::getU32(in + kControllerClock);
    return r;
}

void encodeLogBoardInfoRecord(const LogBoardInfoRecord& r, std::span<std::uint8_t, kLogBoardInfoRecordSize> bytes)
{
    std::uint8_t* out = putRecordHead(bytes, kLogRecordBoardInfo);
    // The structure is stored as raw memory, padding included, so its layout is part of the file
    // format. decodeLogBoardInfoFields turns it into counted numbers and strings.
    std::memcpy(out + log_board_info::kInformation, &r.information, sizeof r.information);
}

LogBoardInfoRecord decodeLogBoardInfoRecord(std::span<const std::uint8_t, kLogBoardInfoRecordSize> bytes)
{
    LogBoardInfoRecord r;
    // A copy is needed because the record may start at any address in the reader's block, which
    // need not suit the structure's alignment.
    std::memcpy(&r.information, bytes.data() + log_board_info::kInformation, sizeof r.information);
    return r;
}

}  // namespace processing
