/*
 * Stores row attributes as 8-byte records at index times 8 in a temporary file that the first
 * Write creates. Read serves them from one cached block, which Write keeps in step, and used_
 * bounds what can be read.
 */
#include "row_attribute_file.h"

#include <algorithm>

#include "processing/little_endian.h"

namespace processing {

namespace {
constexpr std::size_t kRecordSize = 8;
}

bool RowAttributeFile::Read(std::uint32_t index, RowAttribute& attribute)
{
    attribute = RowAttribute{};
    if (index >= used_ || !file_)
        return false;
    if (index < cacheFirst_ || index >= cacheFirst_ + cacheCount_) {
        // Blocks are aligned: index 5000 loads from record 4096, up to 4096 records or as many as
        // are used.
        cacheFirst_ = index - index % kCacheRecords;
        const std::uint32_t count = std::min(kCacheRecords, used_ - cacheFirst_);
        cache_.resize(std::size_t{count} * kRecordSize);
        if (!file_->Read(std::uint64_t{cacheFirst_} * kRecordSize, cache_.data(), cache_.size())) {
            cacheCount_ = 0;
            return false;
        }
        cacheCount_ = count;
    }
    const std::uint8_t* record = cache_.data() + std::size_t{index - cacheFirst_} * kRecordSize;
    attribute.flags = record[0];
    attribute.frameNumber = le::getU32(record + 4);
    return true;
}

bool RowAttributeFile::Write(std::uint32_t index, const RowAttribute& attribute)
{
    if (!file_) {
        file_ = std::make_unique<TempRecordFile>();
        if (!file_->Create()) {
            file_.reset();
            return false;
        }
    }
    if (index >= capacity_) {
        // The hint works once. With hint 300, index 120 grows the file to 300 records; without a
        // hint, to 10,000,120. Records skipped over read as zeros.
        const std::uint64_t records = hint_ > index ? hint_ : std::uint64_t{index} + kGrowRecords;
        hint_ = 0;
        if (!file_->SetLength(records * kRecordSize))
            return false;
        capacity_ = records;
    }
    std::uint8_t record[kRecordSize] = {attribute.flags, 0, 0, 0};
    le::putU32(record + 4, attribute.frameNumber);
    if (!file_->Write(std::uint64_t{index} * kRecordSize, record, kRecordSize))
        return false;
    if (index >= cacheFirst_ && index < cacheFirst_ + cacheCount_)
        std::copy(record, record + kRecordSize, cache_.data() + std::size_t{index - cacheFirst_} * kRecordSize);
    if (index >= used_) {
        used_ = index + 1;
        cacheCount_ = 0;
    }
    return true;
}

void RowAttributeFile::Truncate()
{
    // The lower capacity makes the next write past the used records grow the file again.
    if (file_ && file_->SetLength(std::uint64_t{used_} * kRecordSize))
        capacity_ = used_;
}

void RowAttributeFile::Reset()
{
    file_.reset();
    used_ = 0;
    capacity_ = 0;
    hint_ = 0;
    // A count of 0 empties the cached range, so cacheFirst_ may keep its old value.
    cacheCount_ = 0;
}

}  // namespace processing
