#pragma once

// Reading the library's client table the way its callers do.

#include "nodix/nodix.h"

#include <array>
#include <cstring>
#include <string>

namespace nodixtest {

inline std::string deviceName(int client)
{
    char text[255];
    NodixOptDesc desc{NODIX_OPT_DEVICENAME, 0, sizeof text, NODIX_VT_STRING};
    return nodixGetConfData(client, &desc, text) == NODIX_OK ? std::string(text) : std::string("?");
}

inline int clientCount()
{
    int count = -1;
    nodixGetNumClients(&count);
    return count;
}

// The 1-based index of the device with that MAC, or 0.
inline int clientWithMac(const uint8_t* mac)
{
    for (int client = 1; client <= clientCount(); ++client) {
        std::array<uint8_t, 6> stored{};
        NodixOptDesc desc{NODIX_OPT_MAC, 0, 6, NODIX_VT_MAC};
        if (nodixGetConfData(client, &desc, stored.data()) == NODIX_OK && std::memcmp(stored.data(), mac, 6) == 0)
            return client;
    }
    return 0;
}

}  // namespace nodixtest
