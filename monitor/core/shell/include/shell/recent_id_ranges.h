#pragma once

#include "net/acceptance_filter.h"

#include <deque>
#include <optional>
#include <string>

// The ID filter's recent ranges, newest first, at most 20; not stored.
class RecentIdRanges {
public:
    static constexpr std::size_t kLimit = 20;
    static constexpr int kFirstCommand = 32883;  // to 32902, one per entry
    static constexpr int kAll11BitCommand = 32906;  // all LIN identifiers in LIN mode
    static constexpr int kAll29BitCommand = 32907;

    // An equal entry moves to the front; the oldest goes when 20 are held.
    void Add(const IdRange& range);
    const std::deque<IdRange>& entries() const { return entries_; }

    // The range a popup command stands for; none for an entry not held.
    std::optional<IdRange> ForCommand(int command, bool linMode) const;
    static bool IsRangeCommand(int command);

private:
    std::deque<IdRange> entries_;
};

// A popup item's text: "%0*X - %0*X" (or "%0*d" in decimal) with 8 (9)
// digits for 29-bit and 3 (4) for 11-bit ranges.
std::string RecentRangeText(const IdRange& range, bool decimal);
// The "Fro&m:" and "T&o:" texts of a chosen range: "%d" or "%X".
std::string RangeFieldText(std::uint32_t id, bool decimal);
