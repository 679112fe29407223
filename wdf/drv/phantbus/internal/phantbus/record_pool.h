#pragma once

#include "phantbus/frame_record.h"
#include "phantbus/osif.h"

namespace phantbus {

// Records that come in blocks of 64 and are freed all at once.
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool() { release(); }

    // A zeroed record, or nullptr when no memory is left.
    FrameRecord* take()
    {
        if (free_.empty() && !grow())
            return nullptr;
        FrameRecord* record = free_.popFront();
        *record = FrameRecord{};
        return record;
    }

    void give(FrameRecord* record) { free_.pushBack(record); }

    // Frees every block; records still taken become invalid.
    void release()
    {
        while (free_.popFront()) { }
        while (blocks_) {
            Block* next = blocks_->next;
            osif_free(blocks_);
            blocks_ = next;
        }
    }

private:
    struct Block {
        Block* next;
        FrameRecord records[64];
    };

    bool grow()
    {
        auto* block = static_cast<Block*>(osif_alloc(sizeof(Block)));
        if (!block)
            return false;
        block->next = blocks_;
        blocks_ = block;
        for (FrameRecord& record : block->records)
            free_.pushBack(&record);
        return true;
    }

    Block* blocks_ = nullptr;
    RecordList free_;
};

}  // namespace phantbus
