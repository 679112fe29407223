/*
 * Keeps the chosen identifiers in a vector in the order they were added. A record is recognised by
 * its address alone, so the row key plays no part in finding duplicates or in removing.
 */
#include "signal_view/static_signal_set.h"

#include "signal_view/signal_view_content.h"

#include <algorithm>

namespace signalview {

bool StaticSignalSet::Contains(const void* record) const
{
    return std::any_of(entries_.begin(), entries_.end(), [record](const StaticEntry& e) { return e.record == record; });
}

SetChange StaticSignalSet::Add(const std::vector<StaticEntry>& entries)
{
    SetChange change;
    for (const StaticEntry& entry : entries) {
        // Tested before each entry, so exactly 200 new records fill the set without an overflow
        // and the next entry reports it.
        if (entries_.size() >= kMaxStaticEntries) {
            change.overflow = true;
            break;
        }
        if (!entry.record || Contains(entry.record))
            continue;
        entries_.push_back(entry);
        ++change.changed;
    }
    return change;
}

SetChange StaticSignalSet::Remove(const std::vector<StaticEntry>& entries)
{
    SetChange change;
    for (const StaticEntry& entry : entries) {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&entry](const StaticEntry& e) { return e.record == entry.record; });
        if (found == entries_.end())
            continue;
        entries_.erase(found);
        ++change.changed;
    }
    return change;
}

}  // namespace signalview
