// A second program on the bus for libvylan's tests:
//   vylan_test_client open          opens net 42, prints the result, closes
//   vylan_test_client send N ID     sends N frames with identifier ID on net 42
//   vylan_test_client read ID       prints "reading", then waits in canRead
//                                   for a frame with identifier ID
#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int sendFrames(VYLAN_HANDLE handle, int count, int32_t id)
{
    canSetBaudrate(handle, 2);
    std::vector<CMSG> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        frames[size_t(i)].id = id;
        frames[size_t(i)].len = uint8_t(i % 9);
        for (int b = 0; b < 8; ++b)
            frames[size_t(i)].data[b] = uint8_t(i * 16 + b);
    }
    int32_t len = count;
    return canSend(handle, frames.data(), &len) == VYLAN_SUCCESS && len == count ? 0 : 1;
}

int readFrame(VYLAN_HANDLE handle, int32_t id)
{
    int32_t forever = 0;
    if (canIoctl(handle, VYLAN_IOCTL_SET_RX_TIMEOUT, &forever) != VYLAN_SUCCESS ||
        canIdAdd(handle, id) != VYLAN_SUCCESS)
        return 1;
    std::printf("reading\n");
    std::fflush(stdout);
    CMSG frame{};
    int32_t len = 1;
    return canRead(handle, &frame, &len, nullptr) == VYLAN_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    const VYLAN_RESULT opened = canOpen(42, 0, 100, 100, 1000, 1000, &handle);
    std::printf("%u\n", opened);
    if (opened != VYLAN_SUCCESS)
        return 1;
    int result = 0;
    if (std::strcmp(argv[1], "send") == 0 && argc == 4)
        result = sendFrames(handle, std::atoi(argv[2]), std::atoi(argv[3]));
    else if (std::strcmp(argv[1], "read") == 0 && argc == 3)
        result = readFrame(handle, std::atoi(argv[2]));
    return canClose(handle) == VYLAN_SUCCESS ? result : 1;
}
