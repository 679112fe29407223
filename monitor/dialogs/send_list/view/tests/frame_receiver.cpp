// Receives every frame of a virtual net in a process of its own, as another
// program on the bus would: frame_receiver <net> <output file>
// It writes "ready" once it reads, then one line per frame: identifier,
// length byte, the first eight data bytes (hexadecimal) and the time stamp,
// each line flushed. It runs until it is killed, or its net is gone (the
// driver host of a killed test ends with the test's folders).
#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int32_t net = std::atoi(argv[1]);
    std::FILE* out = std::fopen(argv[2], "w");
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (!out || canOpen(net, 0, 1, 16384, 0, 100, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "frame_receiver: cannot open net %d\n", net);
        return 1;
    }
    for (int32_t id = 0; id < 0x800; ++id)
        canIdAdd(handle, id);
    std::fprintf(out, "ready\n");
    std::fflush(out);
    for (;;) {
        CMSG_T frames[256];
        int32_t count = 256;
        const VYLAN_RESULT result = canReadT(handle, frames, &count, nullptr);
        if (result == VYLAN_WRONG_DEVICE_STATE)
            return 0;
        if (result != VYLAN_SUCCESS)
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const CMSG_T& f = frames[i];
            std::fprintf(out, "%X %02X %02X%02X%02X%02X%02X%02X%02X%02X %llu\n", static_cast<unsigned>(f.id), f.len,
                         f.data[0], f.data[1], f.data[2], f.data[3], f.data[4], f.data[5], f.data[6], f.data[7],
                         static_cast<unsigned long long>(f.timestamp));
        }
        std::fflush(out);
    }
}
