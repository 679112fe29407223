/*
 * Keeps the rows in one heap block that grows by realloc as rows are appended, and by way of a
 * temporary file when realloc refuses. Append tries smaller and smaller steps before it turns to
 * that file, while Reserve and Assign ask for an exact size and turn to it as soon as realloc
 * fails. The block can move whenever the capacity changes, so a pointer from Entries() must not be
 * kept across such calls.
 */
#include "log_row_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "temp_record_file.h"

namespace processing {

void* SpillReallocate(void* block, std::size_t oldSize, std::size_t& size)
{
    TempRecordFile park;
    if (!park.Create() || !park.Write(0, block, oldSize)) {
        size = oldSize;
        return block;
    }
    // The old block goes before the new one is requested, so the two never have to fit in memory
    // together. From here until the read below, the parked file holds the only copy.
    std::free(block);
    void* fresh = std::malloc(size);
    if (!fresh) {
        fresh = std::malloc(oldSize);
        size = fresh ? oldSize : 0;
        if (!fresh)
            return nullptr;
    }
    if (!park.Read(0, fresh, std::min(oldSize, size))) {
        std::free(fresh);
        size = 0;
        return nullptr;
    }
    return fresh;
}

LogRowIndex::~LogRowIndex()
{
    std::free(entries_);
}

bool LogRowIndex::resize(std::uint32_t capacity, bool exact)
{
    // The spare entry keeps the size above zero: shrinking to 0 rows still asks realloc for 12
    // bytes.
    const std::size_t bytes = std::size_t{capacity} * sizeof(LogRowEntry) + sizeof(LogRowEntry);
    if (void* grown = std::realloc(entries_, bytes)) {
        entries_ = static_cast<LogRowEntry*>(grown);
        capacity_ = capacity;
        return true;
    }
    if (!exact)
        return false;
    std::size_t size = bytes;
    const std::size_t oldBytes = std::size_t{capacity_} * sizeof(LogRowEntry);
    void* spilled = SpillReallocate(entries_, oldBytes, size);
    if (!spilled) {
        // The parked rows could not be read back: the index is empty now.
        entries_ = nullptr;
        count_ = 0;
        capacity_ = 0;
        return false;
    }
    entries_ = static_cast<LogRowEntry*>(spilled);
    if (size != bytes)
        return false;
    capacity_ = capacity;
    return true;
}

bool LogRowIndex::Append(std::uint16_t fileNumber, std::uint64_t offset)
{
    if (count_ >= kLimit || offset > kLargestRecordOffset)
        return false;
    if (count_ == capacity_) {
        const std::uint32_t full = std::min(kGrowStep, kLimit - capacity_);
        // The steps halve from 5,000,000 to 2,500,000 and on down to 1. Only when realloc refuses
        // even one more row does the resize through the temporary file follow, with the full step.
        for (std::uint32_t step = full; step >= 1 && count_ == capacity_; step /= 2)
            resize(capacity_ + step, false);
        if (count_ == capacity_ && !resize(capacity_ + full, true))
            return false;
    }
    entries_[count_] =
        LogRowEntry{fileNumber, static_cast<std::uint16_t>(offset >> 32), static_cast<std::uint32_t>(offset), count_};
    ++count_;
    return true;
}

bool LogRowIndex::Reserve(std::uint32_t extra)
{
    const std::uint32_t wanted =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count_} + extra, kLimit));
    return wanted <= capacity_ || resize(wanted, true);
}

void LogRowIndex::ShrinkToFit()
{
    if (count_ < capacity_)
        resize(count_, false);
}

bool LogRowIndex::Assign(const LogRowEntry* entries, std::uint32_t count)
{
    if (count > capacity_ && !resize(count, true))
        return false;
    std::memcpy(entries_, entries, std::size_t{count} * sizeof(LogRowEntry));
    count_ = count;
    return true;
}

void LogRowIndex::Clear()
{
    std::free(entries_);
    entries_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

}  // namespace processing
