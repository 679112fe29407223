#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "processing/frame_time_record.h"
#include "processing/statistics_snapshot.h"
#include "vylan/vylan.h"

// The log compares the VYLAN records it embeds as the bytes it stores.
bool operator==(const CAN_IF_STATUS& a, const CAN_IF_STATUS& b);
bool operator==(const BitrateDetails& a, const BitrateDetails& b);
bool operator==(const BitrateSettingRecord& a, const BitrateSettingRecord& b);
bool operator==(const CAN_IF_INFO& a, const CAN_IF_INFO& b);

// The records of the monitor's binary log files (.qrmlog, .linlog): one
// definition for the monitor, the plotter and the replay tool. Every record
// is little-endian and packed; each has a host-side struct and an
// encode/decode pair that goes through fixed offsets only, except the VYLAN
// records they embed, which keep the library's own definition.
namespace processing {

// Record types.
inline constexpr std::uint16_t kLogRecordFrame = 0;
inline constexpr std::uint16_t kLogRecordHeader = 1;
inline constexpr std::uint16_t kLogRecordIdFilter = 2;
inline constexpr std::uint16_t kLogRecordBitrateDetails = 3;
inline constexpr std::uint16_t kLogRecordStatistics = 4;
inline constexpr std::uint16_t kLogRecordPause = 5;
inline constexpr std::uint16_t kLogRecordBitrateSettings = 6;
inline constexpr std::uint16_t kLogRecordBoardInfo = 7;
inline constexpr std::uint16_t kLogRecordFdFrame = 16;
inline constexpr std::uint16_t kLogRecordLongHeader = 1000;  // how readers tag a header of 2093 bytes or more

// Record sizes.
inline constexpr std::size_t kLogHeaderSize = 2093;
inline constexpr std::size_t kLogShortHeaderSize = 1835;
inline constexpr std::size_t kLogFrameRecordSize = 38;
inline constexpr std::size_t kLogFdFrameHeadSize = 34;
inline constexpr std::size_t kLogFdFrameMaxSize = 98;
inline constexpr std::size_t kLogIdFilterRecordSize = 280;
inline constexpr std::size_t kLogBitrateDetailsRecordSize = 58;
inline constexpr std::size_t kLogStatisticsRecordSize = 426;
inline constexpr std::size_t kLogPauseRecordSize = 38;
inline constexpr std::size_t kLogBitrateSettingsRecordSize = 110;
inline constexpr std::size_t kLogBoardInfoRecordSize = 534;
// Type, size and the 12-byte stamp area of every non-frame record.
inline constexpr std::size_t kLogRecordHeadSize = 18;

inline constexpr std::array<std::uint32_t, 4> kLogMagic = {0xEADE4048u, 0xCA24EA18u, 0xEA76DA4Fu, 0x1A1AA36Fu};
inline constexpr std::uint32_t kLogFormatMajor = 8;
inline constexpr std::uint32_t kLogFormatMinor = 23;
inline constexpr const char* kLogProgramName = "Lumora";

// A program version as the header stores it (major, minor).
struct ProgramVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    bool operator==(const ProgramVersion&) const = default;
};

// Trigger marks in bits 5-7 of a stored length byte.
inline constexpr std::uint8_t kTriggerMarkMask = 0xE0;
inline constexpr std::uint8_t kTriggerMarkStart = 0x20;  // "S"
inline constexpr std::uint8_t kTriggerMarkEnd = 0x40;  // "E"
inline constexpr std::uint8_t kTriggerMarkTime = 0x60;  // "T"
inline constexpr std::uint8_t kTriggerMarkNumeric = 0xA0;  // "N"

inline constexpr std::uint32_t kLogIdFlag29Bit = 0x20000000;
inline constexpr std::uint32_t kLogIdFlagEvent = 0x40000000;

// A CAN FD bit rate set through the extended call is stored with bit 30
// when the selection is listen-only.
inline constexpr std::uint32_t kBitrateWordFd = 0x00FFFFFD;
inline constexpr std::uint32_t kBitrateWordFdListenOnly = 0x40FFFFFD;
inline constexpr std::uint16_t kBitrateSelectionListenOnly = 0x0002;

// ---------------------------------------------------------------------------
// Blocks embedded in records.

// Time stamp of non-frame records (at offset 6, followed by two zero bytes).
struct LogTimeStamp {
    std::uint32_t seconds = 0;
    std::uint16_t milliseconds = 0;
    std::uint16_t microseconds = 0;
    std::uint16_t flags = 0;  // kTimeHardware
    bool operator==(const LogTimeStamp&) const = default;
};
inline constexpr std::size_t kLogTimeStampSize = 10;

