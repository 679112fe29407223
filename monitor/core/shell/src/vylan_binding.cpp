#include "shell/vylan_binding.h"

#include "win/library.h"

namespace {

VylanExtensions boundExtensions;
IdEnableOperations idOperations;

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

VYLAN_RESULT linRegion(PFN_canIdRegionAdd region, VYLAN_HANDLE handle, std::int32_t id)
{
    if (!region)
        return VYLAN_RESULT(-1);
    std::int32_t count = 1;
    return region(handle, id | 0x30000, &count);
}

}  // namespace

VylanExtensions LookUpVylanExtensions(const std::string& vylanLibrary, const std::string& chronaLibrary)
{
    VylanExtensions extensions;
    const win::HMODULE vylan = win::LoadLibrary(vylanLibrary);
    if (!vylan)
        return extensions;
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
    boundExtensions = LookUpVylanExtensions(kVylanLibrary, kChronaLibrary);
}

const VylanExtensions& Vylan()
{
    return boundExtensions;
}

void SetVylanExtensions(const VylanExtensions& extensions)
{
    boundExtensions = extensions;
}

IdEnableOperations& IdOperations()
{
    return idOperations;
}

VYLAN_RESULT LinIdEnable(VYLAN_HANDLE handle, std::int32_t id)
{
    return linRegion(boundExtensions.canIdRegionAdd, handle, id);
}

VYLAN_RESULT LinIdDisable(VYLAN_HANDLE handle, std::int32_t id)
{
    return linRegion(boundExtensions.canIdRegionDelete, handle, id);
}
