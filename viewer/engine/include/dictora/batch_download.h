#pragma once

#include "dictora/command_line.h"

#include <QString>

// The batch mode -txdom: the whole file named on the command line is
// downloaded into one object, and the program ends.
namespace dictora {

struct BatchResult {
    QString message;  // empty on success, else the one message to show
    int exitCode = 0;
};

// Checks net 0-255, node 1-127 (1-255 when both bases leave room for it),
// index 0-0xFFFF and subindex 0-255 before anything goes on the bus.
BatchResult DownloadFileToDomain(const CommandLineSettings& settings);

}  // namespace dictora
