// Stands for a test process: run without ORVEK_TEST_ROOT it makes its own
// folders, opens net 42 (which starts the driver host), prints its test
// root and waits to be killed.
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(42, 0, 100, 100, 1000, 1000, &handle) != VYLAN_SUCCESS)
        return 1;
    std::printf("%s\n", orvek::test::testRoot().c_str());
    std::fflush(stdout);
    for (;;)
        pause();
}
