#pragma once

#include "wdfhost/ntstatus.h"
#include "wdfhost/wire.h"

#include <filesystem>
#include <string>

namespace wdf {

// Sends a host command, with its payload, to a device socket or the host's
// control socket and waits for its answer; STATUS_NO_SUCH_DEVICE when no
// host answers there.
NTSTATUS sendHostCommand(const std::filesystem::path& socket, wire::HostCommand command,
                         const std::string& payload = {});

}  // namespace wdf
