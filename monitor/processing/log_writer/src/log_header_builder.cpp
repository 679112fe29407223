/*
 * Fills in the header record for a new logging run from the run's information, the optional
 * trigger settings and the names handed over by the writer. The builder starts from a default
 * header and lets small helpers fill the interface, bitrate and time groups, then sets the
 * remaining fields itself. It keeps no state, but each call draws a new random identifier, so one
 * result has to be shared by the files of a run that should carry the same one.
 */
#include "log_header_builder.h"

#include <sys/utsname.h>

#include <random>

#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

namespace processing {

namespace {

std::array<std::uint8_t, 16> newRunIdentifier()
{
    std::random_device random;
    std::array<std::uint8_t, 16> guid{};
    // Each 32-bit random value supplies four bytes, lowest byte first, so four draws fill the 16
    // bytes.
    for (std::size_t i = 0; i < guid.size(); i += 4) {
        const std::uint32_t value = random();
        for (std::size_t j = 0; j < 4; ++j)
            guid[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
    }
    guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x40);  // version 4, random
    // Forces the top two bits to binary 10, the standard UUID variant; 0xFF becomes 0xBF.
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
    return guid;
}

void setStartTime(LogFileHeader& header, std::time_t start)
{
    header.startTime = static_cast<std::uint32_t>(start);
    // tzset must run first, as it sets the daylight and timezone globals read next. The offset
    // counts seconds west of UTC, so one hour east gives -3600.
    tzset();
    header.daylight = daylight;
    header.timezoneOffset = static_cast<std::int32_t>(timezone);
    std::tm local{};
    // A start time of 0, or a failed conversion, leaves the local time fields at their defaults.
    if (start == 0 || !localtime_r(&start, &local))
        return;
    // These are the raw tm values: months count from 0 and years from 1900.
    header.localTime = {local.tm_sec,  local.tm_min,  local.tm_hour, local.tm_mday, local.tm_mon,
                        local.tm_year, local.tm_wday, local.tm_yday, local.tm_isdst};
}

void setBitrate(LogFileHeader& header, const LogRunInfo& info)
{
    header.bitrateWord = info.bitrateWord;
    header.bitrateDetails = info.bitrateDetails;
    header.bitrateSelection = info.bitrateSelection;
    header.retransmissionOptions = info.retransmissionOptions;
    header.bitrateConfigName = info.bitrateConfigName.substr(0, log_header::kConfigNameWidth);
    // Listen-only on an FD bitrate has its own marker value. The details decide whether it
    // applies; the separate bitrate word is changed only if it held the FD marker too.
    if (header.bitrateDetails.baud == kBitrateWordFd && (header.bitrateSelection.flags & kBitrateSelectionListenOnly)) {
        header.bitrateDetails.baud = kBitrateWordFdListenOnly;
        if (header.bitrateWord == kBitrateWordFd)
            header.bitrateWord = kBitrateWordFdListenOnly;
    }
    header.bitrateText = info.bitrateText;
}

void setInterface(LogFileHeader& header, const LogRunInfo& info, const CTriggerSettings* trigger)
{
    header.interfaceStatus = info.interfaceStatus;
    header.interfaceBlockSize = log_header::kInterfaceBlockSize29;
    // Without trigger settings, the fields taken from this copy get its default values.
    const TriggerInterfaceCopy copy = trigger ? trigger->interfaceCopy : TriggerInterfaceCopy{};
    header.timestampFrequency = copy.timestampFrequency;
    header.controllerType = copy.controllerType;
    header.controllerClock = copy.controllerClock;
    header.boardSerial = copy.boardSerial;
    header.singleErrorEnabled = copy.singleErrorEnabled ? 1 : 0;
    header.extendedFeatures = info.extendedFeatures;
    header.secondFirmwareVersion = info.secondFirmwareVersion;
    header.transceiverType = info.transceiverType;
}

}  // namespace

LogOsVersion currentOsVersion()
{
    LogOsVersion version;
    struct utsname name { };
    // If uname fails, the text stays as LogOsVersion initialises it.
    if (uname(&name) == 0)
        version.servicePack = std::string(name.sysname) + " " + name.release;
    return version;
}

LogFileHeader buildLogFileHeader(const LogHeaderSource& source)
{
    // runInfo must not be null, since it is dereferenced unchecked; triggerSettings may be.
    const LogRunInfo& info = *source.runInfo;
    LogFileHeader header;
    setInterface(header, info, source.triggerSettings);
    header.folder = source.folder;
    header.fileName = source.fileName;
    header.guid = newRunIdentifier();
    header.idDescriptionPath = source.idDescriptionPath;
    setBitrate(header, info);
    header.netNumber = info.netNumber;
    for (unsigned id = 0; id < info.idEnableStates.size(); ++id)
        if (info.idEnableStates[id] == 2)
            setIdMapBit(header.idMap, id);
    header.ext29Enabled = info.ext29Disabled ? 0 : 1;
    setStartTime(header, source.startTime);
    header.osVersion = currentOsVersion();
    header.appendMode = source.appendMode ? 1 : 0;
    header.fileKind = source.fileKind;
    header.programMajor = info.programVersion.major;
    header.programMinor = info.programVersion.minor;
    header.magic = kLogMagic;
    header.formatMajor = kLogFormatMajor;
    header.formatMinor = kLogFormatMinor;
    header.programName = kLogProgramName;
    const CTriggerSettings* trigger = source.triggerSettings;
    // Settings with triggerMode off are treated like absent ones, and both summaries read "none".
    const bool triggerSet = trigger && trigger->triggerMode;
    header.startTrigger = triggerSet ? trigger->StartSummary() : "none";
    header.endTrigger = triggerSet ? trigger->EndSummary() : "none";
    return header;
}

}  // namespace processing
