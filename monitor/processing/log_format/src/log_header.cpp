// The header record: first record of every log file.
#include <algorithm>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

using namespace log_header;

// Writes a short or a long header, chosen by size alone. The buffer must hold size bytes, and size
// must be at least kLogShortHeaderSize, because the fields up to the file kind are written without
// a further check.
void encodeLogFileHeader(const LogFileHeader& h, std::uint8_t* out, std::size_t size)
{
    // Clearing comes first so that gaps between fields, and the tail of a buffer larger than the
    // header, hold zeros. Done later it would wipe the fields.
    std::fill(out, out + size, std::uint8_t{0});
    le::putU16(out + kType, h.recordType);
    // The stored length is taken from the struct and not from size. The caller must keep the two
    // in step, since LogRecordReader uses the stored value to find the next record.
    le::putU32(out + kLength, h.recordLength);
    le::putU32(out + kHeaderType, h.headerType);
    le::putU32(out + kStartTime, h.startTime);
    // The elements lie four bytes apart: index 3 goes to kLocalTime + 12.
    for (std::size_t i = 0; i < h.localTime.size(); ++i)
        le::putI32(out + kLocalTime + 4 * i, h.localTime[i]);
    le::putI32(out + kDaylight, h.daylight);
    le::putI32(out + kTimezone, h.timezoneOffset);
    le::putU32(out + kBitrateWord, h.bitrateWord);
    le::putText(out + kBitrateText, kBitrateTextWidth, h.bitrateText);
    le::putI32(out + kNetNumber, h.netNumber);
    std::copy(h.idMap.begin(), h.idMap.end(), out + kIdMap);
    out[kExt29Enabled] = h.ext29Enabled;
    // This block is a raw memory copy in the middle of little-endian fields, so a change to
    // CAN_IF_STATUS changes the file layout.
    encodeLogInterfaceStatus(h.interfaceStatus, out + kInterfaceStatus);
    le::putText(out + kFolder, kFolderWidth, h.folder);
    le::putText(out + kFileName, kFileNameWidth, h.fileName);
    le::putU32(out + kInterfaceBlockSize, h.interfaceBlockSize);
    le::putU64(out + kTimestampFrequency, h.timestampFrequency);
    out[kControllerType] = h.controllerType;
    le::putU32(out + kControllerClock, h.controllerClock);
    le::putU32(out + kBoardSerial, h.boardSerial);
    out[kSingleError] = h.singleErrorEnabled;
    le::putU32(out + kExtendedFeatures, h.extendedFeatures);
    le::putU16(out + kSecondFirmware, h.secondFirmwareVersion);
    out[kTransceiver] = h.transceiverType;
    le::putI32(out + kSerial, h.serial);
    out[kPreTrigger] = h.preTrigger;
    std::copy(h.guid.begin(), h.guid.end(), out + kGuid);
    le::putText(out + kIdDescriptionPath, kIdDescriptionWidth, h.idDescriptionPath);
    // Takes 148 bytes from kOsVersion on, as laid out by encodeLogOsVersion.
    encodeLogOsVersion(h.osVersion, out + kOsVersion);
    le::putU32(out + kProgramMajor, h.programMajor);
    le::putU32(out + kProgramMinor, h.programMinor);
    le::putText(out + kStartTrigger, kTriggerTextWidth, h.startTrigger);
    le::putText(out + kEndTrigger, kTriggerTextWidth, h.endTrigger);
    out[kAppend] = h.appendMode;
    out[kFileKind] = h.fileKind;
    // The fields below lie past the end of a short header. Writing them for a smaller size would
    // overrun the buffer.
    if (size < kLogHeaderSize)
        return;
    // Another raw copy; the same bytes also form the payload of the separate bit rate details
    // record.
    encodeLogBitrateDetails(h.bitrateDetails, out + kBitrateDetails);
    // The magic words are stored as given. CheckLogFileHeader treats four zero words as a header
    // without magic and then applies other version rules.
    for (std::size_t i = 0; i < h.magic.size(); ++i)
        le::putU32(out + kMagic + 4 * i, h.magic[i]);
    le::putU32(out + kFormatMajor, h.formatMajor);
    le::putU32(out + kFormatMinor, h.formatMinor);
    le::putText(out + kProgramName, kProgramNameWidth, h.programName);
    encodeLogBitrateSelection(h.bitrateSelection, out + kBitrateSelection);
    le::putU32(out + kRetransmission, h.retransmissionOptions);
    // This field uses a different text helper from the others. The bit rate settings record stores
    // its name the same way, so the two belong together.
    le::putTextUnterminated(out + kConfigName, kConfigNameWidth, h.bitrateConfigName);
}

