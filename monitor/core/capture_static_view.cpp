/*
 * Keeps the latest frame of each identifier and one row per identifier seen. Insert picks the
 * entry for a record from a fixed table or a hash table, then Update stores the frame, appends a
 * row on the first one and puts entries with a time-out on a list that MarkLateEntries walks.
 * Rows, hash tables and the time-out list hold plain pointers to entries owned by the fixed tables
 * and the pool, so entries must not move and everything is emptied together. Prepare has to run
 * before hashed identifiers can be stored.
 */
#include "capture_static_view.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

// The entries of the hash tables, allocated in chunks so that creating an
// identifier's entry rarely allocates and a pointer can be recognised as one
// of ours.
class CaptureStaticView::EntryPool {
public:
    IdLatestEntry* Allocate(uint32_t pluginMemorySize)
    {
        // Growing the vector moves only the chunk pointers, so entries handed out earlier keep
        // their address. With 4096 entries used and one chunk, a second is added and index 0 of it
        // is next.
        if (used_ == chunks_.size() * kChunkSize)
            chunks_.push_back(std::make_unique<IdLatestEntry[]>(kChunkSize));
        IdLatestEntry& entry = chunks_[used_ / kChunkSize][used_ % kChunkSize];
        EmptyEntry(entry, 0);
        if (pluginMemorySize > 0)
            entry.pluginMemory = std::make_unique<uint8_t[]>(pluginMemorySize);
        // Counted last, so a slot whose plug-in memory could not be allocated is handed out again
        // next time.
        ++used_;
        return &entry;
    }

    bool Contains(const IdLatestEntry* entry) const
    {
        // std::less orders pointers into unrelated arrays, which the plain operator does not
        // guarantee.
        const std::less<const IdLatestEntry*> before;
        for (size_t chunk = 0; chunk * kChunkSize < used_; ++chunk) {
            const IdLatestEntry* first = chunks_[chunk].get();
            // Only handed-out entries count: with 5000 used, chunk 0 gives 4096 and chunk 1 gives
            // 904.
            const size_t inUse = std::min(kChunkSize, used_ - chunk * kChunkSize);
            if (!before(entry, first) && before(entry, first + inUse))
                return true;
        }
        return false;
    }

    void Clear()
    {
        chunks_.clear();
        used_ = 0;
    }

private:
    static constexpr size_t kChunkSize = 4096;
    std::vector<std::unique_ptr<IdLatestEntry[]>> chunks_;
    size_t used_ = 0;
};

namespace {

int64_t Microseconds(const FrameTimeRecord& time)
{
    return int64_t{time.seconds} * 1'000'000 + int64_t{time.milliseconds} * 1000 + time.microseconds;
}

int64_t Milliseconds(const FrameTimeRecord& time)
{
    return int64_t{time.seconds} * 1000 + time.milliseconds;
}

// Time since the identifier's previous frame, in the unit of the stored one.
int32_t DeltaSince(const FrameTimeRecord& previous, const FrameTimeRecord& now)
{
    const int64_t difference = (previous.flags & kTimeHardware) ? Microseconds(now) - Microseconds(previous)
                                                                : Milliseconds(now) - Milliseconds(previous);
    // Time running backwards and gaps that are too long both give the limit, which also keeps the
    // cast within range.
    return difference < 0 || difference > kDeltaLimit ? kDeltaLimit : static_cast<int32_t>(difference);
}

}  // namespace

// The fixed tables get their full size here and are never resized, so pointers to their entries
// stay valid.
CaptureStaticView::CaptureStaticView()
    : dataFrames_(kElevenBitIds), remoteFrames_(kElevenBitIds), events_(kEvents), pool_(std::make_unique<EntryPool>())
{ }

CaptureStaticView::~CaptureStaticView() = default;

void CaptureStaticView::EmptyEntry(IdLatestEntry& entry, uint32_t pluginMemorySize)
{
    entry.frame = {};
    entry.time = {};
    entry.timeout = 0;
    entry.flags = 0;
    entry.listFlags = 0;
    entry.key = 0;
    // The block is zeroed but kept, so the size passed must not exceed its allocation.
    if (entry.pluginMemory)
        std::memset(entry.pluginMemory.get(), 0, pluginMemorySize);
}

