#pragma once

// Sits between the frame list and the current frame store: on the list's
// cache hint it copies a window of at most 350 consecutive rows out of the
// store in one locked read, and formats a row's cells on the first request
// for any of them. Used by the GUI thread only.

#include "core/frame_store.h"
#include "framelist/frame_columns.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace framelist {

// One text a plug-in gives a frame, with its icon number (0: none).
struct PluginCellText {
    std::string text;
    std::int32_t icon = 0;
};

// The seam through which an interpreter plug-in adds its columns (17 on).
class FramePluginColumns {
public:
    virtual ~FramePluginColumns() = default;
    virtual int DisplayColumnCount() const = 0;
    virtual bool HandlesFd() const = 0;
    // The plug-in's texts of its display columns for one frame, then those
    // of "Description" and "Text"; detail asks for the longer tool-tip
    // texts instead. privateMemory: what the plug-in's analysis left with
    // the frame, PrivateMemorySize() bytes, or null.
    virtual std::vector<PluginCellText> Format(const FrameTimeRecord& time, const CapturedFrame& frame,
                                               const std::uint8_t* privateMemory, bool detail) = 0;
    // The bytes the stores keep with each frame for the plug-in (0: none).
    virtual std::uint32_t PrivateMemorySize() const { return 0; }
    // Heading and alignment (0 left, 1 right, 2 centre) of display column i.
    virtual std::string ColumnTitle(int /*column*/) const { return {}; }
    virtual int ColumnAlignment(int /*column*/) const { return 0; }
    // The plug-in's heading of a standard column ("Description", "Text"), or empty.
    virtual std::string StandardColumnTitle(int /*column*/) const { return {}; }
};

// The texts a plug-in gives after its display columns replace the standard
// texts of "Description" and "Text" (at most 50 characters); their icons
// are numbers in the list's whole image list.
void ApplyPluginStandardTexts(const std::vector<PluginCellText>& texts, int displayColumns, FrameCells& cells);

class CFrameRowCache {
public:
    static constexpr std::uint32_t kWindowRows = 350;

    CFrameRowCache();
    ~CFrameRowCache();
    CFrameRowCache(const CFrameRowCache&) = delete;
    CFrameRowCache& operator=(const CFrameRowCache&) = delete;

    void SetStore(CFrameStore* store);
    CFrameStore* Store() const { return store_; }
    // Takes the store's view mode again and empties the cache.
    void Refresh();
    void Invalidate() { rowCount_ = 0; }
    void SetOptions(const FrameColumnOptions& options);
    const FrameColumnOptions& Options() const { return options_; }
    void AttachPlugin(FramePluginColumns* plugin);
    void DetachPlugin() { AttachPlugin(nullptr); }
    const FramePluginColumns* Plugin() const { return plugin_; }
    FramePluginColumns* Plugin() { return plugin_; }
    int ColumnCount() const;

    // While held (another thread works on the store and calls the plug-in)
    // the cache reads no rows and asks the plug-in for no texts; releasing
    // it empties the cache.
    void Hold(bool held);
    bool IsHeld() const { return held_; }

    void Prefetch(std::uint32_t first, std::uint32_t last, std::uint32_t margin);

    // The cell of a row; an empty cell outside the window or the columns.
    const FrameCell& GetRowColumns(std::uint32_t row, int column);
    // The tool-tip text of a cell, if it has one.
    std::optional<std::string> GetCellText(std::uint32_t row, int column);

    struct RowRecords {
        const FrameTimeRecord* time = nullptr;
        const CapturedFrame* frame = nullptr;
        const StaticRowInfo* info = nullptr;
    };
    RowRecords LocateRow(std::uint32_t row) const;

    bool IsStaticView() const { return staticView_; }
    std::uint32_t FirstRow() const { return first_; }
    std::uint32_t CachedRows() const { return rowCount_; }

private:
    struct Row;
    Row* format(std::uint32_t row);
    const std::uint8_t* rowMemory(std::uint32_t i) const;

    CFrameStore* store_ = nullptr;
    FramePluginColumns* plugin_ = nullptr;
    FrameColumnOptions options_;
    bool staticView_ = false;
    bool held_ = false;
    bool fdSeparate_ = false;
    std::uint32_t first_ = 0;
    std::uint32_t rowCount_ = 0;
    std::vector<CapturedFrame> frames_;
    std::vector<FrameTimeRecord> times_;
    std::vector<StaticRowInfo> infos_;
    std::vector<FdDataRef> refs_;
    std::vector<std::uint8_t> memory_;  // the plug-in's private memory of each row
    std::uint32_t memorySize_ = 0;
    std::unique_ptr<Row[]> rows_;
    FrameCell pluginCell_;
};

}  // namespace framelist
