/*
 * Zeroed heap memory and a replaceable performance counter for the rest of the driver.
 */
#include "phantbus/osif.h"

#include "win/clock.h"

#include <atomic>
#include <cstdlib>

namespace phantbus {

void* osif_alloc(size_t bytes)
{
    return std::calloc(1, bytes);
}
void osif_free(void* memory)
{
    std::free(memory);
}

namespace {

std::atomic<const OsifClock*> installedClock{nullptr};

}  // namespace

int64_t osif_perf_counter()
{
    // Release on install and acquire here let the reader see a fully built clock. The object is
    // not copied, so it must outlive its use; null returns to the system counter.
    const OsifClock* clock = installedClock.load(std::memory_order_acquire);
    return clock ? clock->now() : win::QueryPerformanceCounter();
}

void osif_set_clock(const OsifClock* clock)
{
    installedClock.store(clock, std::memory_order_release);
}
int64_t osif_perf_frequency()
{
    return win::QueryPerformanceFrequency();
}

}  // namespace phantbus
