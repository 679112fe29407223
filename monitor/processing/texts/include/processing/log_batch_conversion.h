#pragma once

#include <string>
#include <vector>

#include "processing/log_to_text.h"

// The batch conversion of log files to text that the monitor runs for its
// command-line option --convert: no window, every file converted silently,
// one report at the end.
namespace processing {

struct BatchConvertOptions {
    const CIdDescriptionMap* idMap = nullptr;
    const ConversionPlugin* plugin = nullptr;  // context index 2 (conversion on request)
    bool linMode = false;  // folders give their ".linlog" files instead of ".qrmlog"
    TimeDisplaySettings time = CurrentTimeDisplaySettings();
    bool statistics = true;
    ProgramVersion runningVersion{kLogFormatMajor, kLogFormatMinor};
};

struct BatchConvertFailure {
    std::string file;
    std::string message;
};

struct BatchConvertResult {
    int found = 0;  // entries the names matched ("No files found." when 0)
    int converted = 0;
    int invalid = 0;
    std::vector<std::string> textFiles;  // the text files written, in order
    std::vector<BatchConvertFailure> failures;  // not part of the report; for logs and tests
    std::string caption = "Lumora ASCII conversion";
    std::string message;  // the report
    bool warning = false;  // the report carries a warning icon
    int exitCode = 0;  // 0 when files were found and all converted
};

// Converts the files that the names match (wild cards allowed). A folder
// converts its own log files (not its subfolders') as one group; the other
// files that do not end in ".txt" form a group of their own. Within a group
// pre-trigger files come first, then the files by name, then by extension.
// Each file's text goes next to it with the extension ".txt".
BatchConvertResult ConvertLogFilesToText(const std::vector<std::string>& names, const BatchConvertOptions& options);

}  // namespace processing
