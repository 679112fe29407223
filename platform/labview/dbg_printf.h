#pragma once

#include <string>

// The stand-in host's debug window: DbgPrintf, exported by the host program
// as LabVIEW exports it, writes each message to standard error or, once a
// file is chosen, appends it there.
namespace labview {

void setDebugFile(const std::string& path);

}  // namespace labview
