/*
 * Keeps a set of identifiers from 0 to kMaxId, divided into pages. A page whose identifiers are
 * all in or all out needs no bitmap, only its bit in full_; while a bitmap exists, it decides and
 * that bit is ignored. SetIdRange cuts a range at the page borders, hands whole pages to SetPage
 * and partial ones to SetBitsInPage, which creates a bitmap when needed and drops it once the page
 * is uniform again.
 */
#include "core/paged_id_set.h"

#include <algorithm>

PagedIdSet::PagedIdSet() : bitmaps_(kPageCount)
{ }

void PagedIdSet::InitIdSet()
{
    for (auto& bitmap : bitmaps_)
        bitmap.reset();
    full_.reset();
}

void PagedIdSet::AddAllIds()
{
    for (auto& bitmap : bitmaps_)
        bitmap.reset();
    full_.set();
}

PagedIdSet::PageState PagedIdSet::StateOfPage(uint32_t page) const
{
    if (bitmaps_[page])
        return PageState::Bitmap;
    return full_[page] ? PageState::Full : PageState::Empty;
}

bool PagedIdSet::ContainsId(uint32_t id) const
{
    if (id > kMaxId)
        return false;
    const uint32_t page = id / kIdsPerPage;
    if (const Bitmap* bitmap = bitmaps_[page].get()) {
        const uint32_t bit = id % kIdsPerPage;
        return ((*bitmap)[bit / 32] >> (bit % 32)) & 1;
    }
    return full_[page];
}

void PagedIdSet::SetPage(uint32_t page, bool inSet)
{
    bitmaps_[page].reset();
    full_[page] = inSet;
}

void PagedIdSet::SetBitsInPage(uint32_t page, uint32_t first, uint32_t last, bool inSet)
{
    if (!bitmaps_[page]) {
        if (full_[page] == inSet)
            return;
        // Starts with the page's uniform state, so identifiers outside first to last keep their
        // membership.
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->fill(full_[page] ? ~0u : 0u);
        bitmaps_[page] = std::move(bitmap);
    }
    Bitmap& bitmap = *bitmaps_[page];
    for (uint32_t word = first / 32; word <= last / 32; ++word) {
        const uint32_t low = std::max(first, word * 32) % 32;
        const uint32_t high = std::min(last, word * 32 + 31) % 32;
        // For bits 5 to 40, word 0 gets 0xFFFFFFE0 and word 1 gets 0x000001FF.
        const uint32_t mask = (~0u >> (31 - high)) & (~0u << low);
        bitmap[word] = inSet ? bitmap[word] | mask : bitmap[word] & ~mask;
    }
    const uint32_t uniform = inSet ? ~0u : 0u;
    if (std::all_of(bitmap.begin(), bitmap.end(), [uniform](uint32_t w) { return w == uniform; }))
        SetPage(page, inSet);
}

void PagedIdSet::SetIdRange(uint32_t from, uint32_t to, bool inSet)
{
    // A reversed or too high range is ignored as a whole, not clipped.
    if (to < from || from > kMaxId || to > kMaxId)
        return;
    const uint32_t firstPage = from / kIdsPerPage;
    const uint32_t lastPage = to / kIdsPerPage;
    for (uint32_t page = firstPage; page <= lastPage; ++page) {
        const uint32_t pageStart = page * kIdsPerPage;
        const uint32_t first = std::max(from, pageStart) - pageStart;
        const uint32_t last = std::min(to, pageStart + kIdsPerPage - 1) - pageStart;
        if (first == 0 && last == kIdsPerPage - 1)
            SetPage(page, inSet);
        else
            SetBitsInPage(page, first, last, inSet);
    }
}
