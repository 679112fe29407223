#pragma once

// Device files for the simulator, shared by the library's network tests.

#include "nodix/nodix.h"

#include <cstdint>
#include <string>

namespace nodixtest {

inline const uint8_t kFirstMac[6] = {0x02, 0, 0, 0, 0, 0x01};
inline const uint8_t kSecondMac[6] = {0x02, 0, 0, 0, 0, 0x02};
inline const uint8_t kThirdMac[6] = {0x02, 0, 0, 0, 0, 0x03};

// A device with every kind of option: current and configured values, a
// read-only one, an extended property with its description and an option
// of a value type nobody knows.
inline std::string richDevice(const std::string& name = "TenLetters", const std::string& extra = "")
{
    return "device 02:00:00:00:00:01\n"
           "option 1 0 1 " +
           name +
           "\n"
           "option 2 0 1 SN-0001\n"
           "option 3 0 2 192.0.2.10\n"
           "option 0x83 0 2 192.0.2.20\n"
           "option 7 0 0x84 0x01020304\n"
           "option 64 1 4 42\n"
           "option 65 1 0x81 Speed\n"
           "option 20 0 9 01 02 03\n" +
           extra;
}

inline std::string plainDevice(const std::string& mac, const std::string& name, const std::string& extra = "")
{
    return "device " + mac + "\noption 1 0 1 " + name + "\n" + extra;
}

}  // namespace nodixtest
