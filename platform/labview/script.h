#pragma once

#include "labview/bridge.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The stand-in host's scripts: each line "THREAD CALL ARGUMENTS..." runs on
// the host thread of that name, in order with the thread's other lines, while
// the threads run side by side as LabVIEW's execution threads do; the thread
// "main" runs before all others and the thread "end" after them. Blank lines
// and lines beginning with "#" are skipped. Calls:
//   open PATH NET BAUD      CanProjectOpen (-1 takes the file's)
//   close SLOT              CanProjectClose
//   update SLOT NAME VALUE  CanSignalUpdate
//   poll SLOT NAME          CanSignalPoll, prints the value
//   trigger SLOT NAME       CanSignalTrigger
//   object SLOT ID          CanObjectPoll, prints len and data
//   send SLOT ID LEN DATA   CanObjectSend
//   repeat N CALL ...       the call N times, printing the last result
// Each call prints "THREAD CALL -> RESULT [outputs]" on its own line.
namespace labview {

using Script = std::map<std::string, std::vector<std::vector<std::string>>>;

Script parseScript(std::istream& in);

// Runs every thread of the script; false when a line is not understood.
bool runScript(Bridge& bridge, const Script& script, std::ostream& out);

}  // namespace labview
