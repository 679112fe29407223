#pragma once

#include <string>

class CMonitorCommandLineInfo;
class PluginHost;

// The batch runs of the command line; each reports in its own message box
// and returns the process's exit code (0 when everything converted).

// --dbconvert: a DBC database to a semicolon-separated table.
int RunDbcConversion(const std::string& inputPath, const std::string& outputPath);

// --convert: binary logs to text logs, with the ID description file and
// plug-in of the command line, else of its profile (else of the monitor
// INI file).
int ConvertLogFilesToText(const CMonitorCommandLineInfo& commandLine, PluginHost& plugins);
