// A client that opens a file on the device socket given, parks one request
// and waits to be killed: the host must survive its death.

#include "test_driver_codes.h"
#include "wire_client.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wdfhost_park_client <socket>\n");
        return 2;
    }
    WireClient client(argv[1]);
    const uint32_t file = client.open();
    if (!file)
        return 1;
    client.send(wdf::wire::Kind::DeviceControl, file, kTestPark);
    for (;;)
        pause();
}
