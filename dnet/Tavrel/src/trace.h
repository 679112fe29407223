#pragma once

#include "tavrel/tavrel.h"

#include <cstdint>

// Trace lines (at most 127 characters) go to standard error; error texts
// for the host go into its record.
namespace tavrel {

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "<function>(): <label> ID 0x<id> L<len> D <bytes>".
void traceFrame(const char* function, const char* label, uint32_t id, uint8_t len, const uint8_t* data);

// Sets the record's text (at most 99 characters) and its result to 0.
void setError(DNetTestStartRecord& record, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, followed by the VYLAN text of result as far as the field allows.
void setVylanError(DNetTestStartRecord& record, uint32_t result, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace tavrel
