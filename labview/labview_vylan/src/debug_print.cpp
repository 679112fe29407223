#include "debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace vibridge {
namespace {

using HostPrint = int (*)(const char* format, ...);

HostPrint hostPrint()
{
    static const HostPrint print = reinterpret_cast<HostPrint>(dlsym(RTLD_DEFAULT, "DbgPrintf"));
    return print;
}

}  // namespace

void debugPrint(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The host gets the finished text, so no argument of ours can act as a
    // format of its own.
    if (const auto print = hostPrint())
        print("%s", text);
    else
        std::fputs(text, stderr);
}

}  // namespace vibridge
