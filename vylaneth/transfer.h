// Per-handle reception and transmission, the identifier filter and the
// dispatch of gateway records to the handles.
#pragma once

#include "context.h"

namespace vylaneth {

uint32_t canEthReceive(VylanPluginRecord* record, void* records, int32_t* count, bool timestamped, bool blocking);
uint32_t canEthTransmit(VylanPluginRecord* record, const CMSG* frames, int32_t* count, bool blocking);
uint32_t canEthIdUpdate(int32_t identifier, VylanPluginRecord* record, bool sendCommand);
// On the receive thread, under the context mutex.
void dispatchGatewayFrame(CanEthContext& context, const uint8_t* record);
// Abort flags 0x4 (receive) and 0x2 (transmit): wake the blocked caller.
void abortReceive(CanEthHandle& handle);
void abortTransmit(CanEthHandle& handle);
// After a reconnection: frames not yet confirmed are dropped.
void resetTransmitQueues(CanEthContext& context);
void rxTimeoutTimer(QormTimer timer, void* handle);
void txTimeoutTimer(QormTimer timer, void* handle);
int filterIndexOf(uint32_t identifier);
uint32_t gatewayWordOf(int filterIndex);

}  // namespace vylaneth
