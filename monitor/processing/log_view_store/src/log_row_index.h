#pragma once

#include <cstddef>
#include <cstdint>

namespace processing {

// One row of the log view: where its frame record lies and its position in
// load order. The offset takes 48 bits (files up to 256 TiB) in 12 bytes.
struct LogRowEntry {
    std::uint16_t fileNumber;
    std::uint16_t offsetHigh;
    std::uint32_t offsetLow;
    std::uint32_t loadIndex;

    std::uint64_t Offset() const { return (std::uint64_t{offsetHigh} << 32) | offsetLow; }
};
static_assert(sizeof(LogRowEntry) == 12);

inline constexpr std::uint64_t kLargestRecordOffset = (std::uint64_t{1} << 48) - 1;

// Gives a block of the new size with the old contents when the allocator
// refused a reallocation: the block is parked in a temporary file while it
// is freed and a new one is taken. size comes back as the size delivered
// (the old size when only that could be had again, 0 with none).
void* SpillReallocate(void* block, std::size_t oldSize, std::size_t& size);

// The rows in memory, grown in steps of 5,000,000 entries.
class LogRowIndex {
public:
    static constexpr std::uint32_t kLimit = 357913940;
    static constexpr std::uint32_t kGrowStep = 5000000;

    LogRowIndex() = default;
    ~LogRowIndex();
    LogRowIndex(const LogRowIndex&) = delete;
    LogRowIndex& operator=(const LogRowIndex&) = delete;

    std::uint32_t Count() const { return count_; }
    std::uint32_t Capacity() const { return capacity_; }
    LogRowEntry* Entries() { return entries_; }
    const LogRowEntry& operator[](std::uint32_t row) const { return entries_[row]; }

    // The new row gets the next load index; false at the limit or without memory.
    bool Append(std::uint16_t fileNumber, std::uint64_t offset);
    // Room for extra more rows; false when it could not be had (the rows stay).
    bool Reserve(std::uint32_t extra);
    void ShrinkToFit();
    // Replaces every row; false without memory (the rows stay).
    bool Assign(const LogRowEntry* entries, std::uint32_t count);
    void Clear();

private:
    bool resize(std::uint32_t capacity, bool exact);

    LogRowEntry* entries_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace processing
