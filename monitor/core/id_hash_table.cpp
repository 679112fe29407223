#include "core/id_hash_table.h"

#include <array>
#include <new>
#include <utility>

namespace {

constexpr std::array<uint32_t, 12> kPrimes = {4099,   8191,   16381,   32771,   65537,   131071,
                                              262147, 524287, 1048573, 2097143, 4194301, 8388617};

bool AllocateSlots(std::vector<IdHashSlot>& slots, uint32_t count)
{
    try {
        slots.assign(count, IdHashSlot{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

enum class Probe { Hit, Empty, Full };

// Walks the probe sequence of key; index receives the slot with the key or
// the first empty slot.
Probe ProbeFor(const IdHashTable& table, uint32_t key, uint32_t& index)
{
    const uint32_t n = table.SlotCount();
    uint32_t slot = key % n;
    const uint32_t step = 1 + key % (n - 2);
    for (uint32_t probe = 0; probe < n; ++probe) {
        const IdHashSlot& s = table.slots[slot];
        if (s.value == nullptr) {
            index = slot;
            return Probe::Empty;
        }
        if (s.key == key) {
            index = slot;
            return Probe::Hit;
        }
        slot = static_cast<uint32_t>((uint64_t{slot} + step) % n);
    }
    return Probe::Full;
}

bool AtLimit(const IdHashTable& table)
{
    return table.entryCount >= table.entryLimit;
}

// Probes for key, growing the table while every slot holds another key.
Probe ProbeGrowing(IdHashTable& table, uint32_t key, uint32_t& index)
{
    for (;;) {
        const Probe probe = ProbeFor(table, key, index);
        if (probe != Probe::Full || !GrowIdHashTable(table))
            return probe;
    }
}

void Store(IdHashTable& table, uint32_t index, uint32_t key, void* value)
{
    table.slots[index] = IdHashSlot{value, key};
    ++table.entryCount;
}

}  // namespace

int64_t NextIdHashPrime(int64_t n)
{
    for (uint32_t prime : kPrimes) {
        if (prime > n)
            return prime;
    }
    return -1;
}

std::unique_ptr<IdHashTable> CreateIdHashTable(uint32_t sizeHint, uint32_t entryLimit)
{
    const int64_t slots = sizeHint == 0 ? kIdHashDefaultSlots : NextIdHashPrime(int64_t{sizeHint} - 2);
    if (slots < 0)
        return nullptr;
    auto table = std::unique_ptr<IdHashTable>(new (std::nothrow) IdHashTable);
    if (!table || !AllocateSlots(table->slots, static_cast<uint32_t>(slots)))
        return nullptr;
    table->entryLimit = entryLimit;
    return table;
}

void DestroyIdHashTable(std::unique_ptr<IdHashTable> table, IdHashReleaseFn release)
{
    if (table && release && table->entryCount > 0)
        ClearIdHashTable(*table, release);
}

bool InsertIdHashEntry(IdHashTable& table, uint32_t key, void* value)
{
    if (value == nullptr)
        return false;
    // A full table is grown first; if it cannot grow, an existing key is
    // still found and replaced below.
    if (table.entryCount >= table.SlotCount())
        GrowIdHashTable(table);
    uint32_t index = 0;
    switch (ProbeGrowing(table, key, index)) {
    case Probe::Hit:
        table.slots[index].value = value;
        return false;
    case Probe::Empty:
        if (AtLimit(table))
            return false;
        Store(table, index, key, value);
        return true;
    case Probe::Full:
        break;
    }
    return false;
}

void* FindOrCreateIdHashEntry(IdHashTable& table, uint32_t key, IdHashCreateFn create, void* userData)
{
    if (create && table.entryCount >= table.SlotCount())
        GrowIdHashTable(table);
    uint32_t index = 0;
    const Probe probe = create ? ProbeGrowing(table, key, index) : ProbeFor(table, key, index);
    if (probe == Probe::Hit)
        return table.slots[index].value;
    if (probe == Probe::Full || !create || AtLimit(table))
        return nullptr;
    void* value = create(userData);
    if (value)
        Store(table, index, key, value);
    return value;
}

void* FindIdHashEntry(const IdHashTable& table, uint32_t key)
{
    uint32_t index = 0;
    return ProbeFor(table, key, index) == Probe::Hit ? table.slots[index].value : nullptr;
}

bool IsIdHashTableFull(const IdHashTable& table)
{
    return AtLimit(table);
}

void ForEachIdHashEntry(const IdHashTable& table, IdHashVisitFn visit, void* argument)
{
    if (!visit || table.entryCount == 0)
        return;
    for (const IdHashSlot& slot : table.slots) {
        if (slot.value)
            visit(slot.value, argument);
    }
}

void ClearIdHashTable(IdHashTable& table, IdHashReleaseFn release)
{
    for (IdHashSlot& slot : table.slots) {
        if (!slot.value)
            continue;
        if (release)
            release(slot.value);
        slot = IdHashSlot{};
        --table.entryCount;
    }
}

bool GrowIdHashTable(IdHashTable& table)
{
    const uint64_t slots = table.SlotCount();
    if (slots >= 0x7FFFFFFF || 2 * slots > table.entryLimit)
        return false;
    const int64_t grown = NextIdHashPrime(static_cast<int64_t>(2 * slots));
    if (grown < 0)
        return false;
    std::vector<IdHashSlot> fresh;
    if (!AllocateSlots(fresh, static_cast<uint32_t>(grown)))
        return false;
    std::vector<IdHashSlot> old = std::exchange(table.slots, std::move(fresh));
    table.entryCount = 0;
    // From the last slot down, so that a grown table's layout is the same
    // wherever it is built.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        if (it->value) {
            uint32_t index = 0;
            ProbeFor(table, it->key, index);
            Store(table, index, it->key, it->value);
        }
    }
    return true;
}
