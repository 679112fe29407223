// One command to the gateway and its reply.
#pragma once

#include "context.h"

namespace vylaneth {

enum class Exchange { Synchronous, Asynchronous };

// Sends command with requestLength payload bytes and copies the reply into
// payload: min(reply, *length) bytes with a length pointer (which then gets
// the reply's length when it fits), else min(reply, requestLength).
// With a record, a record closed meanwhile gives 38.
uint32_t canEthSendCmd(void* payload, int32_t* length, const VylanPluginRecord* record, uint32_t command,
                       int32_t requestLength, CanEthContext& context, Exchange mode);

// The receive thread hands each reply here.
void deliverReply(CanEthContext& context, const uint8_t* record, long size);
void wakeCommandWaiter(CanEthContext& context);
void cmdTimeoutTimer(QormTimer timer, void* context);

}  // namespace vylaneth
