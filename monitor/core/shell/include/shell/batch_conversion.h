#pragma once

#include <string>

// The batch runs of the command line; each reports in its own message box
// and returns the process's exit code (0 when everything converted).

// --dbconvert: a DBC database to a semicolon-separated table.
int RunDbcConversion(const std::string& inputPath, const std::string& outputPath);

// --convert: binary logs to text logs.
int ConvertLogFilesToText(const class CMonitorCommandLineInfo& commandLine);
