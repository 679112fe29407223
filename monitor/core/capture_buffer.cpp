/*
 * Stores received frames in one of two forms: a ring with one row per frame, or a static view with
 * one row per key that holds the latest frame. Inserting and reading branch on staticView_, and
 * only the form in use keeps its memory. In the ring a slot holds a classic-sized frame; longer FD
 * payloads go to temporary files and the slot keeps a reference. One recursive lock guards all of
 * this, and the private helpers expect it to be held. Resizing or changing the view discards what
 * is stored.
 */
#include "core/capture_buffer.h"

#include "capture_ring.h"
#include "capture_static_view.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kHeaderBytes = sizeof(FrameHeader);
constexpr uint32_t kClassicBytes = sizeof(CMSG);

// Skips 0 on overflow: 0xFFFFFFFF is followed by 1.
uint32_t NextFrameNumber(uint32_t number)
{
    return number + 1 == 0 ? 1 : number + 1;
}

}  // namespace

CCaptureBuffer::CCaptureBuffer()
    : ring_(std::make_unique<CaptureRing>()), static_(std::make_unique<CaptureStaticView>())
{
    // Room for one frame until the first Resize, so that inserting is always possible.
    ring_->Allocate(1, false, 0);
}

CCaptureBuffer::~CCaptureBuffer() = default;

uint32_t CCaptureBuffer::GetKind()
{
    Guard guard(lock_);
    // Static rows hold the whole frame in their entry, so only the ring reports payloads as
    // separate.
    if (staticView_)
        return kStoreRowPerId | (fdReferences_ ? kStoreFdPayloads : 0);
    return kStoreRowPerFrame | (fdReferences_ ? kStoreFdPayloads | kStoreFdSeparate : 0);
}

void CCaptureBuffer::Lock()
{
    // The lock is recursive, so a caller can hold it across several calls of this class. Each Lock
    // needs an Unlock on the same thread.
    lock_.lock();
}

void CCaptureBuffer::Unlock()
{
    lock_.unlock();
}

uint32_t CCaptureBuffer::GetCount()
{
    Guard guard(lock_);
    return staticView_ ? static_->RowCount() : ring_->Count();
}

// ---- Inserting ----

void CCaptureBuffer::InsertFrames(const CMSG* records, FrameTimeRecord& batchTime, const FrameTimeRecord* frameFlags,
                                  const uint8_t* pluginMemory, const PluginFrameResult* results, uint32_t count)
{
    // Held for the whole batch, so readers see all of it or none.
    Guard guard(lock_);
    const CaptureStaticView::InsertSettings settings{pluginKeying_, timeoutMarking_};
    for (uint32_t i = 0; i < count; ++i) {
        FrameTimeRecord time = batchTime;
        time.flags = frameFlags[i].flags;
        const auto* record = reinterpret_cast<const uint8_t*>(&records[i]);
        const uint8_t* memory = pluginMemory ? pluginMemory + size_t{i} * pluginMemorySize_ : nullptr;
        // A refused insert into the static view ends the batch, and the frames after it are not
        // stored.
        if (!staticView_)
            InsertIntoRing(record, sizeof records[i].data, time, memory);
        else if (!static_->Insert(record, sizeof records[i].data, time, memory, results ? &results[i] : nullptr,
                                  settings))
            break;
        // batchTime goes back to the caller with the next free number, ready for the next batch.
        batchTime.frameNumber = NextFrameNumber(batchTime.frameNumber);
        // Only the first frame of a batch keeps the given delta; those after it carry -1.
        batchTime.delta = -1;
    }
}

void CCaptureBuffer::InsertFramesEx(int32_t format, uint32_t recordSize, const uint8_t* records,
                                    const FrameTimeRecord* times, const uint8_t* pluginMemory,
                                    const PluginFrameResult* results, uint32_t count)
{
    Guard guard(lock_);
    // Limits how many data bytes may be read from a record of this format, whatever length the
    // frame claims.
    const uint32_t dataCapacity = RecordDataCapacity(format);
    const CaptureStaticView::InsertSettings settings{pluginKeying_, timeoutMarking_};
    for (uint32_t i = 0; i < count; ++i) {
        // Steps by the caller's record size. Times and frame numbers are taken as given, unlike in
        // InsertFrames.
        const uint8_t* record = records + size_t{i} * recordSize;
        const uint8_t* memory = pluginMemory ? pluginMemory + size_t{i} * pluginMemorySize_ : nullptr;
        if (!staticView_)
            InsertIntoRing(record, dataCapacity, times[i], memory);
        else if (!static_->Insert(record, dataCapacity, times[i], memory, results ? &results[i] : nullptr, settings))
            break;
    }
}

