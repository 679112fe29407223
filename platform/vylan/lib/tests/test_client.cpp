// A second program on the bus for libvylan's tests:
//   vylan_test_client open          opens net 42, prints the result, closes
//   vylan_test_client send N ID     sends N frames with identifier ID on net 42
#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    const VYLAN_RESULT opened = canOpen(42, 0, 100, 100, 1000, 1000, &handle);
    std::printf("%u\n", opened);
    if (opened != VYLAN_SUCCESS)
        return 1;
    if (std::strcmp(argv[1], "send") == 0 && argc == 4) {
        canSetBaudrate(handle, 2);
        const int count = std::atoi(argv[2]);
        std::vector<CMSG> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[size_t(i)].id = std::atoi(argv[3]);
            frames[size_t(i)].len = uint8_t(i % 9);
            for (int b = 0; b < 8; ++b)
                frames[size_t(i)].data[b] = uint8_t(i * 16 + b);
        }
        int32_t len = count;
        if (canSend(handle, frames.data(), &len) != VYLAN_SUCCESS || len != count)
            return 1;
    }
    return canClose(handle) == VYLAN_SUCCESS ? 0 : 1;
}
