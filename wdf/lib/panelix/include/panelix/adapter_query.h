#pragma once

#include <cstdint>
#include <string>

// What the adapter of a net reports through the VYLAN library, which is
// loaded by name ("libvylan.so" on the library search path) for the query
// only: the page works without it.
namespace panelix {

struct AdapterInfo {
    bool answered = false;  // the library, its entries and a handle could be used
    std::string driverVersion = "n/a";
    std::string firmwareVersion = "n/a";
    std::string hardwareVersion = "n/a";
    std::string serialNumber = "n/a";
    std::string timestampFrequency = "n/a";
    std::string controller = "n/a";
    std::uint32_t capabilities = 0;
    std::uint16_t boardStatus = 0;
    std::uint16_t driverVersionWord = 0;
    int ports = 0;
    int linPorts = 0;
    bool firmwareUpdate = false;
};

inline constexpr const char* kVylanLibrary = "libvylan.so";

// Opens a handle on the net, asks for status, serial number, time-stamp
// frequency, bit-rate details and interface information, and closes it.
// What fails stays "n/a"; reasons go to standard error.
AdapterInfo queryAdapterInfo(int net);

}  // namespace panelix
