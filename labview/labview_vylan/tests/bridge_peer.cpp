// Another process on the bridge's net.
//   bridge_peer NET send ID LEN BYTE...   one frame (LEN may carry 0x10)
//   bridge_peer NET read ID               waits for a frame, prints "len data.."
//   bridge_peer NET flood COUNT IDS       COUNT frames over ids 1..IDS

#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int send(VYLAN_HANDLE handle, int argc, char** argv)
{
    CMSG frame{};
    frame.id = static_cast<int32_t>(std::strtoul(argv[3], nullptr, 0));
    frame.len = static_cast<uint8_t>(std::strtoul(argv[4], nullptr, 0));
    // At most eight data bytes are taken; further arguments are ignored and missing bytes stay 0.
    for (int i = 5; i < argc && i < 13; ++i)
        frame.data[i - 5] = static_cast<uint8_t>(std::strtoul(argv[i], nullptr, 0));
    int32_t count = 1;
    // Becomes the exit code: 0 only when the driver accepted the one frame.
    return canSend(handle, &frame, &count) == VYLAN_SUCCESS && count == 1 ? 0 : 1;
}

int read(VYLAN_HANDLE handle, char** argv)
{
    const int32_t id = static_cast<int32_t>(std::strtoul(argv[3], nullptr, 0));
    if (canIdAdd(handle, id) != VYLAN_SUCCESS)
        return 1;
    std::printf("ready\n");
    // Output to a file is buffered, so without the flush a parent waiting for "ready" wouldn't see
    // it before the frame arrives.
    std::fflush(stdout);
    CMSG frame{};
    int32_t count = 1;
    if (canRead(handle, &frame, &count, nullptr) != VYLAN_SUCCESS || count != 1)
        return 1;
    std::printf("%u", frame.len);
    // Prints all eight bytes whatever the length says, so the output has a fixed shape.
    for (const uint8_t byte : frame.data)
        std::printf(" %u", byte);
    std::printf("\n");
    return 0;
}

int flood(VYLAN_HANDLE handle, char** argv)
{
    const long total = std::strtol(argv[3], nullptr, 0);
    const int ids = std::atoi(argv[4]);
    std::vector<CMSG> frames(500);
    for (long sent = 0; sent < total;) {
        // Batches of up to 500 frames: a total of 1200 goes out as 500, 500 and 200.
        const int32_t batch = static_cast<int32_t>(std::min<long>(500, total - sent));
        for (int32_t i = 0; i < batch; ++i) {
            frames[i] = CMSG{};
            // Ids cycle from 1 to `ids`; with 3 they run 1, 2, 3, 1. `ids` must not be 0, as it is
            // the divisor.
            frames[i].id = static_cast<int32_t>((sent + i) % ids + 1);
            frames[i].len = 8;
            // The running number in the data lets a receiver notice lost or reordered frames.
            const uint64_t sequence = static_cast<uint64_t>(sent + i);
            std::memcpy(frames[i].data, &sequence, sizeof sequence);
        }
        int32_t count = batch;
        if (canWrite(handle, frames.data(), &count, nullptr) != VYLAN_SUCCESS)
            return 1;
        // Advances by the count the driver reports, so frames left out of a batch are built again
        // with the same numbers.
        sent += count;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(std::atoi(argv[1]), 0, 2000, 100, 5000, 10000, &handle) != VYLAN_SUCCESS ||
        canSetBaudrate(handle, 2) != VYLAN_SUCCESS)
        return 1;
    // Exit code 2 stands for wrong arguments, 1 for a failed driver call.
    int result = 2;
    if (std::strcmp(argv[2], "send") == 0 && argc >= 5)
        result = send(handle, argc, argv);
    else if (std::strcmp(argv[2], "read") == 0 && argc == 4)
        result = read(handle, argv);
    else if (std::strcmp(argv[2], "flood") == 0 && argc == 5)
        result = flood(handle, argv);
    canClose(handle);
    return result;
}
