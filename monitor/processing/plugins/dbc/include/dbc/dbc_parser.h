#pragma once

#include "dbc/dbc_database.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Parse flags
constexpr uint32_t kDbcParseKeepNodes = 1u << 0;  // senders and receivers
constexpr uint32_t kDbcParseSortMessages = 1u << 1;  // by identifier
// Value descriptions by value, signals by start bit, groups by multiplexer
// value (signed, so the always-present group comes first).
constexpr uint32_t kDbcParseSortDeep = 1u << 2;

constexpr size_t kDbcMinLineBuffer = 300;

// Reads the BO_, SG_, CM_, VAL_ and SIG_VALTYPE_ lines of an open DBC text
// file. Lines longer than the line buffer (at least kDbcMinLineBuffer) are
// read as several lines. A parse error stops the parse: the database then
// holds what was read before it, and DbcGetErrorText names the line. Null
// only for a null file or when memory runs out for the database itself.
DbcDatabase* DbcParseFile(FILE* file, uint32_t parseFlags, size_t lineBufferSize);

// strtol / strtoul with base 0; *valid is 1 only when the whole (non-empty)
// text was read. A null text gives 0 and *valid 0. valid may be null.
long DbcParseLong(const char* text, int* valid);
unsigned long DbcParseULong(const char* text, int* valid);
