// The gateway simulator as a program of its own, for trying the plug-in by
// hand: serves on 127.0.0.1 and prints its port, until standard input ends.
#include "gateway_sim.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    gatewaysim::GatewaySim gateway;
    std::printf("%u\n", unsigned(gateway.port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "drop")
            gateway.dropConnection();
        else if (line == "restart")
            gateway.restartWithoutBitrate();
    }
    return 0;
}
