// Bookmark marks, late marks and the static view's entries.

#include "core/capture_buffer.h"

#include "capture_ring.h"
#include "capture_static_view.h"

#include <cstring>

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

bool CCaptureBuffer::IsMarked(uint32_t row)
{
    // The mark sits in the entry's flags in the static view, but in the first reserved byte of the
    // frame itself in the ring. The row is not checked here, so callers pass one below the row
    // count and hold the lock.
    if (staticView_)
        return (static_->Rows()[row].entry->flags & kEntryBookmark) != 0;
    return (ring_->Frame(ring_->SlotOfRow(row)).reserved[0] & kAttributeBookmark) != 0;
}

void CCaptureBuffer::DeliverHeader(uint32_t row, FrameHeader* header, FrameTimeRecord* time)
{
    const IdLatestEntry* entry = staticView_ ? static_->Rows()[row].entry : nullptr;
    const uint32_t slot = staticView_ ? 0 : ring_->SlotOfRow(row);
    if (header) {
        if (entry) {
            std::memcpy(header, &entry->frame, sizeof *header);
            // The static view keeps its marks outside the stored frame, so the flags have to
            // replace the attributes copied from it.
            header->attributes = entry->flags;
        } else {
            std::memcpy(header, &ring_->Frame(slot), sizeof *header);
        }
    }
    if (time)
        *time = entry ? entry->time : ring_->Time(slot);
}

bool CCaptureBuffer::ToggleMark(int32_t row, FrameHeader* header, FrameTimeRecord* time)
{
    Guard guard(lock_);
    // The sign is tested first, because -1 cast to unsigned would become a huge row number.
    if (row < 0 || static_cast<uint32_t>(row) >= GetCount())
        return false;
    // The same bit is flipped in either view, so this relies on kAttributeBookmark and the
    // kEntryBookmark tested by IsMarked being the same bit.
    uint8_t& marks = staticView_ ? static_->Rows()[row].entry->flags : ring_->Frame(ring_->SlotOfRow(row)).reserved[0];
    marks ^= kAttributeBookmark;
    const bool marked = (marks & kAttributeBookmark) != 0;
    // Removing a mark leaves this set, as other rows may still have one; FindNextMark resets it
    // after a fruitless pass over every row.
    marksExist_ = marksExist_ || marked;
    DeliverHeader(row, header, time);
    return marked;
}

int32_t CCaptureBuffer::FindNextMark(int32_t startRow, bool forward, bool wrap, FrameHeader* header,
                                     FrameTimeRecord* time)
{
    Guard guard(lock_);
    const int64_t rows = GetCount();
    if (!marksExist_ || rows == 0)
        return -1;
    int64_t row = startRow;
    int64_t visited = 0;
    while (visited < rows) {
        // The start row itself comes last: with 5 rows, start 2, forward and wrapping, the visits
        // are 3, 4, 0, 1, 2.
        if (row < 0 || row >= rows)
            row = forward ? 0 : rows - 1;  // a start of -1 begins at the first or last row
        else
            row += forward ? 1 : -1;
        if (row < 0 || row >= rows) {
            if (!wrap)
                return -1;
            row = forward ? 0 : rows - 1;
        }
        ++visited;
        if (IsMarked(static_cast<uint32_t>(row))) {
            DeliverHeader(static_cast<uint32_t>(row), header, time);
            return static_cast<int32_t>(row);
        }
    }
    // Reached only when every row was visited without a hit, so later searches can return at once.
    // A search stopped at an end returned above and leaves this set.
    marksExist_ = false;
    return -1;
}

bool CCaptureBuffer::MarkLateEntries(int64_t nowMilliseconds)
{
    Guard guard(lock_);
    const bool changed = static_->MarkLateEntries(nowMilliseconds);
    if (changed)
        rowsChanged_ = true;
    return changed;
}

void CCaptureBuffer::ClearLateMarks(const CapturedFrame* frame, int32_t rowHint, bool clearAll)
{
    Guard guard(lock_);
    static_->ClearLateMarks(frame, rowHint, clearAll, timeoutMarking_);
    if (!frame || rowHint < 0)
        rowsChanged_ = true;
}

bool CCaptureBuffer::IsEntry(const IdLatestEntry* entry)
{
    Guard guard(lock_);
    return entry && static_->IsEntry(entry);
}

bool CCaptureBuffer::SetHighlight(IdLatestEntry* entry, bool on)
{
    Guard guard(lock_);
    // IsEntry takes the lock a second time, which works only because the mutex is recursive. The
    // check comes before the entry is first dereferenced.
    if (!IsEntry(entry))
        return false;
    entry->flags = on ? entry->flags | kEntryHighlighted : entry->flags & ~kEntryHighlighted;
    return true;
}

bool CCaptureBuffer::GetEntry(const IdLatestEntry* entry, CapturedFrame* frame, FrameTimeRecord* time,
                              uint8_t* pluginMemory)
{
    Guard guard(lock_);
    if (!IsEntry(entry))
        return false;
    if (frame) {
        *frame = entry->frame;
        frame->attributes = entry->flags;
    }
    if (time)
        *time = entry->time;
    // The caller's block must hold pluginMemorySize_ bytes.
    if (pluginMemory && entry->pluginMemory)
        std::memcpy(pluginMemory, entry->pluginMemory.get(), pluginMemorySize_);
    return true;
}

int32_t CCaptureBuffer::FindRowOfEntry(const IdLatestEntry* entry)
{
    Guard guard(lock_);
    return staticView_ ? static_->FindRowOfEntry(entry) : -1;
}

bool CCaptureBuffer::IsHashFull()
{
    Guard guard(lock_);
    return static_->IsHashFull();
}
