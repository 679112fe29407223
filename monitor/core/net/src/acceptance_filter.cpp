/*
 * Keeps a merged list of identifier ranges plus a code and mask, and splits the filtering between
 * the driver and this class. Attach probes the handle: if the driver takes identifier regions, the
 * ranges go there; otherwise the driver gets a single mask and IsAccepted does the finer check in
 * a software set. Ranges added while no handle is attached are stored and applied when one is.
 * lock_ guards the shared state, and driver calls and messages run without it, on values copied
 * under it.
 */
#include "net/acceptance_filter.h"

#include "net/id_enables.h"

#include <algorithm>
#include <cstdio>

namespace {

// Marks a 29-bit identifier in driver calls. Stored ranges hold identifiers without this bit.
constexpr std::uint32_t kId29Flag = 0x20000000;
constexpr std::uint32_t kRangeLimit = 0x20000000;

// A text longer than the buffer is cut but still terminated.
std::string failureText(const char* what, VYLAN_RESULT result)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s\n(Error $%08X %s)", what, unsigned(result), net::ResultText(result).c_str());
    return text;
}

}  // namespace

// The flag bit is cleared first, so 0x20000005 to 0x20000010 is kept as 5 to 0x10. After that a
// bound passes the limit test only up to 0x1FFFFFFF. A bound above it, or a reversed pair, leaves
// from and to at their default values.
IdRange::IdRange(std::uint32_t first, std::uint32_t last, bool is29Bit) : is29(is29Bit ? 1 : 0)
{
    first &= ~kId29Flag;
    last &= ~kId29Flag;
    if (first > kRangeLimit || last > kRangeLimit || last < first)
        return;
    from = first;
    to = last;
}

std::vector<IdRange> MergeIdRanges(std::vector<IdRange> ranges)
{
    std::erase_if(ranges, [](const IdRange& range) { return range.IsEmpty(); });
    // Sorted by lower bound, a range can only touch the last one merged, so one pass is enough.
    std::sort(ranges.begin(), ranges.end(), [](const IdRange& a, const IdRange& b) { return a.from < b.from; });
    std::vector<IdRange> merged;
    for (const IdRange& range : ranges) {
        // Adjacent ranges join as well: 10-20 and 21-30 become 10-30, while 22-30 would stay
        // apart. The sum is made in 64 bits so that it cannot wrap to 0.
        if (!merged.empty() && std::uint64_t(range.from) <= std::uint64_t(merged.back().to) + 1)
            merged.back().to = std::max(merged.back().to, range.to);
        else
            merged.push_back(range);
    }
    return merged;
}

// Taking 15-20 out of 10-30 leaves 10-14 and 21-30, and a range wholly covered disappears. The
// order is kept, so a merged list stays sorted and disjoint without another merge.
std::vector<IdRange> SubtractIdRange(const std::vector<IdRange>& ranges, const IdRange& removed)
{
    if (removed.IsEmpty())
        return ranges;
    std::vector<IdRange> rest;
    for (const IdRange& range : ranges) {
        if (range.to < removed.from || range.from > removed.to) {
            rest.push_back(range);
            continue;
        }
        // The comparison guarantees that removed.from is above 0, so the subtraction cannot wrap.
        // The next test protects the addition in the same way.
        if (range.from < removed.from)
            rest.emplace_back(range.from, removed.from - 1, range.is29 != 0);
        if (range.to > removed.to)
            rest.emplace_back(removed.to + 1, range.to, range.is29 != 0);
    }
    return rest;
}

CAcceptanceFilter::CAcceptanceFilter(const NetEntryPoints& vylan, net::MessageSink& sink) : vylan_(vylan), sink_(sink)
{ }

bool CAcceptanceFilter::probeRegions(VYLAN_HANDLE handle) const
{
    if (!vylan_.canIdRegionAdd || !vylan_.canIdRegionDelete || !vylan_.canStatus)
        return false;
    CAN_IF_STATUS status{};
    if (vylan_.canStatus(handle, &status) != VYLAN_SUCCESS || !(status.features & VYLAN_FEATURE_ID_REGIONS))
        return false;
    std::int32_t count = 0;
    // The trial asks for zero identifiers. An answer of invalid parameter still counts as support,
    // because the call itself was recognised.
    const VYLAN_RESULT result = vylan_.canIdRegionAdd(handle, std::int32_t(kId29Flag), &count);
    return result == VYLAN_SUCCESS || result == VYLAN_INVALID_PARAMETER;
}

