#pragma once

// A map from 32-bit keys (CAN identifiers or plug-in keys) to caller-owned
// value pointers: open addressing with double hashing over a prime number of
// slots. No operation throws; a table that is full and cannot grow makes the
// operation fail.

#include <cstdint>
#include <memory>
#include <vector>

struct IdHashSlot {
    void* value = nullptr;  // null = empty slot
    uint32_t key = 0;
};

struct IdHashTable {
    std::vector<IdHashSlot> slots;
    uint32_t entryCount = 0;
    uint32_t entryLimit = 0;  // kIdHashUnlimited = no limit

    uint32_t SlotCount() const { return static_cast<uint32_t>(slots.size()); }
};

constexpr uint32_t kIdHashUnlimited = 0xFFFFFFFF;
constexpr uint32_t kIdHashDefaultSlots = 1033;

using IdHashCreateFn = void* (*)(void* userData);
using IdHashVisitFn = void (*)(void* value, void* argument);
using IdHashReleaseFn = void (*)(void* value);

// The first prime of the size table strictly greater than n, or -1 past its end.
int64_t NextIdHashPrime(int64_t n);

// Hint 0 gives 1033 slots, else NextIdHashPrime(hint - 2) slots; null when no
// such prime exists or memory is short.
std::unique_ptr<IdHashTable> CreateIdHashTable(uint32_t sizeHint, uint32_t entryLimit);

// Calls release (when given) for every value, then frees the table.
void DestroyIdHashTable(std::unique_ptr<IdHashTable> table, IdHashReleaseFn release);

// True only when a new key was stored; an existing key takes the new value
// and gives false. False too for a null value, at the entry limit, or when
// the table is full and cannot grow.
bool InsertIdHashEntry(IdHashTable& table, uint32_t key, void* value);

// The key's value; on a miss, below the entry limit, stores and returns what
// create(userData) gives (null stores nothing).
void* FindOrCreateIdHashEntry(IdHashTable& table, uint32_t key, IdHashCreateFn create, void* userData);

void* FindIdHashEntry(const IdHashTable& table, uint32_t key);

bool IsIdHashTableFull(const IdHashTable& table);

void ForEachIdHashEntry(const IdHashTable& table, IdHashVisitFn visit, void* argument);

// Empties every slot, calling release (when given) for each value.
void ClearIdHashTable(IdHashTable& table, IdHashReleaseFn release);

// Moves the entries into NextIdHashPrime(2 x slots) slots; possible only while
// twice the slot count stays within the entry limit.
bool GrowIdHashTable(IdHashTable& table);