// The VYLAN records the log stores byte for byte: the interface status of
// canStatus, the bit-rate details (canIoctl 26) and the extended bit-rate
// record (the bit-rate selection). Their layout is the library's, so the
// encoders copy the bytes; vylan.h pins the host to little-endian.
inline constexpr std::size_t kLogInterfaceStatusSize = sizeof(CAN_IF_STATUS);
inline constexpr std::size_t kLogBitrateDetailsSize = sizeof(BitrateDetails);
inline constexpr std::size_t kLogBitrateSelectionSize = sizeof(BitrateSettingRecord);
static_assert(kLogInterfaceStatusSize == 28 && kLogBitrateDetailsSize == 40 && kLogBitrateSelectionSize == 24);
void encodeLogInterfaceStatus(const CAN_IF_STATUS& status, std::uint8_t* out);
CAN_IF_STATUS decodeLogInterfaceStatus(const std::uint8_t* in);
void encodeLogBitrateDetails(const BitrateDetails& details, std::uint8_t* out);
BitrateDetails decodeLogBitrateDetails(const std::uint8_t* in);
void encodeLogBitrateSelection(const BitrateSettingRecord& selection, std::uint8_t* out);
BitrateSettingRecord decodeLogBitrateSelection(const std::uint8_t* in);

// The operating-system version record of the header (148 bytes).
struct LogOsVersion {
    std::uint32_t structureSize = 148;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t platform = 0;
    std::string servicePack;  // at most 127 bytes
    bool operator==(const LogOsVersion&) const = default;
};
inline constexpr std::size_t kLogOsVersionSize = 148;
void encodeLogOsVersion(const LogOsVersion& version, std::uint8_t* out);
LogOsVersion decodeLogOsVersion(const std::uint8_t* in);

// The VYLAN interface information record (canIoctl 29), carried unchanged by
// the board information record. The fields the log's readers show are read
// through the accessor below.
static_assert(sizeof(CAN_IF_INFO) == 256);
struct LogBoardInfoFields {
    std::uint8_t netCount = 0;
    std::uint8_t firstNetOffset = 0;
    std::string description;
    std::string variant;
    std::string driverBuild;
    std::string libraryBuild;
    std::uint16_t openHandles = 0;
};
LogBoardInfoFields decodeLogBoardInfoFields(const CAN_IF_INFO& information);

// ---------------------------------------------------------------------------
// Header record (type 1), 2093 bytes; older files end before offset 1835.

namespace log_header {
inline constexpr std::size_t kType = 0, kLength = 2, kHeaderType = 6, kStartTime = 10, kLocalTime = 14, kDaylight = 50,
                             kTimezone = 54, kBitrateWord = 58, kBitrateText = 62, kNetNumber = 77, kIdMap = 81,
                             kExt29Enabled = 337, kInterfaceStatus = 338, kFolder = 366, kFileName = 626,
                             kInterfaceBlockSize = 777, kTimestampFrequency = 781, kControllerType = 789,
                             kControllerClock = 790, kBoardSerial = 794, kSingleError = 798, kExtendedFeatures = 799,
                             kSecondFirmware = 803, kTransceiver = 805, kSerial = 886, kPreTrigger = 890, kGuid = 891,
                             kIdDescriptionPath = 907, kOsVersion = 1167, kProgramMajor = 1315, kProgramMinor = 1319,
                             kStartTrigger = 1323, kEndTrigger = 1578, kAppend = 1833, kFileKind = 1834,
                             kBitrateDetails = 1853, kMagic = 1893, kFormatMajor = 1909, kFormatMinor = 1913,
                             kProgramName = 1917, kBitrateSelection = 1933, kRetransmission = 1957, kConfigName = 1961,
                             kReservedTail = 1981;
inline constexpr std::size_t kBitrateTextWidth = 15, kFolderWidth = 260, kFileNameWidth = 150,
                             kIdDescriptionWidth = 260, kTriggerTextWidth = 255, kProgramNameWidth = 16,
                             kConfigNameWidth = 20;
inline constexpr std::uint32_t kInterfaceBlockSize29 = 29;
static_assert(kInterfaceStatus + kLogInterfaceStatusSize == kFolder);
static_assert(kFileName + kFileNameWidth == 776 && kTransceiver + 1 + 80 == kSerial);
static_assert(kOsVersion + kLogOsVersionSize == kProgramMajor);
static_assert(kEndTrigger + kTriggerTextWidth == kAppend && kFileKind + 1 == kLogShortHeaderSize);
static_assert(kLogShortHeaderSize + kLogRecordHeadSize == kBitrateDetails);
static_assert(kBitrateDetails + kLogBitrateDetailsSize == kMagic && kMagic + 16 == kFormatMajor);
static_assert(kProgramName + kProgramNameWidth == kBitrateSelection);
static_assert(kBitrateSelection + kLogBitrateSelectionSize == kRetransmission);
static_assert(kConfigName + kConfigNameWidth == kReservedTail && kReservedTail + 111 + 1 == kLogHeaderSize);
}  // namespace log_header

