#pragma once

// A framework request carried into the core: the core works on a request of
// its own with a copy of the buffer, and hands its result back to the
// framework request when it completes it, now or later.

#include "phantbus/request.h"
#include "wdfhost/framework.h"

#include <cstdint>
#include <memory>

namespace orvekcan {

// The request's one buffer of max(input, output) bytes, the input first;
// null when both lengths are 0.
uint8_t* requestBuffer(wdf::Request& request);

// The core's request for a framework request that the core completes at
// once (a send, a take).
std::shared_ptr<phantbus::Request> bridgeRequest(wdf::Request& request);

// The same for a request that may pend (a write, a read): a cancel of the
// framework request reaches the core's request. Null when the framework
// request was cancelled already; it is then completed with STATUS_CANCELLED.
std::shared_ptr<phantbus::Request> bridgeCancelableRequest(wdf::Request& request);

// The framework request's input as a core request that only carries it
// (a transmit-object request, which the core never completes itself).
std::shared_ptr<phantbus::Request> inputOnlyRequest(wdf::Request& request);

}  // namespace orvekcan
