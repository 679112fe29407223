#pragma once

// One object per identifier, in the page/block/index shape of the filter:
// 257 pages (11-bit identifiers in page 0, 29-bit ones in 0x80-0xFF, events
// in 0x100), each an array of 2048 blocks of 2048 identifiers. Arrays come
// and go with their first and last object.

#include "phantbus/filter.h"
#include "phantbus/frame_record.h"
#include "phantbus/osif.h"

namespace phantbus {

template <typename T>
class IdTable {
public:
    static constexpr uint32_t kPages = 257;
    static constexpr uint32_t kArraySize = 2048;

    IdTable() = default;
    IdTable(const IdTable&) = delete;
    IdTable& operator=(const IdTable&) = delete;
    ~IdTable()
    {
        for (Pages* page : top_) {
            if (page) {
                for (Leaves* leaves : page->entry)
                    osif_free(leaves);
                osif_free(page);
            }
        }
    }

    bool empty() const { return size_ == 0; }

    T* find(uint32_t id) const
    {
        if (!isValidIdRange(id, id))
            return nullptr;
        const Pages* page = top_[pageOf(id)];
        const Leaves* leaves = page ? page->entry[blockOf(id)] : nullptr;
        return leaves ? leaves->entry[indexOf(id)] : nullptr;
    }

    // STATUS_INVALID_PARAMETER for an identifier outside the three spaces or
    // one that already has an object.
    NTSTATUS add(uint32_t id, T* object)
    {
        if (!isValidIdRange(id, id) || find(id))
            return STATUS_INVALID_PARAMETER;
        Pages*& page = top_[pageOf(id)];
        if (!page && !(page = static_cast<Pages*>(osif_alloc(sizeof(Pages)))))
            return STATUS_INSUFFICIENT_RESOURCES;
        Leaves*& leaves = page->entry[blockOf(id)];
        if (!leaves) {
            leaves = static_cast<Leaves*>(osif_alloc(sizeof(Leaves)));
            if (!leaves) {
                releaseIfEmpty(page);
                return STATUS_INSUFFICIENT_RESOURCES;
            }
            ++page->count;
        }
        leaves->entry[indexOf(id)] = object;
        ++leaves->count;
        ++size_;
        return STATUS_SUCCESS;
    }

    NTSTATUS remove(uint32_t id)
    {
        if (!find(id))
            return STATUS_INVALID_PARAMETER;
        Pages*& page = top_[pageOf(id)];
        Leaves*& leaves = page->entry[blockOf(id)];
        leaves->entry[indexOf(id)] = nullptr;
        --size_;
        if (--leaves->count == 0) {
            osif_free(leaves);
            leaves = nullptr;
            --page->count;
        }
        releaseIfEmpty(page);
        return STATUS_SUCCESS;
    }

private:
    struct Leaves {
        uint32_t count;
        T* entry[kArraySize];
    };
    struct Pages {
        uint32_t count;
        Leaves* entry[kArraySize];
    };

    static uint32_t pageOf(uint32_t id) { return id >> 22; }
    static uint32_t blockOf(uint32_t id) { return (id >> 11) & 0x7FF; }
    static uint32_t indexOf(uint32_t id) { return id & 0x7FF; }

    static void releaseIfEmpty(Pages*& page)
    {
        if (page->count == 0) {
            osif_free(page);
            page = nullptr;
        }
    }

    Pages* top_[kPages] = {};
    uint32_t size_ = 0;
};

}  // namespace phantbus
