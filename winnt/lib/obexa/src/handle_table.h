#pragma once

// The library's open handles. A handle value is the address of its record,
// but the address alone is never trusted: a call first looks the value up
// here, so a closed or foreign handle is told apart without reading the
// memory it points to. A call keeps the record alive while it runs, so a
// handle closed from another thread cannot free it under a blocked call.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace obexa {

// Common head of every handle record: the magic tells the record's kind.
struct HandleRecord {
    explicit HandleRecord(uint32_t kindMagic) : magic(kindMagic) { }
    uint32_t magic;
};

class HandleTable {
public:
    // False when the table cannot grow; the record is then not open.
    bool add(std::shared_ptr<HandleRecord> record);
    // The open record at handle when its magic matches, else null.
    std::shared_ptr<HandleRecord> find(const void* handle, uint32_t magic) const;
    // As find, and the handle is no longer open.
    std::shared_ptr<HandleRecord> remove(const void* handle, uint32_t magic);

private:
    mutable std::mutex mutex_;
    std::unordered_map<const void*, std::shared_ptr<HandleRecord>> open_;
};

HandleTable& openHandles();

template <typename Record>
std::shared_ptr<Record> findOpen(const void* handle)
{
    return std::static_pointer_cast<Record>(openHandles().find(handle, Record::kMagic));
}

template <typename Record>
std::shared_ptr<Record> removeOpen(const void* handle)
{
    return std::static_pointer_cast<Record>(openHandles().remove(handle, Record::kMagic));
}

}  // namespace obexa
