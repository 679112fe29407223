#pragma once

namespace vibridge {

// Writes a diagnostic message through the hosting LabVIEW's DbgPrintf, or
// to standard error when the host offers none.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vibridge