// Mirrors the encoder field by field and judges nothing: type, versions and magic are returned as
// stored. CheckLogFileHeader does the judging and works on the raw bytes, so it can run before
// this. The input must hold at least kLogShortHeaderSize bytes.
LogFileHeader decodeLogFileHeader(const std::uint8_t* in, std::size_t size)
{
    LogFileHeader h;
    h.recordType = le::getU16(in + kType);
    h.recordLength = le::getU32(in + kLength);
    h.headerType = le::getU32(in + kHeaderType);
    h.startTime = le::getU32(in + kStartTime);
    for (std::size_t i = 0; i < h.localTime.size(); ++i)
        h.localTime[i] = le::getI32(in + kLocalTime + 4 * i);
    h.daylight = le::getI32(in + kDaylight);
    h.timezoneOffset = le::getI32(in + kTimezone);
    h.bitrateWord = le::getU32(in + kBitrateWord);
    h.bitrateText = le::getText(in + kBitrateText, kBitrateTextWidth);
    h.netNumber = le::getI32(in + kNetNumber);
    // The array's own size sets how much is read, so resizing idMap in the struct would change
    // what is taken from the file.
    std::copy_n(in + kIdMap, h.idMap.size(), h.idMap.begin());
    h.ext29Enabled = in[kExt29Enabled];
    // Read back as raw memory, so it gives the right fields only where the struct has the layout
    // it was written with.
    h.interfaceStatus = decodeLogInterfaceStatus(in + kInterfaceStatus);
    h.folder = le::getText(in + kFolder, kFolderWidth);
    h.fileName = le::getText(in + kFileName, kFileNameWidth);
    h.interfaceBlockSize = le::getU32(in + kInterfaceBlockSize);
    h.timestampFrequency = le::getU64(in + kTimestampFrequency);
    h.controllerType = in[kControllerType];
    h.controllerClock = le::getU32(in + kControllerClock);
    h.boardSerial = le::getU32(in + kBoardSerial);
    h.singleErrorEnabled = in[kSingleError];
    h.extendedFeatures = le::getU32(in + kExtendedFeatures);
    h.secondFirmwareVersion = le::getU16(in + kSecondFirmware);
    h.transceiverType = in[kTransceiver];
    h.serial = le::getI32(in + kSerial);
    h.preTrigger = in[kPreTrigger];
    std::copy_n(in + kGuid, h.guid.size(), h.guid.begin());
    h.idDescriptionPath = le::getText(in + kIdDescriptionPath, kIdDescriptionWidth);
    h.osVersion = decodeLogOsVersion(in + kOsVersion);
    h.programMajor = le::getU32(in + kProgramMajor);
    h.programMinor = le::getU32(in + kProgramMinor);
    h.startTrigger = le::getText(in + kStartTrigger, kTriggerTextWidth);
    h.endTrigger = le::getText(in + kEndTrigger, kTriggerTextWidth);
    h.appendMode = in[kAppend];
    h.fileKind = in[kFileKind];
    // For a short header the long fields keep the values a new LogFileHeader starts with. Nothing
    // past the short part is touched, so a buffer of just that size is enough.
    if (size < kLogHeaderSize)
        return h;
    h.bitrateDetails = decodeLogBitrateDetails(in + kBitrateDetails);
    for (std::size_t i = 0; i < h.magic.size(); ++i)
        h.magic[i] = le::getU32(in + kMagic + 4 * i);
    h.formatMajor = le::getU32(in + kFormatMajor);
    h.formatMinor = le::getU32(in + kFormatMinor);
    h.programName = le::getText(in + kProgramName, kProgramNameWidth);
    h.bitrateSelection = decodeLogBitrateSelection(in + kBitrateSelection);
    h.retransmissionOptions = le::getU32(in + kRetransmission);
    // Read with the ordinary text helper although the encoder uses a special one; both are given
    // the same field width.
    h.bitrateConfigName = le::getText(in + kConfigName, kConfigNameWidth);
    return h;
}

}  // namespace processing
