/*
 * Serves the cell texts of a frame list from a window of consecutive frames copied out of a store.
 * Prefetch copies records into parallel arrays indexed by row minus first_ and marks those rows
 * unformatted; format() builds a row's texts the first time GetRowColumns or GetCellText asks for
 * it, without going back to the store. Changing the store, options or plug-in zeroes rowCount_, so
 * cells come back empty until the next Prefetch.
 */
#include "framelist/frame_row_cache.h"

#include "processing/cell_detail_text.h"
#include "processing/error_event_texts.h"
#include "processing/text_format.h"

#include <algorithm>
#include <cstring>

namespace framelist {

// Texts of one window slot, reused as the window moves; formatted tells whether they belong to the
// frame now in that slot. pluginTexts has to stay here because cells handed out by GetRowColumns
// point into its strings.
struct CFrameRowCache::Row {
    bool formatted = false;
    FrameCells cells;
    std::string eventText;
    std::vector<PluginCellText> pluginTexts;
};

namespace {

const FrameCell& emptyCell()
{
    static const FrameCell cell;
    return cell;
}

constexpr std::uint32_t kErrorEvent = 2;
constexpr std::size_t kDetailTextLimit = 2000;
// Room for the largest memory a store keeps per frame (a plug-in's at most
// 128 bytes, the log view's buffer 132), so no stride a store writes with
// can run past the window's buffer.
constexpr std::uint32_t kPrivateMemoryRoom = 132;

}  // namespace

// The plug-in's list holds its display columns first, then up to two texts that replace the
// standard Description and Text. With 3 display columns, texts[3] goes to Description and texts[4]
// to Text; a list of 4 entries changes Description alone. An empty text or an icon of 0 or less
// leaves that part of the cell as it was.
void ApplyPluginStandardTexts(const std::vector<PluginCellText>& texts, int displayColumns, FrameCells& cells)
{
    const auto display = static_cast<std::size_t>(std::max(displayColumns, 0));
    const int standard[] = {kColumnDescription, kColumnText};
    for (std::size_t k = 0; k < 2 && display + k < texts.size(); ++k) {
        const PluginCellText& value = texts[display + k];
        FrameCell& cell = cells[standard[k]];
        if (!value.text.empty()) {
            cell.external = nullptr;
            std::snprintf(cell.text, sizeof cell.text, "%.50s", value.text.c_str());
        }
        if (value.icon > 0) {
            cell.styled = true;
            cell.style = static_cast<std::uint32_t>(value.icon);
        }
    }
}

// Buffers get their full window size here, with plug-in memory at its largest stride, so Prefetch
// can write into them without resizing.
CFrameRowCache::CFrameRowCache()
    : frames_(kWindowRows), times_(kWindowRows), infos_(kWindowRows), refs_(kWindowRows),
      memory_(std::size_t{kWindowRows} * kPrivateMemoryRoom), rows_(std::make_unique<Row[]>(kWindowRows))
{ }

// Defaulted here because deleting the Row array needs the complete type, which this source file
// defines.
CFrameRowCache::~CFrameRowCache() = default;

void CFrameRowCache::SetStore(CFrameStore* store)
{
    store_ = store;
    Refresh();
}

void CFrameRowCache::Refresh()
{
    const std::uint32_t kind = store_ ? store_->GetKind() : 0;
    staticView_ = kind & kStoreRowPerId;
    fdSeparate_ = kind & kStoreFdSeparate;
    rowCount_ = 0;
}

void CFrameRowCache::SetOptions(const FrameColumnOptions& options)
{
    options_ = options;
    rowCount_ = 0;
}

// memorySize_ becomes the stride of memory_, so the window is dropped: its bytes were laid out
// with the previous stride.
void CFrameRowCache::AttachPlugin(FramePluginColumns* plugin)
{
    plugin_ = plugin;
    memorySize_ = plugin ? std::min(plugin->PrivateMemorySize(), kPrivateMemoryRoom) : 0;
    rowCount_ = 0;
}

// Rows are packed by the plug-in's own size, not by kPrivateMemoryRoom: with 16 bytes per frame,
// row 3 starts at offset 48. Null means that the plug-in keeps no memory.
const std::uint8_t* CFrameRowCache::rowMemory(std::uint32_t i) const
{
    return memorySize_ ? memory_.data() + std::size_t{i} * memorySize_ : nullptr;
}

int CFrameRowCache::ColumnCount() const
{
    return kStandardColumns + (plugin_ ? plugin_->DisplayColumnCount() : 0);
}

// While held, Prefetch leaves the window alone and no plug-in is called. Release drops the window,
// since rows formatted meanwhile lack their plug-in texts.
void CFrameRowCache::Hold(bool held)
{
    held_ = held;
    if (!held)
        rowCount_ = 0;
}

// Loads the visible rows first to last plus margin rows on either side. For 100 to 139 with margin
// 50 in a store of 1000 frames, that is 50 to 189, or 140 rows if kWindowRows allows. A range
// already inside the window costs no copying.
void CFrameRowCache::Prefetch(std::uint32_t first, std::uint32_t last, std::uint32_t margin)
{
    if (last < first || !store_ || held_)
        return;
    store_->Lock();
    const std::uint32_t count = store_->GetCount();
    if (count == 0) {
        store_->Unlock();
        return;
    }
    last = std::min(last, count - 1);
    if (rowCount_ && first >= first_ && last < first_ + rowCount_) {
        store_->Unlock();
        return;
    }
    const std::uint32_t start = margin > first ? 0 : first - margin;
    // Summed in 64 bits, since last plus margin could wrap in 32.
    const std::uint32_t end = std::min<std::uint64_t>(std::uint64_t(last) + margin, count - 1);
    // Reached when first lies more than margin past the last frame: count 10, first 50 and margin
    // 5 give start 45 and end 9.
    if (end < start) {
        store_->Unlock();
        return;
    }
    // The cut falls on the tail, so margin plus visible rows must fit in kWindowRows for the
    // visible range to be covered.
    std::uint32_t rows = std::min(end - start + 1, kWindowRows);
    // BeginUse and EndUse both run under the lock and bracket the stretch where ReadFdPayloads
    // works without it.
    if (fdSeparate_)
        store_->BeginUse();
    std::uint32_t fdCount = 0;
    // A store that keeps no memory for a row leaves zeros, not an earlier row's.
    std::fill_n(memory_.begin(), std::size_t{rows} * memorySize_, std::uint8_t{0});
    store_->GetFrames(start, false, frames_.data(), times_.data(), memorySize_ ? memory_.data() : nullptr,
                      staticView_ ? infos_.data() : nullptr, rows, &fdCount);
    std::uint32_t refCount = 0;
    if (fdSeparate_ && fdCount) {
        refCount = rows;
        store_->GetFdRefs(start, refs_.data(), refCount);
    }
    store_->Unlock();
    if (fdSeparate_) {
        if (refCount)
            store_->ReadFdPayloads(false, refs_.data(), times_.data(), frames_.data(), refCount);
        store_->Lock();
        store_->EndUse();
        store_->Unlock();
    }
    // Set after the arrays are filled; slot i now stands for frame start + i, so its old texts
    // must be rebuilt.
    rowCount_ = rows;
    first_ = start;
    for (std::uint32_t i = 0; i < rows; ++i)
        rows_[i].formatted = false;
}

CFrameRowCache::Row* CFrameRowCache::format(std::uint32_t row)
{
    // Testing row against first_ beforehand keeps the unsigned subtraction from wrapping.
    if (!rowCount_ || row < first_ || row - first_ >= rowCount_)
        return nullptr;
    const std::uint32_t i = row - first_;
    Row& cached = rows_[i];
    if (!cached.formatted) {
        FrameColumnOptions options = options_;
        options.fdPluginBound = plugin_ && plugin_->HandlesFd();
        FormatFrameColumns(times_[i], frames_[i], options, cached.cells, cached.eventText);
        cached.pluginTexts.clear();
        if (plugin_ && !held_ && (!IsFdFrame(times_[i]) || plugin_->HandlesFd())) {
            cached.pluginTexts = plugin_->Format(times_[i], frames_[i], rowMemory(i), false);
            ApplyPluginStandardTexts(cached.pluginTexts, plugin_->DisplayColumnCount(), cached.cells);
        }
        cached.formatted = true;
    }
    return &cached;
}

// A plug-in column comes back in the single member pluginCell_, which the next such call
// overwrites, so the caller must finish with one cell before asking for another. Rows outside the
// window and unknown columns share one empty cell.
const FrameCell& CFrameRowCache::GetRowColumns(std::uint32_t row, int column)
{
    Row* cached = column >= 0 && column < ColumnCount() ? format(row) : nullptr;
    if (!cached)
        return emptyCell();
    if (column < kStandardColumns)
        return cached->cells[column];
    const std::size_t pluginColumn = column - kStandardColumns;
    pluginCell_ = FrameCell{};
    if (pluginColumn < cached->pluginTexts.size() && pluginColumn < std::size_t(plugin_->DisplayColumnCount())) {
        const PluginCellText& value = cached->pluginTexts[pluginColumn];
        pluginCell_.external = value.text.c_str();
        pluginCell_.styled = value.icon > 0;
        pluginCell_.style = static_cast<std::uint32_t>(std::max(value.icon, 0));
    }
    return pluginCell_;
}

// Gives the fuller text of a single cell, or nullopt where there is none to add. Plug-in columns
// call Format anew on each request, with the last argument true, and bypass the cached texts.
std::optional<std::string> CFrameRowCache::GetCellText(std::uint32_t row, int column)
{
    Row* cached = format(row);
    if (!cached)
        return std::nullopt;
    const std::uint32_t i = row - first_;
    const CapturedFrame& frame = frames_[i];
    const FrameTimeRecord& time = times_[i];
    switch (column) {
    case kColumnFrameNumber:
    case kColumnAbsoluteTime:
    case kColumnLength:
        return std::nullopt;
    case kColumnDescription:
        return std::string(cached->cells[kColumnDescription].Text());
    case kColumnRelTime:
        // staticView_ must be tested before infos_, which Prefetch fills for such stores alone.
        if (staticView_ && plugin_ && infos_[i].timeout)
            return processing::formatText("Timeout: %d msec", static_cast<int>(infos_[i].timeout));
        return std::nullopt;
    case kColumnText:
        if ((frame.id & kIdFlagEvent) && (frame.id & kIdNumberMask) == kErrorEvent) {
            const std::uint8_t* d = frame.data;
            std::string detail =
                processing::FormatErrorEventDetail({options_.controllerType, d[1], d[0], d[2], d[3], d[4]});
            if (!detail.empty() && detail.size() < kDetailTextLimit)
                return detail;
        }
        return std::nullopt;
    default:
        break;
    }
    if (column < kStandardColumns) {
        processing::CellDetailOptions options;
        options.linMode = options_.linMode;
        return processing::FormatCellDetailText(column, time.flags, frame, options);
    }
    if (!plugin_ || held_ || (IsFdFrame(time) && !plugin_->HandlesFd()))
        return std::nullopt;
    const std::vector<PluginCellText> details = plugin_->Format(time, frame, rowMemory(i), true);
    const std::size_t pluginColumn = column - kStandardColumns;
    if (pluginColumn < details.size())
        return details[pluginColumn].text;
    return std::nullopt;
}

// The pointers refer to the window's own arrays, so the next Prefetch that loads rows replaces
// what they show.
CFrameRowCache::RowRecords CFrameRowCache::LocateRow(std::uint32_t row) const
{
    if (!rowCount_ || row < first_ || row - first_ >= rowCount_)
        return {};
    const std::uint32_t i = row - first_;
    return {&times_[i], &frames_[i], staticView_ ? &infos_[i] : nullptr};
}

}  // namespace framelist