void CCaptureBuffer::InsertIntoRing(const uint8_t* record, uint32_t dataCapacity, const FrameTimeRecord& time,
                                    const uint8_t* pluginMemory)
{
    // A ring without slots, as after a failed Resize, drops the frame quietly.
    if (ring_->Capacity() == 0)
        return;
    const uint32_t slot = ring_->AdvanceNewest();
    // Copies the header and the first 8 data bytes, which each record format must therefore
    // provide.
    std::memcpy(&ring_->Frame(slot), record, kClassicBytes);
    ring_->Time(slot) = time;
    if (FdDataRef* ref = ring_->Ref(slot)) {
        // A frame of 64 bytes in a classic record is cut to min(64, 8) = 8 and writes no payload.
        // The reference is set in either case, since a reused slot would otherwise point to the
        // old frame's payload.
        const uint32_t length = std::min(FrameDataLength(time), dataCapacity);
        *ref = IsFdFrame(time) && length > 8 ? files_.WritePayload(record + kHeaderBytes, length) : FdDataRef{};
    }
    // A frame without memory of its own must not show the memory of the frame it overwrote.
    if (uint8_t* slotMemory = ring_->PluginMemory(slot); slotMemory && pluginMemory)
        std::memcpy(slotMemory, pluginMemory, pluginMemorySize_);
    else if (slotMemory)
        std::memset(slotMemory, 0, pluginMemorySize_);
}

// ---- Reading ----

void CCaptureBuffer::GetFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames, FrameTimeRecord* times,
                               uint8_t* pluginMemory, StaticRowInfo* rowInfo, uint32_t& count, uint32_t* fdCount)
{
    Guard guard(lock_);
    if (fdCount)
        *fdCount = 0;
    if (staticView_)
        GetStaticFrames(firstRow, loadFdPayloads, frames, times, pluginMemory, rowInfo, count);
    else
        GetRingFrames(firstRow, loadFdPayloads, frames, times, pluginMemory, count, fdCount);
}

void CCaptureBuffer::GetRingFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames,
                                   FrameTimeRecord* times, uint8_t* pluginMemory, uint32_t& count, uint32_t* fdCount)
{
    const uint32_t stored = ring_->Count();
    // With 100 frames stored, row 95 and a count of 10 give 5. A first row past the end gives 0
    // before the unsigned subtraction could wrap.
    count = firstRow < stored ? std::min(count, stored - firstRow) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = ring_->SlotOfRow(firstRow + i);
        const FrameTimeRecord& time = ring_->Time(slot);
        const FdDataRef* ref = ring_->Ref(slot);
        const bool hasPayload = ref && ref->fileNumber != 0;
        // Counts frames with a payload in the files even when loading is off, so a caller can
        // learn whether a second step is needed.
        if (hasPayload && fdCount)
            ++*fdCount;
        if (frames) {
            CapturedFrame& out = frames[i];
            std::memcpy(&out, &ring_->Frame(slot), kClassicBytes);
            // Clears the bytes beyond the classic part, so an FD frame whose payload is not loaded
            // shows zeros and not what the caller's buffer held.
            std::memset(reinterpret_cast<uint8_t*>(&out) + kClassicBytes, 0, sizeof out - kClassicBytes);
            if (loadFdPayloads && hasPayload)
                files_.ReadPayload(false, *ref, out.data, FrameDataLength(time));
        }
        if (times)
            times[i] = time;
        if (const uint8_t* slotMemory = ring_->PluginMemory(slot); pluginMemory && slotMemory)
            std::memcpy(pluginMemory + size_t{i} * pluginMemorySize_, slotMemory, pluginMemorySize_);
    }
}

