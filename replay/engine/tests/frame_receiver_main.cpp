// Test driver: receives every frame of a net in a process of its own and
// writes the records (CMSG_X, with the driver's receive time stamps) to a
// file. Usage: rewynd_frame_receiver NET OUTFILE READYFILE IDLE_MS
// It creates READYFILE once it listens, and ends when no frame came for
// IDLE_MS after the first one (or after 60 s without any).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vylan/vylan.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s NET OUTFILE READYFILE IDLE_MS\n", argv[0]);
        return 2;
    }
    const int net = std::atoi(argv[1]);
    const int idleMs = std::atoi(argv[4]);
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, VYLAN_MODE_FD, 1, 16384, 0, idleMs, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "rewynd_frame_receiver: cannot open net %d\n", net);
        return 1;
    }
    std::int32_t count = 2048;
    canIdRegionAdd(handle, 0, &count);
    std::uint32_t allCare = 0x1FFFFFFF;
    canIoctl(handle, VYLAN_IOCTL_SET_29BIT_MASK, &allCare);
    canIdAdd(handle, VYLAN_IDFLAG_29BIT);

    std::FILE* out = std::fopen(argv[2], "wb");
    std::FILE* ready = std::fopen(argv[3], "w");
    if (!out || !ready)
        return 1;
    std::fclose(ready);

    std::vector<CMSG_X> frames(4096);
    bool any = false;
    int idleRounds = 0;
    const int startRounds = 60000 / (idleMs > 0 ? idleMs : 1);
    for (;;) {
        std::int32_t len = static_cast<std::int32_t>(frames.size());
        const VYLAN_RESULT result = canReadX(handle, frames.data(), &len, nullptr);
        if (result == VYLAN_SUCCESS && len > 0) {
            any = true;
            idleRounds = 0;
            std::fwrite(frames.data(), sizeof(CMSG_X), static_cast<std::size_t>(len), out);
            std::fflush(out);  // a test counts what has arrived while it runs
            continue;
        }
        if (result != VYLAN_RX_TIMEOUT || any || ++idleRounds > startRounds)
            break;
    }
    std::fclose(out);
    canClose(handle);
    return 0;
}
