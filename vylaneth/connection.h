// The connection to a gateway and the context's three threads.
#pragma once

#include "context.h"

namespace vylaneth {

// Under the context mutex: closes the connection and aborts blocked reads
// and writes with 995.
void dropConnection(CanEthContext& context);
uint32_t startComThreads(CanEthContext& context);
// With the context mutex held by the caller (released while waiting).
int endComThreads(CanEthContext& context);

}  // namespace vylaneth
