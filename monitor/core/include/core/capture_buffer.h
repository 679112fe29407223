#pragma once

// The capture buffer: the monitor's live frame store. In the scrolling view
// it is a ring of the last frames; in the static view it keeps the latest
// frame of every identifier with how many frames of it arrived and the time
// since the previous one. CAN FD payloads beyond 8 bytes of the ring go to
// rotating temporary files.
//
// Every operation takes the buffer's own (recursive) lock, so frame intake on
// the receive thread and the frame list, sorting and late marking on the GUI
// thread never touch its state at the same time. Sorting by a column copies
// the rows out under the lock, compares the copies without it and writes the
// new order back under it, so a long sort never holds up intake. Callers
// still take g_captureLock around whole operations where the monitor needs
// them to be one step (intake's insert and notification, the list refresh's
// count and flag); take it before the buffer's lock, never after.

#include "core/capture_temp_files.h"
#include "core/frame_store.h"
#include "core/id_latest_entry.h"

#include <vylan/vylan.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CaptureRing;
class CaptureStaticView;

// Posted by frame intake when new frames are in the store, at most one at a time.
constexpr uint32_t WM_FRAMES_AVAILABLE = 0x7AB2;

// Stands in for a window handle: posts (message, wParam, lParam) to the
// window's queue and returns at once.
using PostMessageFn = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

class CCaptureBuffer final : public CFrameStore {
public:
    CCaptureBuffer();
    ~CCaptureBuffer() override;
    CCaptureBuffer(const CCaptureBuffer&) = delete;
    CCaptureBuffer& operator=(const CCaptureBuffer&) = delete;

    // CFrameStore
    uint32_t GetKind() override;
    void Lock() override;
    void Unlock() override;
    uint32_t GetCount() override;
    void GetFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames, FrameTimeRecord* times,
                   uint8_t* pluginMemory, StaticRowInfo* rowInfo, uint32_t& count, uint32_t* fdCount) override;
    void GetFdRefs(uint32_t firstRow, FdDataRef* refs, uint32_t& count) override;
    void ReadFdPayloads(bool secondFileSet, const FdDataRef* refs, const FrameTimeRecord* times, CapturedFrame* frames,
                        uint32_t count) override;
    void BeginUse() override;
    void EndUse() override;
    void Clear() override;
    bool ToggleMark(int32_t row, FrameHeader* header, FrameTimeRecord* time) override;
    int32_t FindNextMark(int32_t startRow, bool forward, bool wrap, FrameHeader* header,
                         FrameTimeRecord* time) override;
    void SetSortContext(CFrameSortContext* context) override;
    void Sort(int32_t column, bool descending, std::string& errorText) override;

    // Frames without hardware time stamps: batchTime is the batch's time
    // record, frameFlags[i].flags frame i's own flags (the two may be the same
    // array). Frame i is stored with batchTime and its own flags; afterwards
    // batchTime's frame number has advanced by one per frame (0 skipped) and
    // its delta is -1, so a later part of the same batch continues from it.
    void InsertFrames(const CMSG* records, FrameTimeRecord& batchTime, const FrameTimeRecord* frameFlags,
                      const uint8_t* pluginMemory, const PluginFrameResult* results, uint32_t count);
    // Frames with their own time records; records are of format/recordSize.
    void InsertFramesEx(int32_t format, uint32_t recordSize, const uint8_t* records, const FrameTimeRecord* times,
                        const uint8_t* pluginMemory, const PluginFrameResult* results, uint32_t count);

    // Empties the store and sizes it; false when memory ran short (the store
    // is then empty).
    bool Resize(uint32_t capacity, uint32_t pluginMemorySize);
    // CAN FD payload references on or off; secondFileSet lets the pre-trigger
    // writer read payloads too.
    void SetMode(bool fdReferences, bool secondFileSet);
    bool SetStaticView(bool on);
    // Releases everything (before the log-file viewer takes over).
    void FreeAll();

    // Posts WM_FRAMES_AVAILABLE unless one is still outstanding.
    void PostFramesAvailable(const PostMessageFn& window);
    bool IsFramesAvailablePosted() const { return framesAvailablePosted_; }
    // The list refresh has taken the new count: the next insert posts again.
    void ClearFramesAvailablePosted() { framesAvailablePosted_ = false; }

    // Rows were re-ordered or re-marked since the last call.
    bool TakeRowsChanged() { return rowsChanged_.exchange(false); }
    bool RowsChanged() const { return rowsChanged_; }

    // Marks entries whose time-out ran out by nowMilliseconds (since 1970);
    // true when any changed.
    bool MarkLateEntries(int64_t nowMilliseconds);
    // Clears the late mark of the row showing frame's identifier (searching
    // from rowHint on), or of every entry when frame is null or rowHint < 0.
    void ClearLateMarks(const CapturedFrame* frame, int32_t rowHint, bool clearAll);
    bool SetHighlight(IdLatestEntry* entry, bool on);
    bool IsEntry(const IdLatestEntry* entry);
    bool GetEntry(const IdLatestEntry* entry, CapturedFrame* frame, FrameTimeRecord* time, uint8_t* pluginMemory);
    int32_t FindRowOfEntry(const IdLatestEntry* entry);
    bool IsHashFull();

    void SetTimeoutMarking(bool on);
    void SetPluginKeying(bool on);
    // The static view's selected row, kept on its identifier across sorting.
    void SetSelectedRow(int32_t row);
    int32_t GetSelectedRow();

    bool IsStaticView();
    uint32_t GetCapacity();
    uint32_t GetPluginMemorySize();

private:
    void ClearLocked();
    bool ResizeLocked(uint32_t capacity, uint32_t pluginMemorySize);
    void InsertIntoRing(const uint8_t* record, uint32_t dataCapacity, const FrameTimeRecord& time,
                        const uint8_t* pluginMemory);
    void GetRingFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames, FrameTimeRecord* times,
                       uint8_t* pluginMemory, uint32_t& count, uint32_t* fdCount);
    void GetStaticFrames(uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames, FrameTimeRecord* times,
                         uint8_t* pluginMemory, StaticRowInfo* rowInfo, uint32_t& count);
    bool IsMarked(uint32_t row);
    void DeliverHeader(uint32_t row, FrameHeader* header, FrameTimeRecord* time);
    void SortByColumn(CFrameSortContext& context, int32_t column, bool descending);

    std::recursive_mutex lock_;
    std::unique_ptr<CaptureRing> ring_;
    std::unique_ptr<CaptureStaticView> static_;
    CaptureTempFiles files_;
    CFrameSortContext* sortContext_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t pluginMemorySize_ = 0;
    int32_t selectedRow_ = -1;
    uint64_t orderVersion_ = 0;  // changes whenever rows are re-ordered or dropped
    bool timeoutMarking_ = false;
    bool pluginKeying_ = false;
    bool fdReferences_ = false;
    bool marksExist_ = false;
    bool staticView_ = false;
    std::atomic<bool> rowsChanged_{false};
    std::atomic<bool> framesAvailablePosted_{false};
};
