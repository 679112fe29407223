#include "phantbus/osif.h"

#include "win/clock.h"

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

int64_t osif_perf_counter()
{
    return win::QueryPerformanceCounter();
}
int64_t osif_perf_frequency()
{
    return win::QueryPerformanceFrequency();
}

}  // namespace phantbus
