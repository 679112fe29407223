// Reads what the driver reports about a net's bit rate, as another program
// on the net would: bitrate_details_reader <net>
// Prints "<nominal bit/s> <data bit/s> <bit-rate word in hex>".
#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int32_t net = std::atoi(argv[1]);
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, VYLAN_MODE_FD, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "bitrate_details_reader: cannot open net %d\n", net);
        return 1;
    }
    BitrateDetails details{};
    const VYLAN_RESULT result = canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details);
    canClose(handle);
    if (result != VYLAN_SUCCESS)
        return 1;
    std::printf("%u %u %X\n", details.rate, details.rate_d, details.baud);
    return 0;
}
