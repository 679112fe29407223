/*
 * Formats printf-style messages to standard error or to the end of a chosen file, with one mutex
 * guarding both the path and the writing.
 */
#include "dbg_printf.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace labview {
namespace {

std::mutex& debugMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& debugFile()
{
    static std::string path;
    return path;
}

}  // namespace

void setDebugFile(const std::string& path)
{
    std::lock_guard lock(debugMutex());
    debugFile() = path;
}

}  // namespace labview

extern "C" __attribute__((visibility("default"))) int DbgPrintf(const char* format, ...)
{
    // Held until the message is written, so messages from several threads do not mix and the path
    // cannot change between the test and the open.
    std::lock_guard lock(labview::debugMutex());
    FILE* out = labview::debugFile().empty() ? stderr : std::fopen(labview::debugFile().c_str(), "a");
    if (!out)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(out, format, arguments);
    va_end(arguments);
    if (out != stderr)
        std::fclose(out);
    return written;
}