void CCaptureBuffer::GetStaticFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames,
                                     FrameTimeRecord* times, uint8_t* pluginMemory, StaticRowInfo* rowInfo,
                                     uint32_t& count)
{
    // Sorting is put off until someone reads, so a burst of new keys costs one sort. The order
    // version goes up because row numbers may now mean other rows.
    if (static_->NeedsKeySort()) {
        static_->SortByKey(selectedRow_);
        ++orderVersion_;
    }
    const std::vector<StaticRow>& rows = static_->Rows();
    count = firstRow < rows.size() ? std::min<uint32_t>(count, static_cast<uint32_t>(rows.size()) - firstRow) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const StaticRow& row = rows[firstRow + i];
        const IdLatestEntry& entry = *row.entry;
        if (frames) {
            // The full length is copied only on request and never beyond the entry's data array;
            // otherwise the first 8 data bytes have to do.
            const uint32_t length = FrameDataLength(entry.time);
            const uint32_t bytes = loadFdPayloads && length > 8
                                       ? kHeaderBytes + std::min<uint32_t>(length, sizeof entry.frame.data)
                                       : kClassicBytes;
            CapturedFrame& out = frames[i];
            std::memcpy(&out, &entry.frame, bytes);
            std::memset(reinterpret_cast<uint8_t*>(&out) + bytes, 0, sizeof out - bytes);
            // Must follow the copy, which would overwrite it with the frame's own attributes.
            out.attributes = entry.flags;
        }
        if (times)
            times[i] = entry.time;
        if (pluginMemory && entry.pluginMemory)
            std::memcpy(pluginMemory + size_t{i} * pluginMemorySize_, entry.pluginMemory.get(), pluginMemorySize_);
        // Hands out a pointer to the live entry, not a copy, so the caller should hold Lock for as
        // long as it uses it.
        if (rowInfo)
            rowInfo[i] = StaticRowInfo{entry.timeout, row.key, &entry};
    }
}

void CCaptureBuffer::GetFdRefs(uint32_t firstRow, FdDataRef* refs, uint32_t& count)
{
    Guard guard(lock_);
    const uint32_t stored = ring_->Count();
    // Without references Ref gives null, which the loop below would dereference.
    if (staticView_ || !ring_->HasFdRefs() || firstRow >= stored) {
        count = 0;
        return;
    }
    count = std::min(count, stored - firstRow);
    for (uint32_t i = 0; i < count; ++i)
        refs[i] = *ring_->Ref(ring_->SlotOfRow(firstRow + i));
}

void CCaptureBuffer::ReadFdPayloads(bool secondFileSet, const FdDataRef* refs, const FrameTimeRecord* times,
                                    CapturedFrame* frames, uint32_t count)
{
    // No store lock: the files guard their descriptors themselves, and the
    // caller's BeginUse keeps the payloads from being overwritten.
    for (uint32_t i = 0; i < count; ++i) {
        // Frames without a reference keep the data already in the caller's array, such as the 8
        // bytes from GetFrames.
        if (refs[i].fileNumber != 0)
            files_.ReadPayload(secondFileSet, refs[i], frames[i].data, FrameDataLength(times[i]));
    }
}

void CCaptureBuffer::BeginUse()
{
    // Pairs with EndUse. Call it before GetFdRefs, so that the references fetched stay readable
    // until the payloads are read.
    Guard guard(lock_);
    files_.BeginUse();
}

void CCaptureBuffer::EndUse()
{
    Guard guard(lock_);
    files_.EndUse();
}

// ---- Modes and sizes ----

void CCaptureBuffer::Clear()
{
    Guard guard(lock_);
    ClearLocked();
}

void CCaptureBuffer::ClearLocked()
{
    // Frames and their references go before the files restart, so no row is left pointing to a
    // payload that may be overwritten.
    ring_->Clear();
    static_->Clear();
    selectedRow_ = -1;
    marksExist_ = false;
    ++orderVersion_;
    files_.Restart();
}

bool CCaptureBuffer::Resize(uint32_t capacity, uint32_t pluginMemorySize)
{
    Guard guard(lock_);
    return ResizeLocked(capacity, pluginMemorySize);
}

