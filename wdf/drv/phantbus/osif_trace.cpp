/*
 * Trace output to standard error, filtered by a process-wide mask, and bounded formatting that
 * reports a status. Printed lines are formatted on the stack and cut to the line size.
 */
#include "phantbus/osif.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace phantbus {
namespace {

std::atomic<uint32_t> traceMask{0};

constexpr size_t kLineSize = 256;

// One write per line, so that lines of different threads never mix.
void writeLine(const char* text, size_t length)
{
    (void)!::write(STDERR_FILENO, text, length);
}

}  // namespace

void osif_set_trace_mask(uint32_t mask)
{
    traceMask = mask;
}
uint32_t osif_trace_mask()
{
    return traceMask;
}

// All bits of the level must be in the mask: with mask 0x05, level 0x04 prints and 0x06 does not.
// Level 0 prints under every mask.
int osif_dbg_print(uint32_t level, const char* format, ...)
{
    // Only the low 8 bits take part, so levels above 0xFF never print.
    if (((level & traceMask) & 0xFF) != level)
        return 0;
    char line[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    const int wanted = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (wanted <= 0)
        return 0;
    // The formatter returns the length it wanted, so a text of 300 characters is written as its
    // first 255.
    const size_t length = std::min(size_t(wanted), sizeof line - 1);
    writeLine(line, length);
    return int(length);
}

void osif_debugger_print(const char* text)
{
    writeLine(text, std::strlen(text));
}

NTSTATUS osif_snprintf(char* buffer, size_t size, const char* format, ...)
{
    if (size == 0 || size > 0x7FFFFFFF)
        return STATUS_INVALID_PARAMETER;
    va_list arguments;
    va_start(arguments, format);
    const int wanted = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (wanted < 0) {
        buffer[0] = '\0';
        return STATUS_INVALID_PARAMETER;
    }
    // The wanted length leaves out the terminator: with size 8, seven characters fit, while eight
    // are cut to seven and reported as overflow.
    return size_t(wanted) >= size ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
}

}  // namespace phantbus
