/*
 * Keeps the entries in a fixed array and uses a running counter as the clock: a higher stamp means
 * a later use.
 */
#include "recent_indexes.h"

#include <algorithm>

void RecentIndexes::add(uint32_t index)
{
    ++counter_;
    // The stamp test keeps index 0 from matching an empty entry, whose index is 0 too.
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [index](const Entry& entry) { return entry.stamp != 0 && entry.index == index; });
    if (same == entries_.end()) {
        // Empty entries have stamp 0 and so are filled before a used one is replaced.
        same = std::min_element(entries_.begin(), entries_.end(),
                                [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
        same->index = index;
    }
    same->stamp = counter_;
}

void RecentIndexes::sort()
{
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // Used entries come before empty ones; only entries of the same kind are compared by
        // index.
        if ((a.stamp == 0) != (b.stamp == 0)) {
            return b.stamp == 0;
        }
        return a.index < b.index;
    });
}

void RecentIndexes::clear()
{
    entries_.fill({});
    counter_ = 0;
}

std::vector<uint32_t> RecentIndexes::indexes() const
{
    std::vector<uint32_t> indexes;
    for (const Entry& entry : entries_) {
        if (entry.stamp != 0) {
            indexes.push_back(entry.index);
        }
    }
    return indexes;
}
