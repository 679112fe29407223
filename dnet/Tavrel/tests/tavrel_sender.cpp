// Sends frames on a net from a process of its own:
//   tavrel_sender <net> <id>... : one frame per id, length 3, data id-based.
#include "vylan/vylan.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: tavrel_sender <net> <id>...\n", stderr);
        return 2;
    }
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(std::atoi(argv[1]), 0, 1000, 10, 1000, 1000, &handle) != VYLAN_SUCCESS)
        return 1;
    for (int i = 2; i < argc; ++i) {
        CMSG frame{};
        frame.id = int32_t(std::strtol(argv[i], nullptr, 0));
        frame.len = 3;
        frame.data[0] = uint8_t(frame.id);
        frame.data[1] = uint8_t(frame.id >> 8);
        frame.data[2] = uint8_t(i);
        int32_t count = 1;
        if (canWrite(handle, &frame, &count, nullptr) != VYLAN_SUCCESS || count != 1)
            return 1;
    }
    canClose(handle);
    return 0;
}
