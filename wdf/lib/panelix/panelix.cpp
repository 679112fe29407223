#include "panelix/panelix.h"

#include "panelix/friendly_name.h"

extern "C" __attribute__((visibility("default"))) void CreateCanDeviceName(void*, void*, const char* commandLine, int)
{
    panelix::nameDevice(commandLine ? commandLine : "");
}
