#pragma once

#include <string>

namespace devmgr {

// Loads the library (by name on the library search path, or by path), and
// calls the entry as a command: (window, module, command line, show flag).
// Answers the exit code: 0, or 1 with the reason on standard error.
int runExport(const std::string& library, const std::string& entry, const std::string& commandLine);

}  // namespace devmgr
