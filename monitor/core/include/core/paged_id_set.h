#pragma once

// A set of 29-bit CAN identifiers kept as a bitmap in pages of 16384
// identifiers. A page that is wholly out of or wholly in the set needs no
// bitmap, so wide ranges cost nothing.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

class PagedIdSet {
public:
    static constexpr uint32_t kIdsPerPage = 16384;
    static constexpr uint32_t kPageCount = 32768;
    static constexpr uint32_t kMaxId = 0x1FFFFFFF;

    enum class PageState { Empty, Full, Bitmap };

    PagedIdSet();

    void InitIdSet();  // no identifier in the set
    void AddAllIds();  // every identifier in the set
    // Adds (inSet) or removes from..to; ignored when to < from or either
    // exceeds kMaxId.
    void SetIdRange(uint32_t from, uint32_t to, bool inSet);
    bool ContainsId(uint32_t id) const;

    PageState StateOfPage(uint32_t page) const;

private:
    using Bitmap = std::array<uint32_t, kIdsPerPage / 32>;

    void SetPage(uint32_t page, bool inSet);
    void SetBitsInPage(uint32_t page, uint32_t first, uint32_t last, bool inSet);

    std::vector<std::unique_ptr<Bitmap>> bitmaps_;  // null unless the page is partly in the set
    std::bitset<kPageCount> full_;  // page wholly in the set (no bitmap)
};
