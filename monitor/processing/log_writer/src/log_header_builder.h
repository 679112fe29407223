#pragma once

#include <ctime>
#include <string>

#include "processing/log_records.h"

namespace processing {

class CTriggerSettings;
struct LogRunInfo;

struct LogHeaderSource {
    const LogRunInfo* runInfo = nullptr;
    const CTriggerSettings* triggerSettings = nullptr;  // may be none
    std::string folder;  // of the configured path
    std::string fileName;  // configured name with extension, without serial or date
    std::string idDescriptionPath;
    bool appendMode = false;
    std::uint8_t fileKind = kLogFileKindLog;
    std::time_t startTime = 0;
};

// The header of a new logging run, with a fresh run identifier; serial -1
// and the main-file mark, which the writer adjusts per file.
LogFileHeader buildLogFileHeader(const LogHeaderSource& source);

// The operating system as the header's version record describes it here:
// the platform fields stay 0 and the text names the system and release.
LogOsVersion currentOsVersion();

}  // namespace processing
