#pragma once

// The frame store of the log-file viewer: the frames stay in the opened log
// files and only a 12-byte row index per frame is held in memory; marks,
// recalculated delta times and the unsorted order live in temporary files
// that have no name from the moment they are created.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_store.h"
#include "processing/log_records.h"
#include "processing/plugin_binding.h"
#include "processing/text_import.h"

namespace processing {

class LogRowIndex;
class PluginMemoryFiles;
class TempRecordFile;
class RowAttributeFile;
class FileBlockReader;
struct SortLevel;
struct WideRowEntry;

// The bookmarks whose rows follow a sort (the main window's bookmark store).
class BookmarkRows {
public:
    virtual ~BookmarkRows() = default;
    // The load indexes that carry a bookmark, ascending.
    virtual std::vector<std::int32_t> BookmarkedIndexes() const = 0;
    // False when the index has no bookmark.
    virtual bool SetRow(std::int32_t loadIndex, std::int32_t row) = 0;
    // Every bookmark's row becomes its load index; true when any changed.
    virtual bool ResetRows() = 0;
};

// Change flags read and cleared by the main window after a sort.
inline constexpr std::uint32_t kLogViewRowCountChanged = 0x1;
inline constexpr std::uint32_t kLogViewOrderChanged = 0x2;
inline constexpr std::uint32_t kLogViewBookmarksRemapped = 0x4;
inline constexpr std::uint32_t kLogViewDeltasUnavailable = 0x8;

// The delta time shown while recorded deltas no longer fit the row order.
inline constexpr std::int32_t kDeltaUnavailable = static_cast<std::int32_t>(0x80000001u);

class CLogViewStore final : public CFrameStore {
public:
    static constexpr std::uint32_t kKind = kStoreRowPerFrame | kStoreFixedRows | kStoreFdPayloads;
    static constexpr std::uint32_t kRowLimit = 357913940;

    explicit CLogViewStore(ProgramVersion running = {kLogFormatMajor, kLogFormatMinor});
    ~CLogViewStore() override;
    CLogViewStore(const CLogViewStore&) = delete;
    CLogViewStore& operator=(const CLogViewStore&) = delete;

    // CFrameStore.
    std::uint32_t GetKind() override { return kKind; }
    void Lock() override { }
    void Unlock() override { }
    std::uint32_t GetCount() override;
    void GetFrames(std::uint32_t firstRow, bool loadFdPayloads, CapturedFrame* frames, FrameTimeRecord* times,
                   std::uint8_t* pluginMemory, StaticRowInfo* rowInfo, std::uint32_t& count,
                   std::uint32_t* fdCount) override;
    void Clear() override;
    bool ToggleMark(std::int32_t row, FrameHeader* header, FrameTimeRecord* time) override;
    std::int32_t FindNextMark(std::int32_t startRow, bool forward, bool wrap, FrameHeader* header,
                              FrameTimeRecord* time) override;
    bool ToggleMarkByIndex(std::int32_t index, FrameHeader* header, FrameTimeRecord* time) override;
    std::int32_t RowToIndex(std::int32_t row) override;
    void SetSortContext(CFrameSortContext* context) override { sortContext_ = context; }
    void Sort(std::int32_t column, bool descending, std::string& errorText) override;

    void SetBookmarkRows(BookmarkRows* bookmarks) { bookmarks_ = bookmarks; }
    // Converted text logs are named after the window title.
    void SetTempNamePrefix(std::string prefix) { tempNamePrefix_ = std::move(prefix); }
    void SetLinMode(bool linMode) { linMode_ = linMode; }

    // Prepares an empty view for a new set of files. The plug-in (or none)
    // is told that files start loading; when it asks for it, it analyses
    // every loaded frame and each row keeps its private memory, which
    // GetFrames delivers every pluginMemoryStride bytes. False when the
    // analysis could not be prepared.
    bool BeginLoad(std::uint32_t pluginMemoryStride = 0, const AnalysisPlugin* plugin = nullptr);
    // Appends the frames of one file; false with the reason in errorText.
    // aborted is set when the user stopped the load (no further files).
    bool AddLogFile(const std::string& path, bool* aborted, const LoadAbortQuestion& askAbort, std::string* errorText);
    // Shrinks the index to its rows after the last file.
    bool EndLoad();

    void RecalculateDeltas();
    void ShowOriginalDeltas();
    // After bookmarks were loaded into a sorted view: each gets the row that
    // shows its load index.
    void ReapplyBookmarks();
    std::uint32_t GetSortLevelCount() const;
    std::int32_t SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }

    const std::string& GetHeaderText() const { return headerText_; }
    std::uint8_t ControllerType() const { return controllerType_; }
    bool IsStatic() const { return static_; }
    // Reads and clears the change flags.
    std::uint32_t TakeChangeFlags();
    bool DeltasUnavailable() const { return deltasUnavailable_; }

    // Memory the row index holds, for the benchmark.
    std::size_t IndexBytes() const;

private:
    struct LoadState;

    bool loadBinary(const std::string& path, std::uint16_t fileNumber, bool convertedText, bool* aborted,
                    const LoadAbortQuestion& askAbort, std::string* errorText);
    bool takeHeader(const std::uint8_t* bytes, std::size_t size, const std::string& path, bool convertedText,
                    LoadState& state, std::string* errorText);
    bool importText(const std::string& path, bool* aborted, const LoadAbortQuestion& askAbort, std::string* errorText,
                    std::string& binaryPath, std::uint8_t& controllerType, std::string& headerLines);
    void analyseLoaded(const std::uint8_t* bytes, std::size_t size, std::uint32_t frameNumber, std::uint32_t loadIndex);
    bool readFrame(std::uint16_t fileNumber, std::uint64_t offset, FrameTimeRecord& time, CapturedFrame& frame);
    // Room for a row's plug-in memory (at most 128 bytes) as the stores hand it out.
    static constexpr std::size_t kMaxPrivateMemoryBlock = 132;
    bool readPluginMemory(std::uint32_t loadIndex, std::uint8_t* out);
    const std::uint8_t* sortMemory(std::uint32_t loadIndex,
                                   std::array<std::uint8_t, kMaxPrivateMemoryBlock>& block) const;
    bool readRow(std::uint32_t row, FrameTimeRecord& time, CapturedFrame& frame, std::uint8_t* attributes);
    bool readEntryFrame(std::uint16_t fileNumber, std::uint64_t offset, std::uint32_t loadIndex, FrameTimeRecord& time,
                        CapturedFrame& frame, std::uint8_t* attributes);
    bool toggleEntry(std::uint16_t fileNumber, std::uint64_t offset, std::uint32_t loadIndex, FrameHeader* header,
                     FrameTimeRecord* time);
    void remapBookmarks();
    void pushSortLevel();
    bool popSortLevel();
    void popSortLevelOrder();
    void settleTextTies(std::int32_t column, bool descending, std::vector<WideRowEntry>& wide);
    bool computeKeys(std::int32_t column, bool isText, std::vector<WideRowEntry>& wide);

    ProgramVersion running_;
    BookmarkRows* bookmarks_ = nullptr;
    CFrameSortContext* sortContext_ = nullptr;
    std::string tempNamePrefix_ = "Lumora";
    bool linMode_ = false;

    std::string headerText_;
    std::uint8_t controllerType_ = 0;
    std::vector<std::unique_ptr<FileBlockReader>> files_;
    std::unique_ptr<RowAttributeFile> attributes_;
    std::unique_ptr<LogRowIndex> index_;
    std::unique_ptr<TempRecordFile> deltas_;
    std::uint32_t deltaCount_ = 0;
    std::unique_ptr<SortLevel> sortLevel_;
    std::unique_ptr<PluginMemoryFiles> pluginMemory_;

    std::uint32_t pluginMemoryStride_ = 0;
    std::optional<AnalysisPlugin> plugin_;
    std::unique_ptr<CPluginContext> context_;
    std::vector<std::uint8_t> privateMemoryBuffer_;
    bool analysisOnLoad_ = false;

    std::array<std::uint8_t, 16> recordingId_{};
    std::uint32_t lastFrameNumber_ = 0;
    std::uint8_t lastPreTriggerMark_ = 0;
    bool static_ = false;
    std::uint32_t changeFlags_ = 0;
    bool deltasUnavailable_ = false;
    std::int32_t sortColumn_ = -1;
    bool descending_ = false;
    std::int32_t keyColumn_ = -1;  // the column whose keys the last sort computed
    std::int32_t keyKind_ = 0;
};

// The frame a binary log record holds, as the store shows it: classic
// records get the length of their length code (0 for a remote request), CAN
// FD records the length of their time flags; data beyond it is zero. False
// for a record that is no frame or whose size does not fit.
bool FrameOfStoredRecord(const std::uint8_t* bytes, std::size_t size, FrameTimeRecord& time, CapturedFrame& frame);

}  // namespace processing