void CAcceptanceFilter::Attach(VYLAN_HANDLE rxHandle)
{
    // Probed before the lock is taken, because the probe calls the driver.
    const bool regions = rxHandle != VYLAN_NO_HANDLE && probeRegions(rxHandle);
    std::vector<IdRange> ranges;
    {
        std::lock_guard guard(lock_);
        handle_ = rxHandle;
        active_ = true;
        regionsInDriver_ = maskInstalled_ = false;
        softwareSet_.reset();
        if (rxHandle == VYLAN_NO_HANDLE)
            return;
        regionsSupported_ = regionsInDriver_ = regions;
        // The software set was dropped above, so without regions it is built again from the stored
        // ranges.
        if (!regions)
            for (const IdRange& range : ranges_)
                setInSoftware(range, true);
        updateFlags();
        ranges = ranges_;
    }
    installMask();
    if (regions)
        regionCalls(ranges, true);
}

void CAcceptanceFilter::Detach()
{
    std::lock_guard guard(lock_);
    active_ = regionsInDriver_ = maskInstalled_ = false;
    softwareSet_.reset();
    handle_ = VYLAN_NO_HANDLE;
    updateFlags();
}

bool CAcceptanceFilter::AddRange(const IdRange& range)
{
    return AddRanges({range});
}

bool CAcceptanceFilter::AddRanges(const std::vector<IdRange>& ranges)
{
    bool regions = false;
    bool none = false;
    {
        std::lock_guard guard(lock_);
        std::vector<IdRange> all = ranges_;
        all.insert(all.end(), ranges.begin(), ranges.end());
        if (!regionsInDriver_ && active_)
            for (const IdRange& range : ranges)
                setInSoftware(range, true);
        ranges_ = MergeIdRanges(std::move(all));
        updateFlags();
        regions = regionsInDriver_;
        none = noRanges_;
    }
    if (attachedHandle() == VYLAN_NO_HANDLE)
        return true;
    // Regions need only the new ranges, as the earlier ones were handed over before. Without
    // regions the mask is set again, which installs it when the first range arrives.
    if (regions)
        regionCalls(ranges, true);
    else if (!none)
        SetMask(Code(), Mask());
    return true;
}

bool CAcceptanceFilter::RemoveRange(const IdRange& range)
{
    bool regions = false;
    bool removeMask = false;
    {
        std::lock_guard guard(lock_);
        if (!regionsInDriver_ && active_)
            setInSoftware(range, false);
        ranges_ = SubtractIdRange(ranges_, range);
        updateFlags();
        regions = regionsInDriver_;
        // When the last range goes, the mask identifier has to leave the driver too; otherwise it
        // would keep delivering identifiers that IsAccepted refuses.
        removeMask = noRanges_ && maskInstalled_;
    }
    const VYLAN_HANDLE handle = attachedHandle();
    if (handle == VYLAN_NO_HANDLE)
        return true;
    if (regions) {
        regionCalls({range}, false);
    } else if (removeMask) {
        const VYLAN_RESULT result = vylan_.canIdDelete(handle, std::int32_t(kId29Flag));
        if (result != VYLAN_SUCCESS)
            sink_.Show(failureText("29-Bit disable failed.", result), net::kCaption, net::kOk);
        std::lock_guard guard(lock_);
        maskInstalled_ = false;
    }
    return true;
}

void CAcceptanceFilter::RemoveAllRanges()
{
    // Ranges() returns a copy, which is needed because RemoveRange changes the stored list during
    // the loop.
    for (const IdRange& range : Ranges())
        RemoveRange(range);
}

void CAcceptanceFilter::SetMask(std::uint32_t code, std::uint32_t mask)
{
    {
        std::lock_guard guard(lock_);
        mask_ = mask & IdRange::kLast29;
        // Code bits outside the mask are dropped, as IsAccepted compares them with a masked
        // identifier. Code 0x123 with mask 0xFF0 becomes 0x120, which 0x125 matches; an unmasked
        // 0x123 would match nothing.
        code_ = code & mask_;
    }
    installMask();
}

// Puts the stored code and mask into the driver of the attached handle.
void CAcceptanceFilter::installMask()
{
    std::unique_lock guard(lock_);
    if (!active_ || handle_ == VYLAN_NO_HANDLE)
        return;
    const VYLAN_HANDLE handle = handle_;
    const std::uint32_t code = code_;
    const std::uint32_t mask = mask_;
    if (regionsInDriver_) {
        guard.unlock();
        // In mask_ a 1 means the bit must match. The driver calls take the inverse, here and for
        // the 29-bit mask below.
        CAN_HND_FILTER filter{code, ~mask, 1};
        vylan_.canIoctl(handle, VYLAN_IOCTL_SET_HND_FILTER, &filter);
        return;
    }
    const bool wasInstalled = maskInstalled_;
    const bool none = noRanges_;
    // Cleared before the lock is released, so IsAccepted checks code and mask itself while the
    // driver's mask is exchanged. If canIdAdd fails, it stays cleared and that check goes on.
    maskInstalled_ = false;
    guard.unlock();
    if (wasInstalled)
        vylan_.canIdDelete(handle, std::int32_t(kId29Flag));
    if (none)
        return;
    std::uint32_t inverted = ~mask & IdRange::kLast29;
    vylan_.canIoctl(handle, VYLAN_IOCTL_SET_29BIT_MASK, &inverted);
    const VYLAN_RESULT result = vylan_.canIdAdd(handle, std::int32_t(code | kId29Flag));
    if (result != VYLAN_SUCCESS) {
        sink_.Show(failureText("29-Bit enable failed.", result), net::kCaption, net::kOk);
        return;
    }
    guard.lock();
    maskInstalled_ = true;
}

