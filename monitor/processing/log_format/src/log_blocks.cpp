// Encoding of the VYLAN and system records that log records embed.
#include <cstring>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

namespace {

// Copies the object's memory as it stands, so the stored form follows the host's field order,
// padding and byte order. Record must be trivially copyable, and out needs room for sizeof record
// bytes.
template <typename Record>
void copyOut(const Record& record, std::uint8_t* out)
{
    std::memcpy(out, &record, sizeof record);
}

template <typename Record>
Record copyIn(const std::uint8_t* in)
{
    // Copying into a local object lets the input start at any address; reading through a cast
    // pointer would demand the alignment of Record.
    Record record;
    std::memcpy(&record, in, sizeof record);
    return record;
}

// The log stores these records byte for byte, padding included, so two of
// them are the same when their bytes are.
template <typename Record>
bool sameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

}  // namespace

void encodeLogInterfaceStatus(const CAN_IF_STATUS& status, std::uint8_t* out)
{
    copyOut(status, out);
}

CAN_IF_STATUS decodeLogInterfaceStatus(const std::uint8_t* in)
{
    return copyIn<CAN_IF_STATUS>(in);
}

void encodeLogBitrateDetails(const BitrateDetails& details, std::uint8_t* out)
{
    copyOut(details, out);
}

BitrateDetails decodeLogBitrateDetails(const std::uint8_t* in)
{
    return copyIn<BitrateDetails>(in);
}

void encodeLogBitrateSelection(const BitrateSettingRecord& selection, std::uint8_t* out)
{
    copyOut(selection, out);
}

BitrateSettingRecord decodeLogBitrateSelection(const std::uint8_t* in)
{
    return copyIn<BitrateSettingRecord>(in);
}

void encodeLogOsVersion(const LogOsVersion& v, std::uint8_t* out)
{
    // Unlike the records above, this one is written number by number in little endian. Five
    // four-byte values fill bytes 0 to 19 and the text field takes the 128 bytes from 20 on, so
    // out needs 148 bytes.
    le::putU32(out + 0, v.structureSize);
    le::putU32(out + 4, v.major);
    le::putU32(out + 8, v.minor);
    le::putU32(out + 12, v.build);
    le::putU32(out + 16, v.platform);
    le::putText(out + 20, 128, v.servicePack);
}

LogOsVersion decodeLogOsVersion(const std::uint8_t* in)
{
    LogOsVersion v;
    v.structureSize = le::getU32(in + 0);
    v.major = le::getU32(in + 4);
    v.minor = le::getU32(in + 8);
    v.build = le::getU32(in + 12);
    v.platform = le::getU32(in + 16);
    v.servicePack = le::getText(in + 20, 128);
    return v;
}

LogBoardInfoFields decodeLogBoardInfoFields(const CAN_IF_INFO& information)
{
    // The search for the terminator stops at the field width, so a field filled to its last byte
    // still gives a string of at most that width.
    const auto text = [](const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); };
    LogBoardInfoFields f;
    f.netCount = information.nets;
    f.firstNetOffset = information.first_net;
    f.description = text(information.boardid, sizeof information.boardid);
    f.variant = text(information.variant, sizeof information.variant);
    f.driverBuild = text(information.drv_build, sizeof information.drv_build);
    f.libraryBuild = text(information.dll_build, sizeof information.dll_build);
    f.openHandles = information.open_handles;
    return f;
}

std::uint32_t applyListenOnlyFdRule(std::uint32_t bitrateWord, const BitrateSettingRecord& selection)
{
    // Only the plain FD word is exchanged, and only when the selection has the listen-only bit.
    // Another word comes back unchanged even if that bit is set.
    if (bitrateWord == kBitrateWordFd && (selection.flags & kBitrateSelectionListenOnly))
        return kBitrateWordFdListenOnly;
    return bitrateWord;
}

}  // namespace processing

// Padding takes part in the comparison: two values whose fields agree still differ here if their
// padding bytes do. Copies made through encode and decode keep the stored bytes.
bool operator==(const CAN_IF_STATUS& a, const CAN_IF_STATUS& b)
{
    return processing::sameBytes(a, b);
}

bool operator==(const BitrateDetails& a, const BitrateDetails& b)
{
    return processing::sameBytes(a, b);
}

bool operator==(const BitrateSettingRecord& a, const BitrateSettingRecord& b)
{
    return processing::sameBytes(a, b);
}

bool operator==(const CAN_IF_INFO& a, const CAN_IF_INFO& b)
{
    return processing::sameBytes(a, b);
}
