#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The identifiers of the static view chosen with "Add to signal view", at
// most 200, in the order they were added. Each entry is a per-identifier
// record of the capture buffer, known here by its address and row key.
namespace signalview {

struct StaticEntry {
    std::uint64_t rowKey = 0;
    const void* record = nullptr;
    bool operator==(const StaticEntry&) const = default;
};

struct SetChange {
    std::size_t changed = 0;  // records whose mark changed
    bool overflow = false;  // the set was full: "You cannot select more than 200 entries!"
};

class StaticSignalSet {
public:
    // Adds records not yet in the set until it holds 200.
    SetChange Add(const std::vector<StaticEntry>& entries);
    // Removes the records; the others keep their order.
    SetChange Remove(const std::vector<StaticEntry>& entries);
    void Clear() { entries_.clear(); }
    bool Contains(const void* record) const;
    bool empty() const { return entries_.empty(); }
    const std::vector<StaticEntry>& entries() const { return entries_; }

private:
    std::vector<StaticEntry> entries_;
};

}  // namespace signalview
