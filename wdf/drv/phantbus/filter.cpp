/*
 * Records which keys want which flags for each identifier, in a tree that splits the identifier
 * into page, block and index, so that a range with one common subscriber list costs a single
 * entry. applyRange cuts a request into whole and partial pages; the helpers below it split a
 * shared chain only where a request covers part of its range, and updateChain makes the change in
 * one chain. chain() walks the same tree to read it. Chain objects come from the pool and arrays
 * from osif_alloc. No lock is taken here, so callers must serialise changes and lookups.
 */
#include "phantbus/filter.h"

#include "phantbus/frame_record.h"
#include "phantbus/osif.h"

#include <algorithm>

namespace phantbus {
namespace {

// Bits 22 and up pick the page, bits 11-21 the block and bits 0-10 the place in it: 0x401803 is
// page 1, block 3, index 3.
constexpr uint32_t kPageShift = 22;
constexpr uint32_t kBlockShift = 11;
constexpr uint32_t kIndexMask = 0x7FF;
constexpr uint32_t kPageIds = 1u << kPageShift;
constexpr uint32_t kBlockIds = 1u << kBlockShift;
// A FILTER_OBJ holds a pointer, so its address is even and bit 0 is free to tell a chain from an
// array.
constexpr uintptr_t kChainMark = 1;

// An entry is empty (0), a chain (its first object's address with bit 0
// set), or, above the bottom level, the address of a next-level array.
bool isChain(uintptr_t entry)
{
    return entry & kChainMark;
}
bool isArray(uintptr_t entry)
{
    return entry != 0 && !isChain(entry);
}
FILTER_OBJ* chainOf(uintptr_t entry)
{
    return isChain(entry) ? reinterpret_cast<FILTER_OBJ*>(entry & ~kChainMark) : nullptr;
}
uintptr_t chainEntry(FILTER_OBJ* head)
{
    return reinterpret_cast<uintptr_t>(head) | kChainMark;
}

uint32_t chainLength(const FILTER_OBJ* head)
{
    uint32_t length = 0;
    for (; head; head = head->next)
        ++length;
    return length;
}

}  // namespace

// ---------------------------------------------------------------- pool

struct FilterPool::Block {
    static constexpr uint32_t kObjects = 32;
    Block* next;
    FILTER_OBJ objects[kObjects];
};

// Frees whole blocks, including objects still linked into chains, so no chain may be followed
// afterwards.
FilterPool::~FilterPool()
{
    while (blocks_) {
        Block* next = blocks_->next;
        osif_free(blocks_);
        blocks_ = next;
    }
}

bool FilterPool::grow()
{
    auto* block = static_cast<Block*>(osif_alloc(sizeof(Block)));
    if (!block)
        return false;
    block->next = blocks_;
    blocks_ = block;
    for (FILTER_OBJ& object : block->objects)
        give(&object);
    return true;
}

// After success the next count calls of take() need no allocation and cannot fail. Blocks gained
// before a failure stay on the free list.
bool FilterPool::reserve(uint32_t count)
{
    while (freeCount_ < count) {
        if (!grow())
            return false;
    }
    return true;
}

FILTER_OBJ* FilterPool::take()
{
    if (!free_ && !grow())
        return nullptr;
    FILTER_OBJ* object = free_;
    free_ = object->next;
    --freeCount_;
    // give() leaves the old contents in place and uses next as the free-list link, so both fields
    // must be reset before the object joins a chain.
    object->used = 0;
    object->next = nullptr;
    return object;
}

void FilterPool::give(FILTER_OBJ* object)
{
    object->next = free_;
    free_ = object;
    ++freeCount_;
}

// ---------------------------------------------------------------- table

struct FilterTable::Array {
    uint32_t count;  // non-empty entries
    uintptr_t entry[kArraySize];
};

// A range must lie within one identifier kind; one that runs from one kind into another is
// refused.
bool isValidIdRange(uint32_t first, uint32_t last)
{
    if (first > last)
        return false;
    return last <= ID_11BIT_LAST || (first >= ID_29BIT_FIRST && last <= ID_29BIT_LAST) ||
           (first >= ID_EVENT_FIRST && last <= ID_EVENT_LAST);
}

FilterTable::FilterTable(BusloadSwitch busloadSwitch, void* context)
    : busloadSwitch_(busloadSwitch), busloadContext_(context)
{ }

FilterTable::~FilterTable()
{
    for (uintptr_t entry : top_)
        freeEntry(entry, Level::Page);
}

// The level ends the recursion: the entries of a block's array are chains or empty, so there is
// nothing below them to free.
void FilterTable::freeEntry(uintptr_t entry, Level level)
{
    // Chains live in the pool's blocks, which go with the pool.
    if (!isArray(entry))
        return;
    auto* array = reinterpret_cast<Array*>(entry);
    if (level == Level::Page) {
        for (uintptr_t sub : array->entry)
            freeEntry(sub, Level::Block);
    }
    osif_free(array);
}

// Stops at the first level that holds a chain, because that chain stands for every identifier
// below it. The result is null when nobody has flags for the identifier.
const FILTER_OBJ* FilterTable::chain(uint32_t id) const
{
    uintptr_t entry = top_[(id >> kPageShift) % kPages];
    if (isArray(entry)) {
        entry = reinterpret_cast<const Array*>(entry)->entry[(id >> kBlockShift) & kIndexMask];
        if (isArray(entry))
            entry = reinterpret_cast<const Array*>(entry)->entry[id & kIndexMask];
    }
    return chainOf(entry);
}

// On failure count covers the identifiers handled before the stop, and their changes stay in
// force; nothing is rolled back.
NTSTATUS FilterTable::applyRange(FilterKey key, uint32_t mode, uint32_t first, uint32_t& count)
{
    const uint32_t requested = count;
    count = 0;
    // The 64-bit sum cannot wrap: first 0xFFFFFFFF with count 2 gives 0x100000000 and is refused.
    // A count of 0 is caught before this value is used.
    const uint64_t last64 = uint64_t(first) + requested - 1;
    if (requested == 0 || last64 > UINT32_MAX || !isValidIdRange(first, uint32_t(last64)))
        return STATUS_INVALID_PARAMETER;
    const uint32_t last = uint32_t(last64);

    uint32_t handled = 0;
    for (uint32_t page = first >> kPageShift; page <= last >> kPageShift; ++page) {
        const uint32_t pageFirst = page << kPageShift;
        const uint32_t pageLast = pageFirst + (kPageIds - 1);
        const uint32_t from = std::max(first, pageFirst);
        const uint32_t to = std::min(last, pageLast);
        NTSTATUS status = STATUS_SUCCESS;
        if (from == pageFirst && to == pageLast) {
            status = applyWhole(top_[page], topCount_, Level::Page, key, mode, pageFirst);
            handled += kPageIds;
        } else {
            status = applyPartialPage(top_[page], from, to, key, mode, handled);
        }
        if (status != STATUS_SUCCESS) {
            count = handled;
            return status;
        }
    }
    count = handled;
    return STATUS_SUCCESS;
}

// An empty or shared entry needs one update for its whole range. Under an array every entry is
// visited, since their chains may differ. An array whose entries become alike is not folded back
// into a shared chain; it goes only when empty.
NTSTATUS FilterTable::applyWhole(uintptr_t& entry, uint32_t& parentCount, Level level, FilterKey key, uint32_t mode,
                                 uint32_t firstId)
{
    if (!isArray(entry)) {
        updateChain(entry, parentCount, key, mode, firstId);
        return STATUS_SUCCESS;
    }
    auto* array = reinterpret_cast<Array*>(entry);
    for (uint32_t i = 0; i < kArraySize; ++i) {
        if (level == Level::Page)
            applyWhole(array->entry[i], array->count, Level::Block, key, mode, firstId + (i << kBlockShift));
        else
            updateChain(array->entry[i], array->count, key, mode, firstId + i);
    }
    releaseIfEmpty(entry, parentCount);
    return STATUS_SUCCESS;
}

NTSTATUS FilterTable::applyPartialPage(uintptr_t& entry, uint32_t from, uint32_t to, FilterKey key, uint32_t mode,
                                       uint32_t& handled)
{
    if (!isArray(entry)) {
        // Nothing is enabled here, so a disable is already done and must not cost an array.
        if ((mode & FILTER_DISABLE) && entry == 0) {
            handled += to - from + 1;
            return STATUS_SUCCESS;
        }
        // Only part of the range changes, so the rest needs chains of its own first.
        if (NTSTATUS status = expand(entry, topCount_); status != STATUS_SUCCESS)
            return status;
    }
    auto* array = reinterpret_cast<Array*>(entry);
    NTSTATUS status = STATUS_SUCCESS;
    // With offsets 0x7FE to 0x1001 in the page, the loop handles 0x7FE-0x7FF singly, block 0x800
    // as a whole, then 0x1000-0x1001 singly.
    for (uint32_t blockFirst = from & ~kIndexMask; blockFirst <= to && status == STATUS_SUCCESS;
         blockFirst += kBlockIds) {
        const uint32_t blockLast = blockFirst + (kBlockIds - 1);
        const uint32_t blockFrom = std::max(from, blockFirst);
        const uint32_t blockTo = std::min(to, blockLast);
        uintptr_t& blockEntry = array->entry[(blockFirst >> kBlockShift) & kIndexMask];
        if (blockFrom == blockFirst && blockTo == blockLast) {
            status = applyWhole(blockEntry, array->count, Level::Block, key, mode, blockFirst);
            handled += kBlockIds;
        } else {
            status = applyPartialBlock(blockEntry, array->count, blockFrom, blockTo, key, mode, handled);
        }
    }
    // Runs after a failure too, so that an array just made for an empty page does not stay behind
    // without entries.
    releaseIfEmpty(entry, topCount_);
    return status;
}

NTSTATUS FilterTable::applyPartialBlock(uintptr_t& entry, uint32_t& parentCount, uint32_t from, uint32_t to,
                                        FilterKey key, uint32_t mode, uint32_t& handled)
{
    if (!isArray(entry)) {
        if ((mode & FILTER_DISABLE) && entry == 0) {
            handled += to - from + 1;
            return STATUS_SUCCESS;
        }
        if (NTSTATUS status = expand(entry, parentCount); status != STATUS_SUCCESS)
            return status;
    }
    auto* array = reinterpret_cast<Array*>(entry);
    for (uint32_t id = from; id <= to; ++id) {
        updateChain(array->entry[id & kIndexMask], array->count, key, mode, id);
        ++handled;
    }
    releaseIfEmpty(entry, parentCount);
    return STATUS_SUCCESS;
}

// Replaces an empty or shared entry by an array with the same meaning. On failure the entry is
// untouched. The parent's count rises only for an empty entry, as a chain was already counted.
NTSTATUS FilterTable::expand(uintptr_t& entry, uint32_t& parentCount)
{
    auto* array = static_cast<Array*>(osif_alloc(sizeof(Array)));
    if (!array)
        return STATUS_INSUFFICIENT_RESOURCES;
    if (entry == 0) {
        array->count = 0;
        ++parentCount;
    } else {
        // Every identifier of the range gets its own copy of the shared chain.
        const FILTER_OBJ* shared = chainOf(entry);
        // Reserving everything first means that take() below cannot return null and leave a
        // half-copied array. The first entry reuses the original chain, hence one copy fewer than
        // there are entries.
        if (!pool_.reserve(chainLength(shared) * (kArraySize - 1))) {
            osif_free(array);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        array->entry[0] = entry;
        for (uint32_t i = 1; i < kArraySize; ++i) {
            FILTER_OBJ* head = nullptr;
            FILTER_OBJ* tail = nullptr;
            for (const FILTER_OBJ* source = shared; source; source = source->next) {
                FILTER_OBJ* copy = pool_.take();
                copy->used = source->used;
                std::copy(std::begin(source->slot), std::end(source->slot), copy->slot);
                (tail ? tail->next : head) = copy;
                tail = copy;
            }
            array->entry[i] = chainEntry(head);
        }
        array->count = kArraySize;
    }
    entry = reinterpret_cast<uintptr_t>(array);
    return STATUS_SUCCESS;
}

// Lowers the parent's count as well, so blocks must be released before the page above them is
// tested.
void FilterTable::releaseIfEmpty(uintptr_t& entry, uint32_t& parentCount)
{
    if (isArray(entry) && reinterpret_cast<Array*>(entry)->count == 0) {
        osif_free(reinterpret_cast<Array*>(entry));
        entry = 0;
        --parentCount;
    }
}

// Adds, changes or removes the key's slot in one chain. A key has at most one slot, no slot has
// zero flags, and every object but the tail is full; chains without slots do not exist. id is the
// first identifier that the entry covers.
void FilterTable::updateChain(uintptr_t& entry, uint32_t& parentCount, FilterKey key, uint32_t mode, uint32_t id)
{
    FilterSlot* mine = nullptr;
    uint8_t others = 0;
    FILTER_OBJ* tail = nullptr;
    FILTER_OBJ* beforeTail = nullptr;
    for (FILTER_OBJ* object = chainOf(entry); object; object = object->next) {
        beforeTail = tail;
        tail = object;
        for (uint32_t i = 0; i < object->used; ++i) {
            if (object->slot[i].key == key)
                mine = &object->slot[i];
            else
                others |= object->slot[i].flags;
        }
    }

    const uint8_t flags = mode & FILTER_ALL_FLAGS;
    // Copied now, because a removal below may overwrite the slot that mine points to.
    const uint8_t before = mine ? mine->flags : 0;
    // With 0x05 set, disabling 0x01 leaves 0x04 and the slot stays; enabling 0x02 gives 0x07.
    const uint8_t after = (mode & FILTER_DISABLE) ? before & ~flags : before | flags;
    if (after != 0 && !mine) {
        if (!tail || tail->used == std::size(tail->slot)) {
            FILTER_OBJ* object = pool_.take();
            if (!object)
                return;  // the entry stays as it was
            if (tail) {
                tail->next = object;
            } else {
                entry = chainEntry(object);
                ++parentCount;
            }
            tail = object;
        }
        tail->slot[tail->used++] = {key, after};
    } else if (after == 0 && mine) {
        // The chain's last slot fills the gap, so delivery order changes only there.
        *mine = tail->slot[--tail->used];
        // An emptied tail is unlinked before it returns to the pool, since give() reuses its next
        // pointer.
        if (tail->used == 0) {
            if (beforeTail) {
                beforeTail->next = nullptr;
            } else {
                entry = 0;
                --parentCount;
            }
            pool_.give(tail);
        }
    } else if (mine) {
        mine->flags = after;
    }

    // Compares the flags of all keys together, so a key that adds nothing new causes no call. A
    // change from 0x01 to 0x03 calls the switch with true again.
    if (id == ID_BUSLOAD_EVENT && (others | before) != (others | after))
        busloadSwitch_(busloadContext_, (others | after) != 0);
}

}  // namespace phantbus
