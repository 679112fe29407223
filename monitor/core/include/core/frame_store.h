#pragma once

// The frame-store interface through which the frame list, find, bookmarks,
// sorting, saving and the pre-trigger hand-off read frames: the capture
// buffer (live frames) and the log-view store (opened log files) implement it.

#include "core/frame_records.h"

#include <cstdint>
#include <optional>
#include <string>

struct IdLatestEntry;

// Kind word of a store (GetKind).
constexpr uint32_t kStoreRowPerFrame = 0x01;
constexpr uint32_t kStoreRowPerId = 0x02;  // static view
constexpr uint32_t kStoreFixedRows = 0x04;  // rows do not change while acquisition runs
constexpr uint32_t kStoreFdPayloads = 0x08;  // CAN FD payloads available
constexpr uint32_t kStoreFdSeparate = 0x10;  // payloads kept apart, loaded on request (ReadFdPayloads)

// Extra information on a static-view row.
struct StaticRowInfo {
    uint32_t timeout;  // of the row's identifier, in milliseconds (0 = none)
    uint32_t rowKey;
    const IdLatestEntry* entry;
};

// How the frame list compares two rows by a column; owned by the main window.
class CFrameSortContext {
public:
    virtual ~CFrameSortContext() = default;

    virtual int32_t GetColumnCount() = 0;
    virtual bool IsTextColumn(int32_t column) = 0;
    // -1, 0 or 1: A before, equal to or after B in ascending order.
    virtual int32_t Compare(int32_t column, const CapturedFrame& frameA, const FrameTimeRecord& timeA,
                            const uint8_t* pluginMemoryA, const CapturedFrame& frameB, const FrameTimeRecord& timeB,
                            const uint8_t* pluginMemoryB) = 0;
    // Takes the column's chosen sort type into effect; true when it changed.
    virtual bool CommitColumnType(int32_t column, bool& isText) = 0;
    virtual uint64_t GetSortKey(int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                                const uint8_t* pluginMemory) = 0;
    // A text-compared cell's whole text (none when the row has no text
    // there), so that rows whose keys tie are ordered without formatting
    // them again for every comparison. False: only Compare orders them.
    virtual bool GetSortText(int32_t /*column*/, const CapturedFrame& /*frame*/, const FrameTimeRecord& /*time*/,
                             const uint8_t* /*pluginMemory*/, std::optional<std::string>& /*text*/)
    {
        return false;
    }
    // Two texts of GetSortText in the column's order, as Compare orders their rows.
    virtual int32_t CompareSortTexts(int32_t /*column*/, const std::optional<std::string>& /*a*/,
                                     const std::optional<std::string>& /*b*/)
    {
        return 0;
    }
};

class CFrameStore {
public:
    virtual uint32_t GetKind() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint32_t GetCount() = 0;

    // Copies up to count consecutive rows from firstRow on; count comes back
    // as the number delivered. Any output may be null. Frames are 72 bytes
    // each; plug-in memory advances by the store's per-frame size. fdCount
    // receives the number of rows whose CAN FD payload is stored apart.
    virtual void GetFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames, FrameTimeRecord* times,
                           uint8_t* pluginMemory, StaticRowInfo* rowInfo, uint32_t& count, uint32_t* fdCount) = 0;

    virtual void GetFdRefs(uint32_t /*firstRow*/, FdDataRef* /*refs*/, uint32_t& count) { count = 0; }

    // Fills the data of each frame whose reference names a payload (length
    // from its time record); may run without the store's lock.
    virtual void ReadFdPayloads(bool /*secondFileSet*/, const FdDataRef* /*refs*/, const FrameTimeRecord* /*times*/,
                                CapturedFrame* /*frames*/, uint32_t /*count*/)
    { }

    // Keep stored payloads from being overwritten while references are read.
    virtual void BeginUse() { }
    virtual void EndUse() { }

    virtual void Clear() = 0;

    // Toggles the bookmark mark; true when the row is now marked.
    virtual bool ToggleMark(int32_t /*row*/, FrameHeader* /*header*/, FrameTimeRecord* /*time*/) { return false; }

    // The next marked row after startRow (-1: from the first or last row), or -1.
    virtual int32_t FindNextMark(int32_t /*startRow*/, bool /*forward*/, bool /*wrap*/, FrameHeader* /*header*/,
                                 FrameTimeRecord* /*time*/)
    {
        return -1;
    }

    virtual bool ToggleMarkByIndex(int32_t index, FrameHeader* header, FrameTimeRecord* time)
    {
        return ToggleMark(index, header, time);
    }

    virtual int32_t RowToIndex(int32_t row) { return row; }

    virtual void SetSortContext(CFrameSortContext* /*context*/) { }

    // Column -1 (or any column the context does not have) returns to key order.
    virtual void Sort(int32_t /*column*/, bool /*descending*/, std::string& /*errorText*/) { }

    virtual ~CFrameStore() = default;
};
