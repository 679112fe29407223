// The non-frame records that describe the interface, bit rate, filter,
// pauses and bus statistics around the frames.
#include <algorithm>
#include <cstring>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

namespace {

// Type, size and a zero stamp area; the payload follows at offset 18.
void putRecordHead(std::uint8_t* out, std::uint16_t type, std::size_t size)
{
    std::fill(out, out + size, std::uint8_t{0});
    le::putU16(out + 0, type);
    le::putU32(out + 2, static_cast<std::uint32_t>(size));
}

constexpr std::size_t kPayload = kLogRecordHeadSize;

}  // namespace

void encodeLogIdFilterRecord(const LogIdFilterRecord& r, std::uint8_t* out)
{
    putRecordHead(out, kLogRecordIdFilter, kLogIdFilterRecordSize);
    out[kPayload + 0] = r.ext29Enabled;
    out[kPayload + 1] = r.singleErrorEnabled;
    std::copy(r.idMap.begin(), r.idMap.end(), out + kPayload + 2);
    static_assert(kPayload + 2 + 256 + 4 == kLogIdFilterRecordSize);
}

LogIdFilterRecord decodeLogIdFilterRecord(const std::uint8_t* in)
{
    LogIdFilterRecord r;
    r.ext29Enabled = in[kPayload + 0];
    r.singleErrorEnabled = in[kPayload + 1];
    std::copy_n(in + kPayload + 2, r.idMap.size(), r.idMap.begin());
    return r;
}

void encodeLogBitrateDetailsRecord(const LogBitrateDetailsRecord& r, std::uint8_t* out)
{
    putRecordHead(out, kLogRecordBitrateDetails, kLogBitrateDetailsRecordSize);
    encodeLogBitrateDetails(r.details, out + kPayload);
    static_assert(kPayload + kLogBitrateDetailsSize == kLogBitrateDetailsRecordSize);
}

LogBitrateDetailsRecord decodeLogBitrateDetailsRecord(const std::uint8_t* in)
{
    return LogBitrateDetailsRecord{decodeLogBitrateDetails(in + kPayload)};
}

void encodeLogStatisticsRecord(const LogStatisticsRecord& r, std::uint8_t* out)
{
    putRecordHead(out, kLogRecordStatistics, kLogStatisticsRecordSize);
    le::putU32(out + 6, r.stamp.seconds);
    le::putU16(out + 10, r.stamp.milliseconds);
    le::putU16(out + 12, r.stamp.microseconds);
    le::putU16(out + 14, r.stamp.flags);
    static_assert(6 + kLogTimeStampSize + 2 == kPayload);
    encodeStatisticsSnapshot(r.snapshot, out + kPayload);
    static_assert(kPayload + kStatisticsSnapshotSize == kLogStatisticsRecordSize);
}

LogStatisticsRecord decodeLogStatisticsRecord(const std::uint8_t* in)
{
    LogStatisticsRecord r;
    r.stamp.seconds = le::getU32(in + 6);
    r.stamp.milliseconds = le::getU16(in + 10);
    r.stamp.microseconds = le::getU16(in + 12);
    r.stamp.flags = le::getU16(in + 14);
    r.snapshot = decodeStatisticsSnapshot(in + kPayload);
    return r;
}

void encodeLogPauseRecord(const LogPauseRecord& r, std::uint8_t* out)
{
    putRecordHead(out, kLogRecordPause, kLogPauseRecordSize);
    le::putU32(out + kPayload, r.paused);
}

LogPauseRecord decodeLogPauseRecord(const std::uint8_t* in)
{
    return LogPauseRecord{le::getU32(in + kPayload)};
}

void encodeLogBitrateSettingsRecord(const LogBitrateSettingsRecord& r, std::uint8_t* out)
{
    putRecordHead(out, kLogRecordBitrateSettings, kLogBitrateSettingsRecordSize);
    encodeLogBitrateSelection(r.selection, out + 18);
    le::putU32(out + 42, r.retransmissionOptions);
    le::putTextUnterminated(out + 46, log_header::kConfigNameWidth, r.configName);
    le::putU32(out + 66, r.controllerClock);
    static_assert(18 + kLogBitrateSelectionSize == 42 && 46 + log_header::kConfigNameWidth == 66 &&
                  70 + 40 == kLogBitrateSettingsRecordSize);
}

LogBitrateSettingsRecord decodeLogBitrateSettingsRecord(const std::uint8_t* in)
{
    LogBitrateSettingsRecord r;
    r.selection = decodeLogBitrateSelection(in + 18);
    r.retransmissionOptions = le::getU32(in + 42);
    r.configName = le::getText(in + 46, log_header::kConfigNameWidth);
    r.controllerClock = le::getU32(in + 66);
    return r;
}

void encodeLogBoardInfoRecord(const LogBoardInfoRecord& r, std::uint8_t* out)
{
    putRecordHead(out, kLogRecordBoardInfo, kLogBoardInfoRecordSize);
    std::memcpy(out + kPayload, &r.information, sizeof r.information);
    static_assert(kPayload + sizeof r.information + 260 == kLogBoardInfoRecordSize);
}

LogBoardInfoRecord decodeLogBoardInfoRecord(const std::uint8_t* in)
{
    LogBoardInfoRecord r;
    std::memcpy(&r.information, in + kPayload, sizeof r.information);
    return r;
}

}  // namespace processing
