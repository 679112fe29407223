/*
 * Looks up two optional functions of libvylan.so at run time, on the first call only, and hands
 * the same table to all callers.
 */
#include "replay/vylan_entries.h"

#include "win/library.h"

namespace replay {

const OptionalVylanEntries& optionalVylanEntries()
{
    static const OptionalVylanEntries entries = [] {
        OptionalVylanEntries bound;
        // The library is not unloaded here, since the stored pointers lead into it.
        if (const win::HMODULE vylan = win::LoadLibrary("libvylan.so")) {
            bound.canSendX = reinterpret_cast<PFN_canSendX>(win::GetProcAddress(vylan, "canSendX"));
            bound.canSetBaudrateX =
                reinterpret_cast<PFN_canSetBaudrateX>(win::GetProcAddress(vylan, "canSetBaudrateX"));
        }
        // Drops whatever was found when available() says no, so a partial set is not passed on.
        if (!bound.available())
            bound = {};
        return bound;
    }();
    return entries;
}

}  // namespace replay
