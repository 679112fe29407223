#pragma once

#include "send_engine/send_engine.h"

// The send engine over the libvylan this program links, and the other side
// of the net that sees what it sends: for tests and benchmarks against the
// driver host.

sendengine::SendEntryPoints linkedSendEntryPoints();

// Opens a handle on the net at 1 Mbit/s that takes every 11-bit identifier
// (0x000-0x7FF), with a 16384-frame receive queue and the given read time-out.
VYLAN_RESULT openStandardIdReceiver(std::int32_t net, std::int32_t readTimeoutMs, VYLAN_HANDLE& handle);
