#pragma once

// Node requests of an open file: the sub-codes that concern its whole net
// (bit rate, bus statistics and the bus-load interval, time stamps, the
// information and controller records, the board codes). The I/O-control
// interface calls this with the net's fast mutex held, after its own checks
// (attached handle, buffer sizes, net state), and completes the request
// with the result and `written` bytes of information.

#include "phantbus/ntstatus.h"

#include <cstddef>
#include <cstdint>

namespace phantbus {

struct FILE_CONTEXT;

// input and output may be the one buffer of a buffered request. When the
// board answers later, the call waits for it with the mutex released.
NTSTATUS orvekcanNodeIoctl(FILE_CONTEXT* file, uint32_t subCode, const void* input, size_t inputLength, void* output,
                           size_t outputLength, size_t& written);

}  // namespace phantbus
