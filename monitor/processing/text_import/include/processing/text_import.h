#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "processing/log_records.h"

// Importing a text log or saved-frames text into a binary log file, so that
// the log-file viewer can show it like any binary log.
namespace processing {

// What a long load asks the user: true when loading is to stop. It is
// asked every 1000 lines or records.
using LoadAbortQuestion = std::function<bool()>;

struct TextImportRequest {
    std::string sourcePath;  // named in the collected header
    std::string destinationPath;  // the binary log written
    LoadAbortQuestion askAbort;  // none: the import cannot be stopped
    bool linMode = false;
    ProgramVersion programVersion{kLogFormatMajor, kLogFormatMinor};  // named in the header
};

struct TextImportResult {
    bool imported = false;
    bool aborted = false;
    std::uint8_t controllerType = 255;  // from a "[SC]" line; 255 unknown
    std::string headerText;  // the tagged header lines, CR LF ended
    std::string message;  // why not imported
};

// Reads the text line by line and writes every frame line as a frame
// record; the binary file stays even when it holds no frame.
TextImportResult ImportTextLog(std::FILE* text, const TextImportRequest& request);

}  // namespace processing
