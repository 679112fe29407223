#pragma once

#include "dbc/dbc_pointer_array.h"

#include <cstdint>

// The tree a DBC file is read into: messages, per message the signal groups
// by multiplexer value, per group the signals, per signal the value
// descriptions. Every text points into the database's string pool.

// DbcSignal::flags
constexpr uint32_t kDbcSignalIntel = 1u << 0;  // "@1"; else Motorola
constexpr uint32_t kDbcSignalUnsigned = 1u << 1;  // "+"
constexpr uint32_t kDbcSignalMultiplexor = 1u << 31;  // "M"

// Multiplexer value of signals that are always present (and of the
// multiplexor itself), and of the group that holds them.
constexpr int32_t kDbcNotMultiplexed = INT32_MIN;  // 0x80000000

// DbcSignal::valueType as written by SIG_VALTYPE_.
constexpr uint32_t kDbcValueTypeInteger = 0;
constexpr uint32_t kDbcValueTypeFloat = 1;
constexpr uint32_t kDbcValueTypeDouble = 2;

// Extended identifiers keep this bit as the file writes it.
constexpr uint32_t kDbcExtendedIdFlag = 0x80000000u;

struct DbcValueDesc {
    uint32_t value;  // masked to the signal's length
    const char* text;  // null when the quotes were empty
    void* userData;
};

struct DbcSignal {
    uint32_t flags;
    int32_t multiplexerValue;
    uint32_t valueType;
    uint32_t startBit;
    uint32_t length;
    double factor;
    double offset;
    double minimum;
    double maximum;
    const char* name;
    const char* unit;  // null when the quotes are empty
    DbcPointerArray receivers;  // texts; only with kDbcParseKeepNodes
    const char* comment;
    DbcPointerArray valueDescs;  // DbcValueDesc
    void* userData;
};

struct DbcSignalGroup {
    int32_t multiplexerValue;
    DbcPointerArray signals;  // DbcSignal; the multiplexor is in every group
    void* userData;
};

struct DbcMessage {
    const char* name;
    uint32_t id;
    uint32_t length;
    const char* sender;  // only with kDbcParseKeepNodes
    const char* comment;
    DbcSignal* multiplexor;
    DbcPointerArray groups;  // DbcSignalGroup
    void* userData;
};

// Called by DbcFree with kDbcFreeUserData for each record's non-null user
// data, before that user data block itself is released with free().
using DbcReleaseUserData = void (*)(void* userData);

struct DbcDatabase {
    DbcPointerArray messages;  // DbcMessage
    void* userData;
    DbcReleaseUserData releaseMessageData;
    DbcReleaseUserData releaseGroupData;
    DbcReleaseUserData releaseSignalData;
    DbcReleaseUserData releaseValueDescData;
    DbcPointerArray stringPool;  // char*
    char* errorText;  // null when parsing found no error
};

// Free flags
constexpr uint32_t kDbcFreeKeepStringPool = 1u << 0;  // the caller then owns it (DbcFreeStringPool)
constexpr uint32_t kDbcFreeUserData = 1u << 1;  // user data is malloc'ed memory

// Releases the tree and sets *database to null.
void DbcFree(DbcDatabase** database, uint32_t freeFlags);

// Releases a string pool kept by DbcFree and sets *pool to null.
void DbcFreeStringPool(DbcPointerArray* pool);

// The parse error, null when there was none; "" when there is no database.
const char* DbcGetErrorText(const DbcDatabase* database);

DbcPointerArray DbcGetStringPool(const DbcDatabase* database);

DbcMessage* DbcNextMessage(DbcIterator* iterator);
DbcSignalGroup* DbcNextSignalGroup(DbcIterator* iterator);
DbcSignal* DbcNextSignal(DbcIterator* iterator);
DbcValueDesc* DbcNextValueDesc(DbcIterator* iterator);

// Binary search in value descriptions sorted by value (kDbcParseSortDeep):
// the text whose (value & mask) equals (value & mask) of the entry; null for
// a mask of 0, a null array or no match.
const char* DbcFindValueText(DbcPointerArray valueDescs, uint32_t value, uint32_t mask);
