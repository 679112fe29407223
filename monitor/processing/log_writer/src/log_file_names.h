#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// How the log writer names its files: the configured path split into
// folder, base name and extension; date prefixes; split series with
// five-digit serials; pre-trigger companions.
namespace processing {

struct LogPathParts {
    std::string folder;  // with its trailing separator, empty for a bare name
    std::string baseName;
    std::string extension;  // with the dot; the default one when the path has none
};

LogPathParts splitLogPath(const std::string& path, bool linMode);

// The local date and time put in front of base names: "%Y%m%d-%H%M%S-".
std::string logDatePrefix(std::time_t now);

std::string logFileName(const LogPathParts& parts, bool preTrigger);
std::string logSeriesFileName(const LogPathParts& parts, bool preTrigger, std::uint32_t serial);

// Whether any file of a split series (main or pre-trigger) exists.
bool logSeriesExists(const LogPathParts& parts);
// The serial that continues an existing series: one above the highest
// serial of either the main or the pre-trigger files, 0 when there is none.
std::uint32_t nextLogSeriesSerial(const LogPathParts& parts);

}  // namespace processing
