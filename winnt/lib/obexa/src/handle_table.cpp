/*
 * Keeps each open record under its own address, with a shared_ptr as owner and one mutex around
 * every access. Lookup and removal also compare the magic, so the casts in findOpen and removeOpen
 * get the record type they name.
 */
#include "handle_table.h"

#include <new>

namespace obexa {

bool HandleTable::add(std::shared_ptr<HandleRecord> record)
{
    const void* key = record.get();
    std::lock_guard lock(mutex_);
    try {
        // An address already in the table makes emplace report false, and the existing entry
        // stays.
        return open_.emplace(key, std::move(record)).second;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::shared_ptr<HandleRecord> HandleTable::find(const void* handle, uint32_t magic) const
{
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end() || it->second->magic != magic) {
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<HandleRecord> HandleTable::remove(const void* handle, uint32_t magic)
{
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end() || it->second->magic != magic) {
        return nullptr;
    }
    // Moved out before the erase, so the record outlives its entry and the caller becomes an
    // owner.
    auto record = std::move(it->second);
    open_.erase(it);
    return record;
}

HandleTable& openHandles()
{
    static HandleTable table;
    return table;
}

}  // namespace obexa