void CaptureStaticView::Prepare(uint32_t pluginMemorySize)
{
    if (rows_.capacity() < kInitialRows)
        rows_.reserve(kInitialRows);
    for (auto* table : {&dataHash_, &remoteHash_}) {
        // Existing tables are kept, so repeated calls do not lose entries.
        if (!*table)
            *table = CreateIdHashTable(kHashEntries, kHashEntries);
        if (!*table)
            throw std::bad_alloc();
    }
    if (pluginMemorySize != pluginMemorySize_)
        SizePluginMemory(pluginMemorySize);
}

void CaptureStaticView::Clear()
{
    for (auto* table : {&dataFrames_, &remoteFrames_, &events_}) {
        for (IdLatestEntry& entry : *table)
            EmptyEntry(entry, pluginMemorySize_);
    }
    // The tables hold pointers into the pool, so they are emptied before its entries are
    // destroyed.
    for (auto* table : {dataHash_.get(), remoteHash_.get()}) {
        if (table)
            ClearIdHashTable(*table, nullptr);
    }
    pool_->Clear();
    rows_.clear();
    timeoutList_.clear();
    inKeyOrder_ = true;
    needsKeySort_ = false;
}

void CaptureStaticView::Free()
{
    Clear();
    rows_ = {};
    timeoutList_ = {};
    dataHash_.reset();
    remoteHash_.reset();
    SizePluginMemory(0);
}

void CaptureStaticView::SizePluginMemory(uint32_t pluginMemorySize)
{
    // Stays 0 until every block exists. If an allocation throws, the next Prepare with a size
    // above 0 sees a difference and sizes them again.
    pluginMemorySize_ = 0;
    for (auto* table : {&dataFrames_, &remoteFrames_, &events_}) {
        for (IdLatestEntry& entry : *table)
            entry.pluginMemory = pluginMemorySize > 0 ? std::make_unique<uint8_t[]>(pluginMemorySize) : nullptr;
    }
    pluginMemorySize_ = pluginMemorySize;
}

bool CaptureStaticView::Insert(const uint8_t* record, uint32_t dataCapacity, const FrameTimeRecord& time,
                               const uint8_t* pluginMemory, const PluginFrameResult* result,
                               const InsertSettings& settings)
{
    FrameHeader header;
    // Copied out, so the record needs no particular alignment.
    std::memcpy(&header, record, sizeof header);
    uint32_t rowKey = 0;
    bool endBatch = false;
    if (IdLatestEntry* entry = ChooseEntry(header, result, settings, rowKey, endBatch))
        Update(*entry, record, dataCapacity, time, pluginMemory, result, settings, rowKey);
    // A frame without an entry, such as an event number out of range, is skipped and still gives
    // true.
    return !endBatch;
}

IdLatestEntry* CaptureStaticView::ChooseEntry(const FrameHeader& header, const PluginFrameResult* result,
                                              const InsertSettings& settings, uint32_t& rowKey, bool& endBatch)
{
    const uint32_t number = header.id & kIdNumberMask;
    const uint32_t remote = (header.len & kLenRemote) ? 1 : 0;
    const bool is29Bit = (header.id & kIdFlag29Bit) != 0;
    if (header.id & kIdFlagEvent) {
        if (number >= kEvents)
            return nullptr;
        // Without plug-in keying the keys sort 11-bit identifiers first, then 29-bit ones from
        // 0x40000000, then events from 0x80000000. The lowest bit puts a remote frame right after
        // its data frame: identifier 0x123 gives 0x246 and 0x247.
        rowKey = settings.pluginKeying ? number : 0x80000000u + (number << 1) + remote;
        return &events_[number];
    }
    // A plug-in key goes to the data table even for remote frames. Without a result, the frame is
    // filed by its identifier below.
    if (settings.pluginKeying && result) {
        rowKey = result->value2;
        return FindOrCreateHashed(dataHash_.get(), rowKey, true);
    }
    rowKey = settings.pluginKeying ? number : (is29Bit ? 0x40000000u : 0u) + (number << 1) + remote;
    if (!is29Bit) {
        if (number >= kElevenBitIds) {
            endBatch = true;
            return nullptr;
        }
        return remote ? &remoteFrames_[number] : &dataFrames_[number];
    }
    return FindOrCreateHashed(remote ? remoteHash_.get() : dataHash_.get(), number, false);
}