void CAcceptanceFilter::regionCalls(const std::vector<IdRange>& ranges, bool add)
{
    const VYLAN_HANDLE handle = attachedHandle();
    bool failed = false;
    // A failed range does not stop the others, and one message covers them all.
    for (const IdRange& range : ranges) {
        if (range.IsEmpty())
            continue;
        std::int32_t count = std::int32_t(range.Count());
        const std::int32_t start = std::int32_t(range.from | (range.is29 ? kId29Flag : 0));
        const VYLAN_RESULT result =
            add ? vylan_.canIdRegionAdd(handle, start, &count) : vylan_.canIdRegionDelete(handle, start, &count);
        failed |= result != VYLAN_SUCCESS;
    }
    if (failed)
        sink_.Show(add ? "29-Bit area enable failed" : "29-Bit area disable failed", net::kCaption, net::kOk);
}

// The caller holds lock_ and calls this after each change of the ranges or the region mode.
// driverFilters_ is true just where an active IsAccepted gives the same answer for every
// identifier.
void CAcceptanceFilter::updateFlags()
{
    noRanges_ = ranges_.empty();
    // Looking at the first range is enough, because ranges_ is merged and sorted.
    acceptAll_ = !noRanges_ && ranges_.front().IsAll();
    driverFilters_ = noRanges_ || acceptAll_ || regionsInDriver_;
}

void CAcceptanceFilter::setInSoftware(const IdRange& range, bool inSet)
{
    if (range.IsEmpty())
        return;
    // The set is created by the first addition; removing from a set that does not exist is no
    // work.
    if (!softwareSet_) {
        if (!inSet)
            return;
        softwareSet_ = std::make_unique<PagedIdSet>();
    }
    softwareSet_->SetIdRange(range.from, range.to, inSet);
}

// Takes lock_ itself, so the methods here call it after releasing their own guard.
VYLAN_HANDLE CAcceptanceFilter::attachedHandle() const
{
    std::lock_guard guard(lock_);
    return active_ ? handle_ : VYLAN_NO_HANDLE;
}

bool CAcceptanceFilter::IsAccepted(std::uint32_t id) const
{
    std::lock_guard guard(lock_);
    if (!active_)
        return false;
    // The order matters: with regions in the driver, whatever arrives has already been filtered,
    // so neither the mask nor the software set is consulted.
    if (regionsInDriver_ || acceptAll_)
        return true;
    if (noRanges_)
        return false;
    if (!maskInstalled_ && (id & mask_) != code_)
        return false;
    // The set holds plain identifiers, so the flag bit is removed before the lookup.
    return softwareSet_ && softwareSet_->ContainsId(id & ~kId29Flag);
}

bool CAcceptanceFilter::DriverFilters() const
{
    std::lock_guard guard(lock_);
    return driverFilters_;
}

int CAcceptanceFilter::RangeCount() const
{
    std::lock_guard guard(lock_);
    return int(ranges_.size());
}

IdRange CAcceptanceFilter::RangeAt(int index) const
{
    std::lock_guard guard(lock_);
    // An index out of range gives a default IdRange.
    return index >= 0 && index < int(ranges_.size()) ? ranges_[index] : IdRange();
}

std::vector<IdRange> CAcceptanceFilter::Ranges() const
{
    std::lock_guard guard(lock_);
    return ranges_;
}

bool CAcceptanceFilter::RegionsSupported() const
{
    std::lock_guard guard(lock_);
    return regionsSupported_;
}

bool CAcceptanceFilter::RegionsInDriver() const
{
    std::lock_guard guard(lock_);
    return regionsInDriver_;
}

std::uint32_t CAcceptanceFilter::Code() const
{
    std::lock_guard guard(lock_);
    return code_;
}

std::uint32_t CAcceptanceFilter::Mask() const
{
    std::lock_guard guard(lock_);
    return mask_;
}
