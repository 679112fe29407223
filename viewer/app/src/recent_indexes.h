#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The ten most recently read indexes of the Goto menu: each entry carries
// the stamp of its last use; a new index takes the place of the oldest.
class RecentIndexes {
public:
    static constexpr int kSize = 10;
    struct Entry {
        uint32_t stamp = 0;  // 0: empty
        uint32_t index = 0;
    };

    void add(uint32_t index);
    // By index, empty entries last.
    void sort();
    void clear();
    uint32_t counter() const { return counter_; }
    // The entries in list order, empty ones left out.
    std::vector<uint32_t> indexes() const;

private:
    std::array<Entry, kSize> entries_{};
    uint32_t counter_ = 0;
};
