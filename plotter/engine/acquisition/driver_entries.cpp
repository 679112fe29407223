/*
 * Looks up driver functions by name at run time, so the program also starts with a library that
 * lacks them. Each accessor triggers the binding first, and call_once makes concurrent first
 * callers wait until the table is complete.
 */
#include "acquisition/driver_entries.h"

#include <mutex>

#include "win/library.h"

namespace {

OptionalDriverEntries entries;
// Stays -1 when the library cannot be loaded; the other three entries do not influence it.
int bindResult = -1;
std::once_flag bound;

template <typename T>
T lookUp(win::HMODULE library, const char* name)
{
    return reinterpret_cast<T>(win::GetProcAddress(library, name));
}

void bind()
{
    // Stays loaded for the life of the process.
    const win::HMODULE library = win::LoadLibrary("libvylan.so");
    if (!library)
        return;
    entries.canReadT = lookUp<PFN_canReadT>(library, "canReadT");
    entries.canReadX = lookUp<PFN_canReadX>(library, "canReadX");
    entries.canSetBaudrateX = lookUp<PFN_canSetBaudrateX>(library, "canSetBaudrateX");
    entries.canIdRegionAdd = lookUp<PFN_canIdRegionAdd>(library, "canIdRegionAdd");
    bindResult = entries.canReadT ? 0 : -1;
}

}  // namespace

int resolveOptionalDriverEntries()
{
    std::call_once(bound, bind);
    return bindResult;
}

const OptionalDriverEntries& optionalDriverEntries()
{
    resolveOptionalDriverEntries();
    return entries;
}

bool driverTimestampsUsable()
{
    return resolveOptionalDriverEntries() == 0;
}
