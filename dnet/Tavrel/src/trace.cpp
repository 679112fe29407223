/*
 * Writes trace lines to stderr and error texts into the host's start record. Both go through fixed
 * buffers, so long text is cut rather than overrun. The two error setters share format, which also
 * marks the record as failed.
 */
#include "trace.h"

#include "vylan/vylan.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace tavrel {

void trace(const char* format, ...)
{
    char line[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fputs(line, stderr);
}

void traceFrame(const char* function, const char* label, uint32_t id, uint8_t len, const uint8_t* data)
{
    std::string bytes;
    // The low four bits can say up to 15, and that is the length printed, but no more than 8 data
    // bytes are read.
    const unsigned count = len & 0x0F;
    for (unsigned i = 0; i < count && i < 8; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", data[i]);
        bytes += byte;
    }
    trace("%s(): %s ID 0x%03X L%u D%s\n", function, label, unsigned(id), count, bytes.c_str());
}

namespace {

void format(DNetTestStartRecord& record, const char* text, va_list arguments)
{
    std::vsnprintf(record.errorText, sizeof record.errorText, text, arguments);
    // Writing an error text is also what marks failure, so a caller that goes on to succeed must
    // set result to 1 afterwards.
    record.result = 0;
}

}  // namespace

void setError(DNetTestStartRecord& record, const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    format(record, text, arguments);
    va_end(arguments);
}

void setVylanError(DNetTestStartRecord& record, uint32_t result, const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    format(record, text, arguments);
    va_end(arguments);
    const size_t used = strnlen(record.errorText, sizeof record.errorText);
    // The library's text follows the caller's in what room is left: after 40 characters, 60 bytes.
    // A caller's text that fills all 99 leaves none, and the call is skipped.
    if (used + 1 < sizeof record.errorText)
        canFormatError(result, 1, record.errorText + used, uint32_t(sizeof record.errorText - used));
    record.errorText[sizeof record.errorText - 1] = '\0';
}

}  // namespace tavrel
