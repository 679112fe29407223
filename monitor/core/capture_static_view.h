#pragma once

// The static view: the latest frame of every identifier, in fixed tables for
// 11-bit identifiers and events and in hash tables for 29-bit identifiers and
// plug-in keys, with a row index in arrival or sorted order. Not locked: the
// capture buffer guards it.

#include "core/frame_store.h"
#include "core/id_hash_table.h"
#include "core/id_latest_entry.h"

#include <cstdint>
#include <memory>
#include <vector>

struct StaticRow {
    uint32_t key;
    IdLatestEntry* entry;
};

class CaptureStaticView {
public:
    static constexpr uint32_t kElevenBitIds = 2048;
    static constexpr uint32_t kEvents = 256;
    static constexpr uint32_t kHashEntries = 100000;
    static constexpr uint32_t kInitialRows = 204360;

    struct InsertSettings {
        bool pluginKeying;
        bool timeoutMarking;
    };

    CaptureStaticView();
    ~CaptureStaticView();

    // Gives room for the rows, creates the hash tables and sizes the plug-in
    // memory of every entry. Throws std::bad_alloc.
    void Prepare(uint32_t pluginMemorySize);
    // Empties every entry and drops the rows and the time-out list.
    void Clear();
    // Clear, then releases the rows, the hash tables and the plug-in memory.
    void Free();

    // Stores one frame as its identifier's latest; false when the batch has
    // to end (an 11-bit identifier out of range).
    bool Insert(const uint8_t* record, uint32_t dataCapacity, const FrameTimeRecord& time, const uint8_t* pluginMemory,
                const PluginFrameResult* result, const InsertSettings& settings);

    uint32_t RowCount() const { return static_cast<uint32_t>(rows_.size()); }
    std::vector<StaticRow>& Rows() { return rows_; }
    bool NeedsKeySort() const { return needsKeySort_; }
    // Sorts the rows by key; selectedRow follows its row.
    void SortByKey(int32_t& selectedRow);
    // The rows are about to take an order other than by key.
    void LeaveKeyOrder();
    void FindRowAgain(uint32_t key, bool hadSelection, int32_t& selectedRow) const;

    bool IsHashFull() const;
    bool IsEntry(const IdLatestEntry* entry) const;
    int32_t FindRowOfEntry(const IdLatestEntry* entry) const;

    bool MarkLateEntries(int64_t nowMilliseconds);
    // Clears the late mark of the first row from rowHint on that shows the
    // frame's identifier and remote bit, or of every entry on the time-out
    // list without a frame or hint.
    void ClearLateMarks(const CapturedFrame* frame, int32_t rowHint, bool clearAll, bool timeoutMarking);

private:
    class EntryPool;

    IdLatestEntry* ChooseEntry(const FrameHeader& header, const PluginFrameResult* result,
                               const InsertSettings& settings, uint32_t& rowKey, bool& endBatch);
    IdLatestEntry* FindOrCreateHashed(IdHashTable* table, uint32_t key, bool keyed);
    void Update(IdLatestEntry& entry, const uint8_t* record, uint32_t dataCapacity, const FrameTimeRecord& time,
                const uint8_t* pluginMemory, const PluginFrameResult* result, const InsertSettings& settings,
                uint32_t rowKey);
    void AppendRow(IdLatestEntry& entry, uint32_t rowKey);
    void SizePluginMemory(uint32_t pluginMemorySize);
    static void ClearLateMark(IdLatestEntry& entry, bool clearFirst);
    static void EmptyEntry(IdLatestEntry& entry, uint32_t pluginMemorySize);

    std::vector<IdLatestEntry> dataFrames_;  // 11-bit data frames by identifier
    std::vector<IdLatestEntry> remoteFrames_;  // 11-bit remote frames by identifier
    std::vector<IdLatestEntry> events_;  // events by number
    std::unique_ptr<IdHashTable> dataHash_;  // 29-bit data frames and plug-in keys
    std::unique_ptr<IdHashTable> remoteHash_;  // 29-bit remote frames
    std::unique_ptr<EntryPool> pool_;  // the entries of both hash tables
    std::vector<StaticRow> rows_;
    std::vector<IdLatestEntry*> timeoutList_;
    uint32_t pluginMemorySize_ = 0;
    bool inKeyOrder_ = true;
    bool needsKeySort_ = false;
};
