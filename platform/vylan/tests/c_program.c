/* A C11 program on both C interfaces of the suite: the headers compile as C
 * with every warning an error, and the libraries link and answer. */
#include "qorm/qorm.h"
#include "vylan/vylan.h"
#include "vylan/vylan_plugin.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

/* Reports a failed check and carries on, so one run lists them all; the count in failures decides
   the exit status. */
static void check(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    char text[64];
    check(canFormatError(VYLAN_RX_TIMEOUT, 1, text, sizeof text) == VYLAN_SUCCESS, "canFormatError");
    check(strcmp(text, "VYLAN_RX_TIMEOUT") == 0, "error name");

    CMSG frame;
    memset(&frame, 0, sizeof frame);
    frame.id = 0x123;
    frame.len = 2;
    FrameLayout layout;
    check(canFormatFrame(&frame, &layout, 0) == VYLAN_SUCCESS && layout.bit_count > 0, "canFormatFrame");

    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    /* The assignment makes the C compiler compare the entry point with its pointer type. */
    PFN_canOpen open = canOpen;
    /* Net 256 is one past the last net that a 256-bit plug-in map can hold. */
    check(open(256, 0, 1, 1, 0, 0, &handle) == VYLAN_NET_NOT_FOUND && handle == VYLAN_NO_HANDLE, "canOpen");

    QormInfo info;
    check(qormInfo(&info, sizeof info) == QORM_INFO_SIZE && info.version == QORM_VERSION, "qormInfo");
    QormMutex mutex;
    /* The second lock comes from the same thread, so it succeeds only on a recursive mutex. Two
       unlocks must match the two locks before the destroy. */
    check(qormMutexInit(&mutex) == 0 && qormMutexLock(&mutex) == 0 && qormMutexLock(&mutex) == 0 &&
              qormMutexUnlock(&mutex) == 0 && qormMutexUnlock(&mutex) == 0 && qormMutexDestroy(&mutex) == 0,
          "recursive mutex");
    uint64_t before = 0, after = 0;
    const uint64_t pause = 1000000;
    /* The pause is compared directly with the clock difference, so both have to use the same unit. */
    check(qormTimeGet(&before) == 0 && qormSleep(&pause) == 0 && qormTimeGet(&after) == 0 && after - before >= pause,
          "sleep and clock");

    printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
