// I/O control and status of a handle.
#pragma once

#include "context.h"

namespace vylaneth {

uint32_t canEthIoctl(VylanPluginRecord* record, uint32_t code, void* argument);
uint32_t canEthStatus(VylanPluginRecord* record, CAN_IF_STATUS* status);

}  // namespace vylaneth
