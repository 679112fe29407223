/*
 * Offers a sleep and a clock reading, both in nanoseconds on CLOCK_MONOTONIC, so changes to the
 * wall clock affect neither.
 */
#include "qorm/qorm.h"

#include <time.h>

#include <cerrno>

extern "C" int32_t qormSleep(const uint64_t* nanoseconds)
{
    if (!nanoseconds) {
        errno = EINVAL;
        return -1;
    }
    timespec request{static_cast<time_t>(*nanoseconds / 1'000'000'000u),
                     static_cast<long>(*nanoseconds % 1'000'000'000u)};
    // An absolute deadline survives signals without sleeping short or long.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += request.tv_sec;
    deadline.tv_nsec += request.tv_nsec;
    // Both parts are below one second, so a single carry is enough: 0.7 s plus 0.6 s gives
    // 1,300,000,000 ns, which becomes 300,000,000 ns and one more second.
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_nsec -= 1'000'000'000;
        ++deadline.tv_sec;
    }
    // clock_nanosleep returns its error directly instead of setting errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
    return 0;
}

extern "C" int32_t qormTimeGet(uint64_t* nanoseconds)
{
    if (!nanoseconds) {
        errno = EINVAL;
        return -1;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *nanoseconds = static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
    return 0;
}