IdLatestEntry* CaptureStaticView::FindOrCreateHashed(IdHashTable* table, uint32_t key, bool keyed)
{
    if (!table)
        return nullptr;
    struct CreateRequest {
        EntryPool* pool;
        uint32_t pluginMemorySize;
        bool keyed;
        uint32_t key;
    } request{pool_.get(), pluginMemorySize_, keyed, key};
    const auto create = [](void* userData) -> void* {
        const auto& request = *static_cast<CreateRequest*>(userData);
        // A failed allocation is reported as null, so the exception does not pass through the hash
        // table's code.
        try {
            IdLatestEntry* entry = request.pool->Allocate(request.pluginMemorySize);
            if (request.keyed) {
                entry->listFlags |= kEntryListKeyed;
                entry->key = request.key;
            }
            return entry;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    };
    return static_cast<IdLatestEntry*>(FindOrCreateIdHashEntry(*table, key, create, &request));
}

void CaptureStaticView::Update(IdLatestEntry& entry, const uint8_t* record, uint32_t dataCapacity,
                               const FrameTimeRecord& time, const uint8_t* pluginMemory,
                               const PluginFrameResult* result, const InsertSettings& settings, uint32_t rowKey)
{
    int32_t delta = 0;
    if (entry.HasFrames()) {
        delta = DeltaSince(entry.time, time);
        if (entry.timeout != 0 && settings.timeoutMarking) {
            // Hardware deltas are in microseconds but the time-out is in milliseconds: a delta of
            // 250000 becomes 250, which is late for a time-out of 200.
            const int64_t milliseconds = (entry.time.flags & kTimeHardware) ? delta / 1000 : delta;
            if (milliseconds > entry.timeout)
                entry.flags |= kEntryLate;
        }
    } else {
        AppendRow(entry, rowKey);
    }
    // The new frame ends the timed-out state, but the late mark stays until ClearLateMark removes
    // it.
    entry.flags &= ~kEntryTimedOut;

    if (result) {
        entry.timeout = result->value1;
        // The list flag keeps an entry from being listed twice. If its time-out later becomes 0 it
        // stays listed, and MarkLateEntries passes over it.
        if (entry.timeout != 0 && !(entry.listFlags & kEntryListTimeout)) {
            timeoutList_.push_back(&entry);
            entry.listFlags |= kEntryListTimeout;
        }
    }

    const uint32_t dataBytes = std::min<uint32_t>(dataCapacity, sizeof entry.frame.data);
    std::memcpy(&entry.frame, record, sizeof(FrameHeader));
    std::memcpy(entry.frame.data, record + sizeof(FrameHeader), dataBytes);
    // Zeroes the rest, so a shorter record leaves no bytes of the previous frame behind.
    std::memset(entry.frame.data + dataBytes, 0, sizeof entry.frame.data - dataBytes);

    const uint32_t count = entry.time.frameNumber + 1;
    entry.time.seconds = time.seconds;
    entry.time.milliseconds = time.milliseconds;
    entry.time.microseconds = time.microseconds;
    entry.time.flags = time.flags;
    entry.time.reserved = time.reserved;
    entry.time.delta = delta;
    // Counts this entry's frames. When the count wraps round it continues at 1, because 0 is the
    // value of an emptied entry.
    entry.time.frameNumber = count == 0 ? 1 : count;

    if (pluginMemory && entry.pluginMemory)
        std::memcpy(entry.pluginMemory.get(), pluginMemory, pluginMemorySize_);
}

void CaptureStaticView::AppendRow(IdLatestEntry& entry, uint32_t rowKey)
{
    // Only a key below the last one breaks the order: 0x200 after 0x246 asks for a sort, an equal
    // key does not. In another order, new rows simply go to the end.
    if (inKeyOrder_ && !rows_.empty() && rowKey < rows_.back().key)
        needsKeySort_ = true;
    rows_.push_back(StaticRow{rowKey, &entry});
}

void CaptureStaticView::SortByKey(int32_t& selectedRow)
{
    const bool hadSelection = selectedRow >= 0 && static_cast<uint32_t>(selectedRow) < rows_.size();
    // Sorting changes row numbers, so the selection is remembered by key and looked up afterwards.
    const uint32_t selectedKey = hadSelection ? rows_[selectedRow].key : 0;
    std::stable_sort(rows_.begin(), rows_.end(), [](const StaticRow& a, const StaticRow& b) { return a.key < b.key; });
    inKeyOrder_ = true;
    needsKeySort_ = false;
    FindRowAgain(selectedKey, hadSelection, selectedRow);
}

void CaptureStaticView::LeaveKeyOrder()
{
    inKeyOrder_ = false;
    needsKeySort_ = false;
}

void CaptureStaticView::FindRowAgain(uint32_t key, bool hadSelection, int32_t& selectedRow) const
{
    if (!hadSelection)
        return;
    const auto row = std::find_if(rows_.begin(), rows_.end(), [key](const StaticRow& r) { return r.key == key; });
    // Takes the first row with the key, or -1 when none has it.
    selectedRow = row == rows_.end() ? -1 : static_cast<int32_t>(row - rows_.begin());
}

bool CaptureStaticView::IsHashFull() const
{
    return (dataHash_ && IsIdHashTableFull(*dataHash_)) || (remoteHash_ && IsIdHashTableFull(*remoteHash_));
}

bool CaptureStaticView::IsEntry(const IdLatestEntry* entry) const
{
    const std::less<const IdLatestEntry*> before;
    for (const auto* table : {&dataFrames_, &remoteFrames_, &events_}) {
        if (!before(entry, table->data()) && before(entry, table->data() + table->size()))
            return true;
    }
    return pool_->Contains(entry);
}

int32_t CaptureStaticView::FindRowOfEntry(const IdLatestEntry* entry) const
{
    const auto row = std::find_if(rows_.begin(), rows_.end(), [entry](const StaticRow& r) { return r.entry == entry; });
    return row == rows_.end() ? -1 : static_cast<int32_t>(row - rows_.begin());
}

bool CaptureStaticView::MarkLateEntries(int64_t nowMilliseconds)
{
    bool changed = false;
    for (IdLatestEntry* entry : timeoutList_) {
        // Entries already timed out are skipped, so the result reports only new marks.
        if ((entry->flags & kEntryTimedOut) || entry->timeout == 0)
            continue;
        const int64_t since = nowMilliseconds - Milliseconds(entry->time);
        // With a time-out of 500 and a frame at 10000, 10500 is still in time and 10501 is not. A
        // current time before the frame's also counts as timed out.
        if (since < 0 || since > entry->timeout) {
            entry->flags |= kEntryTimedOut | kEntryLate;
            changed = true;
        }
    }
    return changed;
}

void CaptureStaticView::ClearLateMark(IdLatestEntry& entry, bool clearFirst)
{
    entry.flags &= ~kEntryLate;
    // While this flag stays set, MarkLateEntries skips the entry, so the cleared late mark does
    // not return before another frame arrives. Clearing it too lets the entry be marked again.
    if (clearFirst)
        entry.flags &= ~kEntryTimedOut;
}

void CaptureStaticView::ClearLateMarks(const CapturedFrame* frame, int32_t rowHint, bool clearAll, bool timeoutMarking)
{
    const bool clearFirst = clearAll || !timeoutMarking;
    if (!frame || rowHint < 0) {
        for (IdLatestEntry* entry : timeoutList_)
            ClearLateMark(*entry, clearFirst);
        return;
    }
    // Rows before the hint are not searched, so a hint beyond the wanted row clears nothing.
    for (size_t row = rowHint; row < rows_.size(); ++row) {
        IdLatestEntry& entry = *rows_[row].entry;
        // The exclusive or leaves the remote bit set only where the two frames differ in it; other
        // length bits are ignored.
        if (entry.frame.id == frame->id && ((entry.frame.len ^ frame->len) & kLenRemote) == 0) {
            ClearLateMark(entry, clearFirst);
            return;
        }
    }
}
