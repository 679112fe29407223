#pragma once

#include <string>

// Batch conversion of a DBC database into a semicolon-separated table (one
// line per signal, CR LF line ends). Touches nothing but the two files; the
// table replaces the output file only when it is complete.

constexpr const char* kDbcConvertCaption = "Lumora CAN-DBC Convert";

struct DbcConvertResult {
    int exitCode;  // 0 converted, 1 failed
    std::string message;  // the report: the error texts, or the success text
};

DbcConvertResult ConvertDbcToCsv(const std::string& inputPath, const std::string& outputPath);
