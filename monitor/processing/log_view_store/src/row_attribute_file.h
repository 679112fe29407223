#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "temp_record_file.h"

namespace processing {

// The 8-byte attribute of a load index: flags (bit 3 bookmark) and the
// frame number given to a frame whose record carries 0.
struct RowAttribute {
    std::uint8_t flags = 0;
    std::uint32_t frameNumber = 0;
};

// Attributes on a temporary file, one record per load index; a load index
// at or beyond the used records has none. The file grows in steps of
// 10,000,000 records; reads come through a block cache so that a walk over
// the rows does not read records one by one.
class RowAttributeFile {
public:
    static constexpr std::uint32_t kGrowRecords = 10000000;

    std::uint32_t Used() const { return used_; }
    // False when the index has no record (or it cannot be read).
    bool Read(std::uint32_t index, RowAttribute& attribute);
    bool Write(std::uint32_t index, const RowAttribute& attribute);
    void SetRowCountHint(std::uint32_t rows) { hint_ = rows; }
    // Cuts the file to the used records.
    void Truncate();
    void Reset();

private:
    static constexpr std::uint32_t kCacheRecords = 4096;

    std::unique_ptr<TempRecordFile> file_;
    std::uint32_t used_ = 0;
    std::uint64_t capacity_ = 0;
    std::uint32_t hint_ = 0;
    std::uint32_t cacheFirst_ = 0;
    std::uint32_t cacheCount_ = 0;
    std::vector<std::uint8_t> cache_;
};

}  // namespace processing
