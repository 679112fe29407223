/*
 * Keeps a short list of identifier ranges, newest first, and maps menu commands to them. A command
 * is either a position in the list or one of two fixed entries that cover all identifiers. The
 * text helpers write ranges and single identifiers in the number base in use.
 */
#include "shell/recent_id_ranges.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t kLast11 = 2047;
constexpr std::uint32_t kLastLin = 63;

}  // namespace

// An equal range is erased before the push, so it moves to the front instead of appearing twice;
// otherwise a full list gives up its oldest entry. Either way the size stays within kLimit.
void RecentIdRanges::Add(const IdRange& range)
{
    const auto equal = std::find(entries_.begin(), entries_.end(), range);
    if (equal != entries_.end())
        entries_.erase(equal);
    else if (entries_.size() >= kLimit)
        entries_.pop_back();
    entries_.push_front(range);
}

bool RecentIdRanges::IsRangeCommand(int command)
{
    return (command >= kFirstCommand && command < kFirstCommand + int(kLimit)) || command == kAll11BitCommand ||
           command == kAll29BitCommand;
}

std::optional<IdRange> RecentIdRanges::ForCommand(int command, bool linMode) const
{
    if (command == kAll11BitCommand) {
        IdRange all;
        all.from = 0;
        all.to = linMode ? kLastLin : kLast11;
        return all;
    }
    if (command == kAll29BitCommand)
        return IdRange::All();
    // A command below kFirstCommand wraps to a huge index here, but the test below rejects it
    // before the index is used.
    const auto index = std::size_t(command - kFirstCommand);
    if (command < kFirstCommand || index >= entries_.size())
        return std::nullopt;
    return entries_[index];
}

std::string RecentRangeText(const IdRange& range, bool decimal)
{
    // The width pads both ends alike: 0x100 to 0x1FF reads "100 - 1FF" in hex and "0256 - 0511" in
    // decimal.
    const int width = range.is29 ? (decimal ? 9 : 8) : (decimal ? 4 : 3);
    char text[48];
    std::snprintf(text, sizeof text, decimal ? "%0*u - %0*u" : "%0*X - %0*X", width, range.from, width, range.to);
    return text;
}

std::string RangeFieldText(std::uint32_t id, bool decimal)
{
    char text[16];
    std::snprintf(text, sizeof text, decimal ? "%u" : "%X", id);
    return text;
}
