#pragma once

#include <cstdint>

namespace vylan {

// How a canIoctl command reaches the driver.
struct IoctlRoute {
    enum class Argument {
        None,  // no record
        In,  // the argument is read
        Out,  // the argument is written
        InOut,  // read, then overwritten in place
        RxTimeout,  // an int32 in: the timeouts record {-1, value}
        TxTimeout,  // an int32 in: the timeouts record {value, -1}
    };
    uint32_t command;
    uint32_t controlCode;  // 0: the virtual board does not support the command
    Argument argument;
    uint32_t size;  // bytes of the argument's record
};

// The route of a command; null for a command the library does not know.
const IoctlRoute* findIoctlRoute(uint32_t command);

}  // namespace vylan
