#pragma once

#include "core/paged_id_set.h"
#include "net/entry_points.h"
#include "net/message_sink.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The 29-bit identifiers the monitor receives: a list of ranges and an
// acceptance code and mask, put into the driver as identifier regions where
// it has them, else as its single code/mask filter plus an exact check of
// every received 29-bit frame against a set in software.

struct IdRange {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    static constexpr std::uint32_t kLast29 = 0x1FFFFFFF;

    std::uint32_t from = kNone;
    std::uint32_t to = kNone;
    std::uint8_t is29 = 0;

    IdRange() = default;
    // Bit 29 is dropped; bounds beyond 29 bits or reversed give the empty range.
    IdRange(std::uint32_t first, std::uint32_t last, bool is29Bit);
    static IdRange All() { return {0, kLast29, true}; }

    bool IsEmpty() const { return from == kNone && to == kNone; }
    std::uint32_t Count() const { return IsEmpty() ? 0 : to - from + 1; }
    bool IsAll() const { return from == 0 && to == kLast29; }
    bool operator==(const IdRange&) const = default;
};

class CAcceptanceFilter {
public:
    CAcceptanceFilter(const NetEntryPoints& vylan, net::MessageSink& sink);

    void Attach(VYLAN_HANDLE rxHandle);
    void Detach();
    bool AddRange(const IdRange& range);
    bool AddRanges(const std::vector<IdRange>& ranges);
    bool RemoveRange(const IdRange& range);
    // Removes every range (a profile replaces them).
    void RemoveAllRanges();
    void SetMask(std::uint32_t code, std::uint32_t mask);

    // The exact software check of a received 29-bit identifier.
    bool IsAccepted(std::uint32_t id) const;
    // True while the driver alone decides (no check per frame needed).
    bool DriverFilters() const;

    int RangeCount() const;
    IdRange RangeAt(int index) const;
    std::vector<IdRange> Ranges() const;
    bool RegionsSupported() const;
    bool RegionsInDriver() const;
    std::uint32_t Code() const;
    std::uint32_t Mask() const;

private:
    bool probeRegions(VYLAN_HANDLE handle) const;
    void installMask();
    void updateFlags();
    void setInSoftware(const IdRange& range, bool inSet);
    void regionCalls(const std::vector<IdRange>& ranges, bool add);
    VYLAN_HANDLE attachedHandle() const;

    const NetEntryPoints& vylan_;
    net::MessageSink& sink_;
    mutable std::mutex lock_;
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    std::uint32_t code_ = 0;
    std::uint32_t mask_ = 0;
    bool active_ = false;
    bool regionsInDriver_ = false;
    bool regionsSupported_ = false;
    bool acceptAll_ = false;
    bool noRanges_ = true;
    bool driverFilters_ = true;
    bool maskInstalled_ = false;
    std::vector<IdRange> ranges_;
    std::unique_ptr<PagedIdSet> softwareSet_;
};

// Merges ranges that overlap or touch, sorted by their first identifier.
std::vector<IdRange> MergeIdRanges(std::vector<IdRange> ranges);
// Each range less the removed one (up to two parts each).
std::vector<IdRange> SubtractIdRange(const std::vector<IdRange>& ranges, const IdRange& removed);
