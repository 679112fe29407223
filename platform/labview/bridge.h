#pragma once

#include "vibridge/vibridge.h"

#include <stdexcept>
#include <string>

// The stand-in host's view of libvibridge.so: loaded by name as LabVIEW
// loads it, every export found by name and called through the header's types.
namespace labview {

class Bridge {
    void* library_;  // first: the exports below are looked up in it

public:
    explicit Bridge(const std::string& library);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    void* symbol(const char* name) const;

// The argument names the member it declares, so it cannot stand in parentheses.
#define LABVIEW_EXPORT(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(symbol(#name))  // NOLINT
    LABVIEW_EXPORT(CanProjectOpen);
    LABVIEW_EXPORT(CanProjectClose);
    LABVIEW_EXPORT(CanSignalUpdate);
    LABVIEW_EXPORT(CanSignalPoll);
    LABVIEW_EXPORT(CanSignalTrigger);
    LABVIEW_EXPORT(CanTxObjectUpdate);
    LABVIEW_EXPORT(CanObjectSend);
    LABVIEW_EXPORT(CanObjectTrigger);
    LABVIEW_EXPORT(CanObjectPoll);
    LABVIEW_EXPORT(CanTimeGet);
    LABVIEW_EXPORT(CanStatus);
    LABVIEW_EXPORT(CanConvertTime);
    LABVIEW_EXPORT(CanError2String);
    LABVIEW_EXPORT(VylanError2String);
    LABVIEW_EXPORT(VylanFormatFrame);
    LABVIEW_EXPORT(CanInfo);
    LABVIEW_EXPORT(nativeVylanOpen);
    LABVIEW_EXPORT(nativeVylanClose);
    LABVIEW_EXPORT(nativeVylanSetBaudrate);
    LABVIEW_EXPORT(nativeVylanReadT);
    LABVIEW_EXPORT(nativeVylanSendT);
    LABVIEW_EXPORT(nativeVylanIdAdd);
    LABVIEW_EXPORT(nativeVylanIoctl);
    LABVIEW_EXPORT(nativeVylanStatus);
    LABVIEW_EXPORT(nativeVylanTvxConfigure);
#undef LABVIEW_EXPORT
};

}  // namespace labview
