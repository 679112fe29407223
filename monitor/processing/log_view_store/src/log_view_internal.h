#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "log_row_index.h"
#include "temp_record_file.h"

namespace processing {

// The unsorted order and delta times, kept while the view is sorted.
struct SortLevel {
    TempRecordFile order;  // LogRowEntry per row
    std::uint32_t count = 0;
    std::unique_ptr<TempRecordFile> deltas;
    std::uint32_t deltaCount = 0;
};

// A row with its sort key while sorting (24 bytes).
struct WideRowEntry {
    LogRowEntry entry;
    std::uint32_t reserved;
    std::uint64_t key;
};
static_assert(sizeof(WideRowEntry) == 24);

// Sort key kinds.
inline constexpr std::int32_t kKeyNone = 0;
inline constexpr std::int32_t kKeyNumber = 1;
inline constexpr std::int32_t kKeyIdGroup = 2;
inline constexpr std::int32_t kKeyData = 3;
inline constexpr std::int32_t kKeyText = 4;

}  // namespace processing
