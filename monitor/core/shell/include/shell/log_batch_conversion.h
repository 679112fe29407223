#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CMonitorCommandLineInfo;

// What the --convert batch run needs of the text-log conversion.
class LogTextConversion {
public:
    using HeaderId = std::array<std::uint8_t, 16>;

    virtual ~LogTextConversion() = default;
    virtual bool Available() const = 0;
    virtual void LoadIdDescriptions(const std::string& path) = 0;
    // Loads the plug-in named with the profile's settings; false when it
    // cannot be used (the conversions then run without it).
    virtual bool LoadPlugin(const std::string& name, const std::string& profile) = 0;
    // Converts one binary log, silently; lastHeaderId goes from file to
    // file within a group. False for an invalid file.
    virtual bool ConvertFile(const std::string& input, const std::string& output, HeaderId& lastHeaderId) = 0;
};

struct LogBatchReport {
    int found = 0;  // entries the names on the command line matched
    int converted = 0;
    int invalid = 0;
    std::string text;
    unsigned icon = 0;  // message-box icon flags
};

// Pre-trigger files first, then by name without "-pretrig", then by extension.
bool ConvertsBefore(const std::string& a, const std::string& b);

// Converts the files and folders given after --convert (wild cards
// allowed): each folder's binary logs as one group, then every other named
// file that is no text log as one more group. profile is the profile of
// the run (the command line's, else the monitor INI file).
LogBatchReport ConvertLogFiles(const CMonitorCommandLineInfo& commandLine, const std::string& profile, bool lin,
                               LogTextConversion& conversion);