// File kinds (header byte 1834).
inline constexpr std::uint8_t kLogFileKindLog = 0;
inline constexpr std::uint8_t kLogFileKindSavedFrames = 1;
inline constexpr std::uint8_t kLogFileKindStaticView = 2;
inline constexpr std::uint8_t kLogFileKindStatistics = 3;

struct LogFileHeader {
    std::uint16_t recordType = kLogRecordHeader;
    std::uint32_t recordLength = kLogHeaderSize;
    std::uint32_t headerType = 0;
    std::uint32_t startTime = 0;  // seconds since 1970 UTC
    std::array<std::int32_t, 9> localTime{};  // sec, min, hour, mday, mon, year-1900, wday, yday, isdst
    std::int32_t daylight = 0;
    std::int32_t timezoneOffset = 0;  // seconds west of UTC
    std::uint32_t bitrateWord = 0;
    std::string bitrateText;  // at most 14 characters
    std::int32_t netNumber = -1;
    std::array<std::uint8_t, 256> idMap{};  // bit (id % 8) of byte (id / 8)
    std::uint8_t ext29Enabled = 0;
    CAN_IF_STATUS interfaceStatus{};
    std::string folder;
    std::string fileName;
    std::uint32_t interfaceBlockSize = log_header::kInterfaceBlockSize29;
    std::uint64_t timestampFrequency = 0;  // 0 none, all bits set: deselected
    std::uint8_t controllerType = 255;
    std::uint32_t controllerClock = 0;
    std::uint32_t boardSerial = 0;
    std::uint8_t singleErrorEnabled = 0;
    std::uint32_t extendedFeatures = 0;
    std::uint16_t secondFirmwareVersion = 0;
    std::uint8_t transceiverType = 0;
    std::int32_t serial = -1;  // position in a split series, -1 none
    std::uint8_t preTrigger = 0;
    std::array<std::uint8_t, 16> guid{};
    std::string idDescriptionPath;
    LogOsVersion osVersion;
    std::uint32_t programMajor = 0;
    std::uint32_t programMinor = 0;
    std::string startTrigger;
    std::string endTrigger;
    std::uint8_t appendMode = 0;
    std::uint8_t fileKind = kLogFileKindLog;
    // Present only in headers of 2093 bytes.
    BitrateDetails bitrateDetails{};
    std::array<std::uint32_t, 4> magic{};
    std::uint32_t formatMajor = 0;
    std::uint32_t formatMinor = 0;
    std::string programName;
    BitrateSettingRecord bitrateSelection{};
    std::uint32_t retransmissionOptions = 0;
    std::string bitrateConfigName;  // at most 20 characters, unterminated when full

    bool operator==(const LogFileHeader&) const = default;
};

// Encodes into size bytes (kLogHeaderSize, or kLogShortHeaderSize for the
// older form, which leaves out everything from offset 1835 on). The type and
// length fields are taken from the struct as they are.
void encodeLogFileHeader(const LogFileHeader& header, std::uint8_t* out, std::size_t size);
// Decodes size bytes (at least kLogShortHeaderSize); fields from offset 1835
// on are read only when size is at least kLogHeaderSize.
LogFileHeader decodeLogFileHeader(const std::uint8_t* in, std::size_t size);

// ---------------------------------------------------------------------------
// Frame records.

// Classic frame (type 0), 38 bytes, no size field.
namespace log_frame {
inline constexpr std::size_t kType = 0, kTime = 2, kId = 22, kLen = 26, kLost = 27, kPadding = 28, kData = 30;
inline constexpr std::size_t kDataSize = 8;
static_assert(kTime + kFrameTimeRecordSize == kId && kData + kDataSize == kLogFrameRecordSize);
}  // namespace log_frame

