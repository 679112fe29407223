/*
 * Implements growing lists of pointers that end in null. A handle points at the first element, and
 * the capacity and count sit just in front of it in the same block. Appending may move the block,
 * so it takes the address of the handle, and iterators taken before are then no longer usable.
 * Walking a list needs only the closing null, not the count.
 */
#include "pointer_array_internal.h"

#include <cstddef>
#include <cstdlib>

namespace {

// The two words in front of the first element. Every word is as wide as a
// pointer, so the elements can hold pointers on 64-bit hosts.
struct ArrayHeader {
    size_t capacity;
    size_t count;
};
static_assert(sizeof(ArrayHeader) == 2 * sizeof(void*));
static_assert(sizeof(size_t) == sizeof(void*));

constexpr size_t kGrowthStep = 10;

ArrayHeader* headerOf(DbcPointerArray handle)
{
    return reinterpret_cast<ArrayHeader*>(handle) - 1;
}

DbcPointerArray handleOf(ArrayHeader* header)
{
    return reinterpret_cast<DbcPointerArray>(header + 1);
}

size_t blockSize(size_t capacity)
{
    // The extra slot holds the closing null: with 8-byte pointers, capacity 10 takes 16 + 11 * 8 =
    // 104 bytes.
    return sizeof(ArrayHeader) + (capacity + 1) * sizeof(void*);
}

}  // namespace

uint32_t DbcCount(const DbcPointerArray handle)
{
    return handle ? uint32_t(headerOf(handle)->count) : 0;
}

DbcIterator DbcIterBegin(DbcPointerArray handle)
{
    return handle;
}

void* DbcNext(DbcIterator* iterator)
{
    // At the closing null the iterator does not move, so further calls keep returning null.
    if (!iterator || !*iterator || !**iterator)
        return nullptr;
    return *(*iterator)++;
}

namespace dbc_detail {

bool PointerArrayAppend(DbcPointerArray* handle, void* element)
{
    ArrayHeader* header = *handle ? headerOf(*handle) : nullptr;
    if (!header || header->count == header->capacity) {
        const size_t capacity = (header ? header->capacity : 0) + kGrowthStep;
        auto* grown = static_cast<ArrayHeader*>(std::realloc(header, blockSize(capacity)));
        // A failed realloc leaves the old block in place, and *handle still points into it.
        if (!grown)
            return false;
        // A first block comes uninitialised; a grown one carries its count over.
        if (!header)
            grown->count = 0;
        grown->capacity = capacity;
        header = grown;
        *handle = handleOf(header);
    }
    DbcPointerArray slots = handleOf(header);
    slots[header->count++] = element;
    slots[header->count] = nullptr;
    return true;
}

void PointerArrayRelease(DbcPointerArray* handle)
{
    if (*handle)
        std::free(headerOf(*handle));
    *handle = nullptr;
}

void** PointerArrayEnd(DbcPointerArray handle)
{
    return handle ? handle + headerOf(handle)->count : nullptr;
}

}  // namespace dbc_detail
