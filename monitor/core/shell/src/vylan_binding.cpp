/*
 * Finds optional driver functions by name at run time and keeps them in one table for the whole
 * process. BindVylanExtensions or SetVylanExtensions fills the table and Vylan reads it. It has no
 * lock, so it has to be filled before other threads use it.
 */
#include "shell/vylan_binding.h"

#include "win/library.h"

namespace {

VylanExtensions boundExtensions;

// The type comes from the field alone and nothing compares it with the library's function, so the
// field's declaration has to match the real signature.
template <typename Pointer>
void lookUp(win::HMODULE module, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(win::GetProcAddress(module, name));
}

void lookUpChrona(win::HMODULE chrona, VylanExtensions& extensions)
{
    lookUp(chrona, "chronaOpen", extensions.chronaOpen);
    lookUp(chrona, "chronaClose", extensions.chronaClose);
    lookUp(chrona, "chronaConfigGet", extensions.chronaConfigGet);
    lookUp(chrona, "chronaInfo", extensions.chronaInfo);
    lookUp(chrona, "chronaConfigTimeSet", extensions.chronaConfigTimeSet);
    lookUp(chrona, "chronaTimeGet", extensions.chronaTimeGet);
    // The group is kept whole or not at all: with five of the six found, all six become null, so
    // testing one pointer is enough.
    const bool complete = extensions.chronaOpen && extensions.chronaClose && extensions.chronaConfigGet &&
                          extensions.chronaInfo && extensions.chronaConfigTimeSet && extensions.chronaTimeGet;
    if (!complete) {
        extensions.chronaOpen = nullptr;
        extensions.chronaClose = nullptr;
        extensions.chronaConfigGet = nullptr;
        extensions.chronaInfo = nullptr;
        extensions.chronaConfigTimeSet = nullptr;
        extensions.chronaTimeGet = nullptr;
    }
}

}  // namespace

VylanExtensions LookUpVylanExtensions(const std::string& vylanLibrary, const std::string& chronaLibrary)
{
    VylanExtensions extensions;
    const win::HMODULE vylan = win::LoadLibrary(vylanLibrary);
    // Without this library the second one is not tried, and the table keeps its default values.
    if (!vylan)
        return extensions;
    // These stand alone, unlike the chrona group: canWriteX may be found while canSendT is not, so
    // each needs its own test before a call.
    lookUp(vylan, "canTakeX", extensions.canTakeX);
    lookUp(vylan, "canReadX", extensions.canReadX);
    lookUp(vylan, "canWriteX", extensions.canWriteX);
    lookUp(vylan, "canSendX", extensions.canSendX);
    lookUp(vylan, "canSetBaudrateX", extensions.canSetBaudrateX);
    lookUp(vylan, "canGetBaudrateX", extensions.canGetBaudrateX);
    lookUp(vylan, "canFormatError", extensions.canFormatError);
    lookUp(vylan, "canTakeT", extensions.canTakeT);
    lookUp(vylan, "canReadT", extensions.canReadT);
    lookUp(vylan, "canSendT", extensions.canSendT);
    lookUp(vylan, "canIdRegionAdd", extensions.canIdRegionAdd);
    lookUp(vylan, "canIdRegionDelete", extensions.canIdRegionDelete);
    if (const win::HMODULE chrona = win::LoadLibrary(chronaLibrary))
        lookUpChrona(chrona, extensions);
    return extensions;
}

void BindVylanExtensions()
{
    // The whole table is replaced, so a failed load also drops pointers bound earlier.
    boundExtensions = LookUpVylanExtensions(kVylanLibrary, kChronaLibrary);
}

// Refers to the live table: a reference sees later bindings, a copied pointer does not.
const VylanExtensions& Vylan()
{
    return boundExtensions;
}

void SetVylanExtensions(const VylanExtensions& extensions)
{
    boundExtensions = extensions;
}