struct LogFrameRecord {
    FrameTimeRecord time{};
    std::uint32_t id = 0;  // bit 29: 29-bit identifier, bit 30: event
    std::uint8_t len = 0;  // DLC, remote bit 0x10, trigger marks
    std::uint8_t lost = 0;  // frames lost before this one
    std::array<std::uint8_t, log_frame::kDataSize> data{};
    friend bool operator==(const LogFrameRecord& a, const LogFrameRecord& b)
    {
        return sameTimeRecord(a.time, b.time) && a.id == b.id && a.len == b.len && a.lost == b.lost && a.data == b.data;
    }
};
void encodeLogFrameRecord(const LogFrameRecord& record, std::span<std::uint8_t, kLogFrameRecordSize> out);
LogFrameRecord decodeLogFrameRecord(std::span<const std::uint8_t, kLogFrameRecordSize> in);

// CAN FD frame (type 16), 34 + n bytes, at least 38; n = the low byte of
// the time record's flags, at most 64.
namespace log_fd_frame {
inline constexpr std::size_t kType = 0, kSize = 2, kTime = 6, kId = 26, kLen = 30, kLost = 31, kPadding = 32,
                             kData = 34;
inline constexpr std::size_t kMaxDataSize = 64;
static_assert(kTime + kFrameTimeRecordSize == kId && kData == kLogFdFrameHeadSize);
static_assert(kData + kMaxDataSize == kLogFdFrameMaxSize);
}  // namespace log_fd_frame

struct LogFdFrameRecord {
    FrameTimeRecord time{};  // flags carry kTimeFd and the data length
    std::uint32_t id = 0;
    std::uint8_t len = 0;  // FD data length code as received, trigger marks
    std::uint8_t lost = 0;
    std::array<std::uint8_t, log_fd_frame::kMaxDataSize> data{};
    friend bool operator==(const LogFdFrameRecord& a, const LogFdFrameRecord& b)
    {
        return sameTimeRecord(a.time, b.time) && a.id == b.id && a.len == b.len && a.lost == b.lost && a.data == b.data;
    }
};
// Data bytes a CAN FD record with these time flags carries.
std::size_t logFdDataLength(std::uint16_t timeFlags);
std::size_t logFdFrameRecordSize(std::uint16_t timeFlags);
// Returns the number of bytes written (logFdFrameRecordSize).
std::size_t encodeLogFdFrameRecord(const LogFdFrameRecord& record, std::span<std::uint8_t, kLogFdFrameMaxSize> out);
// in holds the record as its size field tells (at least the head); data
// beyond it stays zero.
LogFdFrameRecord decodeLogFdFrameRecord(std::span<const std::uint8_t> in);

// Data length of a classic frame record, taken from its length byte: 0 for
// a remote request, else the DLC at most 8. Bit 7 of a stored length byte
// is a trigger mark, never a CAN FD flag.
std::uint8_t logFrameDataLength(std::uint8_t len);
// Data length of a CAN FD data length code 0..15.
std::uint8_t canFdDataLength(std::uint8_t dlc);

// ---------------------------------------------------------------------------
// Non-frame records: type, u32 size, 12-byte stamp area, payload from 18.
namespace log_record_head {
inline constexpr std::size_t kType = 0, kSize = 2, kStamp = 6, kPayload = 18;
static_assert(kPayload == kLogRecordHeadSize);
}  // namespace log_record_head

// Type 2, 280 bytes.
namespace log_id_filter {
inline constexpr std::size_t kExt29Enabled = 18, kSingleError = 19, kIdMap = 20, kReservedTail = 276;
static_assert(kIdMap + 256 == kReservedTail && kReservedTail + 4 == kLogIdFilterRecordSize);
}  // namespace log_id_filter
struct LogIdFilterRecord {
    std::uint8_t ext29Enabled = 0;
    std::uint8_t singleErrorEnabled = 0;
    std::array<std::uint8_t, 256> idMap{};
    bool operator==(const LogIdFilterRecord&) const = default;
};
void encodeLogIdFilterRecord(const LogIdFilterRecord& record, std::span<std::uint8_t, kLogIdFilterRecordSize> out);
LogIdFilterRecord decodeLogIdFilterRecord(std::span<const std::uint8_t, kLogIdFilterRecordSize> in);

// Type 3, 58 bytes.
namespace log_bitrate_details {
inline constexpr std::size_t kDetails = 18;
static_assert(kDetails + kLogBitrateDetailsSize == kLogBitrateDetailsRecordSize);
}  // namespace log_bitrate_details
struct LogBitrateDetailsRecord {
    BitrateDetails details{};
    bool operator==(const LogBitrateDetailsRecord&) const = default;
};
void encodeLogBitrateDetailsRecord(const LogBitrateDetailsRecord& record,
                                   std::span<std::uint8_t, kLogBitrateDetailsRecordSize> out);