bool CCaptureBuffer::ResizeLocked(uint32_t capacity, uint32_t pluginMemorySize)
{
    ClearLocked();
    capacity_ = capacity;
    pluginMemorySize_ = pluginMemorySize;
    // Sized by capacity, with room for at least two payload slots even when the capacity is 0 or
    // 1.
    files_.SetFileLimit(std::max<uint32_t>(capacity, 2) * CaptureTempFiles::kSlotSize);
    try {
        if (staticView_) {
            static_->Prepare(pluginMemorySize);
        } else {
            // A capacity of 0 still gets one slot, while GetCapacity goes on reporting 0.
            const uint32_t slots = std::max<uint32_t>(capacity, 1);
            // An unchanged slot count reuses the ring; only a different plugin memory size then
            // needs a new allocation.
            if (slots != ring_->Capacity())
                ring_->Allocate(slots, fdReferences_, pluginMemorySize);
            else if (pluginMemorySize != ring_->PluginMemorySize())
                ring_->AllocatePluginMemory(pluginMemorySize);
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Frees both forms, so a half-finished allocation is not used. The requested capacity is
        // kept, but the plugin memory size becomes 0 to match.
        ring_->Free();
        static_->Free();
        pluginMemorySize_ = 0;
        return false;
    }
}

void CCaptureBuffer::SetMode(bool fdReferences, bool secondFileSet)
{
    Guard guard(lock_);
    // Remembered also in the static view, where the ring has no slots: ResizeLocked passes it on
    // when the ring is allocated again.
    fdReferences_ = fdReferences;
    if (!fdReferences) {
        // References go before the files close, so that none outlives its file.
        ring_->EnableFdRefs(false);
        files_.Close();
        return;
    }
    try {
        if (!staticView_)
            ring_->EnableFdRefs(true);
    } catch (const std::bad_alloc&) {
        // Without references frames keep their first 8 data bytes only.
    }
    files_.Open();
    files_.SetSecondReaderOpen(secondFileSet);
}

bool CCaptureBuffer::SetStaticView(bool on)
{
    Guard guard(lock_);
    // Set first, because ResizeLocked allocates for the form this flag selects. The other form is
    // freed before that, so the two are not held in memory together.
    staticView_ = on;
    ClearLocked();
    if (on)
        ring_->Free();
    else
        static_->Free();
    return ResizeLocked(capacity_, pluginMemorySize_);
}

void CCaptureBuffer::FreeAll()
{
    // The capacity setting survives, but storing frames again takes a Resize.
    Guard guard(lock_);
    ClearLocked();
    ring_->Free();
    static_->Free();
    files_.Close();
}

void CCaptureBuffer::PostFramesAvailable(const PostMessageFn& window)
{
    // Without a window the flag stays clear. The atomic exchange lets one of several callers post,
    // and while the flag is set no further message is queued.
    if (window && !framesAvailablePosted_.exchange(true))
        window(WM_FRAMES_AVAILABLE, 0, 0);
}

// ---- Settings ----

void CCaptureBuffer::SetTimeoutMarking(bool on)
{
    Guard guard(lock_);
    timeoutMarking_ = on;
}

void CCaptureBuffer::SetPluginKeying(bool on)
{
    // Takes effect with the next batch, since the insert methods copy the setting at their start;
    // the ring ignores it.
    Guard guard(lock_);
    pluginKeying_ = on;
}

void CCaptureBuffer::SetSelectedRow(int32_t row)
{
    // The row is not checked against the count; -1, as set by a clear, means no selection.
    Guard guard(lock_);
    selectedRow_ = row;
}

int32_t CCaptureBuffer::GetSelectedRow()
{
    Guard guard(lock_);
    return selectedRow_;
}

bool CCaptureBuffer::IsStaticView()
{
    Guard guard(lock_);
    return staticView_;
}

uint32_t CCaptureBuffer::GetCapacity()
{
    Guard guard(lock_);
    return capacity_;
}

uint32_t CCaptureBuffer::GetPluginMemorySize()
{
    Guard guard(lock_);
    return pluginMemorySize_;
}

void CCaptureBuffer::SetSortContext(CFrameSortContext* context)
{
    Guard guard(lock_);
    sortContext_ = context;
}
