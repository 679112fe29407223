#pragma once

#include <string>

// LIN mode: set once at start-up after the command line is parsed; every
// part of the monitor reads it to choose LIN or CAN names, limits and open
// flags.
bool IsLinMode();
void SetLinMode(bool lin);

// LIN mode is chosen by --lin or by a program file name whose name (without
// extension), in lower case, contains "_lin".
bool SelectsLinMode(bool linOption, const std::string& programName);
