#pragma once

#include <cstdint>
#include <string>

// The program version as the monitor reports it (remote command "info",
// profile header): major and minor, where a file version "8, 7, 3, 0"
// gives 8 and 73.
struct ProgramVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// The version read from a "FileVersion" text: commas become points, blanks
// are dropped, then one digit per field is read; a text that cannot be
// read gives 0.0.
ProgramVersion ParseFileVersion(const std::string& fileVersion);

// The "FileVersion" text compiled into the program.
const char* FileVersionText();

// The version of this program, read once from its "FileVersion" text.
ProgramVersion GetProgramVersion();
