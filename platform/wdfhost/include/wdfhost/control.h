#pragma once

#include "wdfhost/ntstatus.h"
#include "wdfhost/wire.h"

#include <filesystem>

namespace wdf {

// Sends a host command for the board behind a device socket and waits for
// its answer; STATUS_NO_SUCH_DEVICE when no host answers there.
NTSTATUS sendHostCommand(const std::filesystem::path& socket, wire::HostCommand command);

}  // namespace wdf