LogBitrateDetailsRecord decodeLogBitrateDetailsRecord(std::span<const std::uint8_t, kLogBitrateDetailsRecordSize> in);

// Type 4, 426 bytes: the stamp (two zero bytes follow it) and the snapshot.
namespace log_statistics {
inline constexpr std::size_t kStampSeconds = 6, kStampMilliseconds = 10, kStampMicroseconds = 12, kStampFlags = 14,
                             kSnapshot = 18;
static_assert(kStampSeconds + kLogTimeStampSize + 2 == kSnapshot);
static_assert(kSnapshot + kStatisticsSnapshotSize == kLogStatisticsRecordSize);
}  // namespace log_statistics
struct LogStatisticsRecord {
    LogTimeStamp stamp;
    StatisticsSnapshot snapshot;
    bool operator==(const LogStatisticsRecord&) const = default;
};
void encodeLogStatisticsRecord(const LogStatisticsRecord& record,
                               std::span<std::uint8_t, kLogStatisticsRecordSize> out);
LogStatisticsRecord decodeLogStatisticsRecord(std::span<const std::uint8_t, kLogStatisticsRecordSize> in);

// Type 5, 38 bytes.
namespace log_pause {
inline constexpr std::size_t kPaused = 18, kReservedTail = 22;
static_assert(kReservedTail + 16 == kLogPauseRecordSize);
}  // namespace log_pause
struct LogPauseRecord {
    std::uint32_t paused = 0;  // 1 paused, 0 resumed
    bool operator==(const LogPauseRecord&) const = default;
};
void encodeLogPauseRecord(const LogPauseRecord& record, std::span<std::uint8_t, kLogPauseRecordSize> out);
LogPauseRecord decodeLogPauseRecord(std::span<const std::uint8_t, kLogPauseRecordSize> in);

// Type 6, 110 bytes.
namespace log_bitrate_settings {
inline constexpr std::size_t kSelection = 18, kRetransmission = 42, kConfigName = 46, kControllerClock = 66,
                             kReservedTail = 70;
static_assert(kSelection + kLogBitrateSelectionSize == kRetransmission);
static_assert(kConfigName + log_header::kConfigNameWidth == kControllerClock);
static_assert(kReservedTail + 40 == kLogBitrateSettingsRecordSize);
}  // namespace log_bitrate_settings
struct LogBitrateSettingsRecord {
    BitrateSettingRecord selection{};
    std::uint32_t retransmissionOptions = 0;  // bit 0 DAR-ARB, bit 1 DAR-TXE
    std::string configName;  // at most 20 characters
    std::uint32_t controllerClock = 0;
    bool operator==(const LogBitrateSettingsRecord&) const = default;
};
void encodeLogBitrateSettingsRecord(const LogBitrateSettingsRecord& record,
                                    std::span<std::uint8_t, kLogBitrateSettingsRecordSize> out);
LogBitrateSettingsRecord
decodeLogBitrateSettingsRecord(std::span<const std::uint8_t, kLogBitrateSettingsRecordSize> in);

// Type 7, 534 bytes.
namespace log_board_info {
inline constexpr std::size_t kInformation = 18, kReservedTail = 274;
static_assert(kInformation + sizeof(CAN_IF_INFO) == kReservedTail && kReservedTail + 260 == kLogBoardInfoRecordSize);
}  // namespace log_board_info
struct LogBoardInfoRecord {
    CAN_IF_INFO information{};
    bool operator==(const LogBoardInfoRecord&) const = default;
};
void encodeLogBoardInfoRecord(const LogBoardInfoRecord& record, std::span<std::uint8_t, kLogBoardInfoRecordSize> out);
LogBoardInfoRecord decodeLogBoardInfoRecord(std::span<const std::uint8_t, kLogBoardInfoRecordSize> in);

// The listen-only rule for CAN FD bit-rate words in headers and records.
std::uint32_t applyListenOnlyFdRule(std::uint32_t bitrateWord, const BitrateSettingRecord& selection);

// The identifier bit map of headers and identifier-filter records.
inline void setIdMapBit(std::array<std::uint8_t, 256>& map, unsigned id)
{
    map[id / 8] = static_cast<std::uint8_t>(map[id / 8] | (1u << (id % 8)));
}
inline bool idMapBit(const std::array<std::uint8_t, 256>& map, unsigned id)
{
    return (map[id / 8] >> (id % 8)) & 1u;
}

}  // namespace processing
