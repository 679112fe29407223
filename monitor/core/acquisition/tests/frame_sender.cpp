// Sends frames on a virtual net from a process of its own, as another
// program on the bus would: frame_sender <net> <count> [first id]
// Frame i carries identifier first + i % 0x100 and i in its first four
// bytes; after them come one remote frame (id 0x7F0, DLC 3) and one
// 29-bit frame (0x1234567, DLC 2). Exits 0 when all were sent.
#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int32_t net = std::atoi(argv[1]);
    const int32_t count = std::atoi(argv[2]);
    const int32_t first = argc > 3 ? int32_t(std::strtol(argv[3], nullptr, 0)) : 0x100;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, 0, 16384, 1, 0, 0, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "frame_sender: cannot open net %d\n", net);
        return 1;
    }
    std::vector<CMSG> frames(size_t(count) + 2);
    for (int32_t i = 0; i < count; ++i) {
        CMSG& frame = frames[size_t(i)];
        frame.id = first + i % 0x100;
        frame.len = 8;
        std::memcpy(frame.data, &i, sizeof i);
    }
    frames[size_t(count)].id = 0x7F0;
    frames[size_t(count)].len = VYLAN_LEN_RTR | 3;
    frames[size_t(count) + 1].id = VYLAN_IDFLAG_29BIT | 0x1234567;
    frames[size_t(count) + 1].len = 2;
    int32_t sent = 0;
    const int32_t total = count + 2;
    while (sent < total) {
        int32_t len = std::min<int32_t>(total - sent, 1000);
        const VYLAN_RESULT result = canWrite(handle, &frames[size_t(sent)], &len, nullptr);
        if (result != VYLAN_SUCCESS) {
            std::fprintf(stderr, "frame_sender: write failed 0x%X\n", result);
            return 1;
        }
        sent += len;
    }
    canClose(handle);
    return 0;
}
