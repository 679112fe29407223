#pragma once

#include "vylan/vylan.h"

#include <cstdint>
#include <string>

// The optional entry points of the VYLAN library and of the IRIG-B
// time-code library chrona, looked up by name once when the main dialog
// starts. A missing VYLAN entry point stays null on its own; chrona is used
// complete or not at all. Every caller tests its pointer right before the
// call.

using ChronaHandle = void*;
// The receiver's time record; the low byte of its first word is the status.
struct ChronaTimeRecord;
using PFN_chronaOpen = std::int32_t (*)(std::int32_t net, ChronaHandle* handle);
using PFN_chronaClose = std::int32_t (*)(ChronaHandle handle);
using PFN_chronaConfigGet = std::int32_t (*)(ChronaHandle handle, std::uint32_t* configuration);
using PFN_chronaTimeGet = std::int32_t (*)(ChronaHandle handle, std::uint64_t* timestamp, ChronaTimeRecord* time);

struct VylanExtensions {
    PFN_canTakeX canTakeX = nullptr;
    PFN_canReadX canReadX = nullptr;
    PFN_canWriteX canWriteX = nullptr;
    PFN_canSendX canSendX = nullptr;
    PFN_canSetBaudrateX canSetBaudrateX = nullptr;
    PFN_canGetBaudrateX canGetBaudrateX = nullptr;
    PFN_canFormatError canFormatError = nullptr;
    PFN_canTakeT canTakeT = nullptr;
    PFN_canReadT canReadT = nullptr;
    PFN_canSendT canSendT = nullptr;
    PFN_canIdRegionAdd canIdRegionAdd = nullptr;
    PFN_canIdRegionDelete canIdRegionDelete = nullptr;

    PFN_chronaOpen chronaOpen = nullptr;
    PFN_chronaClose chronaClose = nullptr;
    PFN_chronaConfigGet chronaConfigGet = nullptr;
    void* chronaInfo = nullptr;  // bound only, never called
    void* chronaConfigTimeSet = nullptr;  // bound only, never called
    PFN_chronaTimeGet chronaTimeGet = nullptr;
};

constexpr const char* kVylanLibrary = "libvylan.so";
constexpr const char* kChronaLibrary = "libchrona.so";

// Looks the entry points up in the two libraries (names as for
// win::LoadLibrary). Without the VYLAN library chrona is not looked for.
// The libraries stay loaded until the process ends.
VylanExtensions LookUpVylanExtensions(const std::string& vylanLibrary, const std::string& chronaLibrary);

// Binds the process-wide pointers from libvylan.so and libchrona.so; called
// once by the main dialog before anything opens a net.
void BindVylanExtensions();

// The process-wide pointers (all null before BindVylanExtensions).
const VylanExtensions& Vylan();

// Points the process-wide pointers at other entry points (tests).
void SetVylanExtensions(const VylanExtensions& extensions);
