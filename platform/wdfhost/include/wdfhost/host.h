#pragma once

#include "wdfhost/framework.h"

#include <string>

namespace wdf {

// The driver's entry: it registers its callbacks with driver.create().
using DriverEntryFunction = NTSTATUS (*)(Driver& driver, const std::string& registryPath);

// Exit codes of the host program.
constexpr int kHostExitOk = 0;
constexpr int kHostExitFailed = 1;
constexpr int kHostExitUsage = 2;
constexpr int kHostExitAlreadyRunning = 3;  // another host serves the runtime folder

// The main function of a host program around the given driver:
//   phantbusd [--detach]        serve the runtime folder until SIGTERM or
//                               until the folder disappears; detached, in
//                               the background with the event log in its
//                               file only
//   phantbusd --control suspend|resume|remove [--net N]
//                               send a host command for net N's board (42)
int hostMain(int argc, char** argv, DriverEntryFunction entry);

}  // namespace wdf
