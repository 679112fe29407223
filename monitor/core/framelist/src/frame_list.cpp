/*
 * Shows the frames of a store as a list and keeps it up to date while frames arrive.
 * FrameListModel holds little more than a row count and takes texts, icons and tool tips from the
 * shared CFrameRowCache, from which CFrameListCtrl also derives its row colours. FrameListRefresh
 * sets the pace: a notice starts a one-shot timer, its timeout checks the minimum interval, and
 * RefreshNow reads the count and the last page under the capture lock before it updates model and
 * view. Rows must be in the cache before they are painted, which the list's cache hint takes care
 * of.
 */
#include "framelist/frame_list.h"

#include "core/capture_buffer.h"
#include "core/capture_lock.h"

#include <QHeaderView>

namespace framelist {

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

constexpr int kFastScrollDelay = 25;
constexpr int kRefreshDelay = 50;
// In normal mode each refresh lengthens the interval by 10 until it reaches 400, and each quiet
// status tick shortens it by 5. The list thus slows down under steady traffic and recovers when
// traffic stops.
constexpr std::int32_t kIntervalLimit = 400;
constexpr std::int32_t kFastScrollInterval = 100;
constexpr std::int32_t kIntervalStep = 10;
constexpr std::int32_t kIntervalDecay = 5;
// The list's own images come first; a plug-in's follow from this index.
constexpr std::uint32_t kFirstPluginImage = 11;

QColor rgb(std::uint32_t bgr)
{
    // The lowest byte is red: 0x0000F0 is a strong red and 0xFFC1BB a light blue.
    return QColor(bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16 & 0xFF);
}

}  // namespace

// Indexed by column number, so the order must match the kColumn constants. The two numbers are the
// default and the minimum width.
const ColumnSpec kColumnSpecs[kStandardColumns] = {
    {"Frame-No", kLeft, 90, 38}, {"Trg", kCentre, 38, 38},       {"Absolute Time", kRight, 100, 38},
    {"RelTime", kRight, 58, 38}, {"Description", kLeft, 83, 38}, {"Id", kRight, 85, 85},
    {"Atr", kCentre, 60, 60},    {"L", kRight, 28, 28},          {"d1", kRight, 28, 28},
    {"d2", kRight, 28, 28},      {"d3", kRight, 28, 28},         {"d4", kRight, 28, 28},
    {"d5", kRight, 28, 28},      {"d6", kRight, 28, 28},         {"d7", kRight, 28, 28},
    {"d8", kRight, 28, 28},      {"Text", kLeft, 100, 38},
};

void FrameListModel::SetItemCount(int count)
{
    if (count == count_)
        return;
    if (count > count_) {
        // Going from 10 to 15 rows announces rows 10 to 14. The count must change between the
        // begin and end calls, and inserting instead of resetting keeps the selection and the
        // scroll position.
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count == 0) {
        // Emptying the list is a reset, which also drops the selection and the current row.
        beginResetModel();
        count_ = 0;
        endResetModel();
    } else {
        beginRemoveRows({}, count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
}

void FrameListModel::RowsChanged()
{
    // An empty list has no valid corner indexes to report.
    if (count_ > 0)
        Q_EMIT dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1), {Qt::DisplayRole});
}

namespace {

// Where a plug-in column's texts sit.
Qt::Alignment pluginAlignment(const FramePluginColumns* plugin, int column)
{
    switch (plugin ? plugin->ColumnAlignment(column - kStandardColumns) : 0) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

void FrameListModel::ColumnsChanged()
{
    // Attached views read the column count and the headings again after a reset; their selection
    // is lost.
    beginResetModel();
    endResetModel();
}

int FrameListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cache_.ColumnCount();
}

QVariant FrameListModel::data(const QModelIndex& index, int role) const
{
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A row outside the cached window gives an empty text, not an error.
        return QString::fromLatin1(cache_.GetRowColumns(index.row(), column).Text());
    case Qt::TextAlignmentRole:
        return column < kStandardColumns ? QVariant(int(kColumnSpecs[column].alignment))
                                         : QVariant(int(pluginAlignment(cache_.Plugin(), column)));
    case Qt::DecorationRole:
        return icon(index);
    case Qt::ToolTipRole:
        // The toolTips switch covers the standard columns; plug-in columns are asked regardless of
        // it.
        if (column < kStandardColumns && !toolTips)
            return {};
        if (auto text = cache_.GetCellText(index.row(), column))
            return QString::fromLatin1(text->c_str());
        return {};
    default:
        return {};
    }
}

QVariant FrameListModel::icon(const QModelIndex& index) const
{
    const int column = index.column();
    if (pluginIcons_.empty() || (column < kStandardColumns && column != kColumnDescription && column != kColumnText))
        return {};
    const FrameCell& cell = cache_.GetRowColumns(static_cast<std::uint32_t>(index.row()), column);
    if (!cell.styled)
        return {};
    // Standard columns number icons within the whole image list, plug-in columns from 1. Style 12
    // in "Description" and style 2 in a plug-in column both give pluginIcons_[1].
    const std::uint32_t first = column < kStandardColumns ? kFirstPluginImage : 1;
    // The lower bound is tested first, because the unsigned subtraction would wrap below it.
    if (cell.style < first || cell.style - first >= pluginIcons_.size())
        return {};
    return pluginIcons_[cell.style - first];
}

QVariant FrameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const FramePluginColumns* plugin = cache_.Plugin();
    if (role == Qt::DisplayRole) {
        // Without a plug-in the extra columns are simply numbered, so section 17 is headed "1".
        if (section >= kStandardColumns)
            return plugin ? QString::fromLatin1(plugin->ColumnTitle(section - kStandardColumns).c_str())
                          : QString::number(section - kStandardColumns + 1);
        const std::string retitled = plugin ? plugin->StandardColumnTitle(section) : std::string();
        return QString::fromLatin1(retitled.empty() ? kColumnSpecs[section].heading : retitled.c_str());
    }
    if (role == Qt::TextAlignmentRole)
        return section < kStandardColumns ? QVariant(int(kColumnSpecs[section].alignment))
                                          : QVariant(int(pluginAlignment(plugin, section)));
    return {};
}

CFrameListCtrl::CFrameListCtrl(CFrameRowCache& cache, QWidget* parent) : CVirtualListCtrl(parent), cache_(cache)
{
    m_bItemColors = true;
}

// The first rule that applies: timed out, late, bookmarked, sent, highlighted.
void CFrameListCtrl::GetItemColors(int row, bool& use, QColor& background, QColor& focusedBackground)
{
    use = false;
    const CFrameRowCache::RowRecords records = cache_.LocateRow(static_cast<std::uint32_t>(row));
    // A row that isn't cached gets no colours of its own.
    if (!records.frame)
        return;
    const std::uint8_t flags = records.frame->attributes;
    use = true;
    // Black has the value 0, which leaves the normal highlight on the focused row; the first two
    // rules replace it with a dark red.
    focusedBackground = QColor(Qt::black);
    if (flags & 0x01) {
        background = rgb(0x0000F0), focusedBackground = rgb(0x0000B4);
    } else if (flags & 0x02) {
        background = rgb(0x9696F0), focusedBackground = rgb(0x0000B4);
    } else if (flags & kAttributeBookmark) {
        background = rgb(0xFFC1BB);
    } else if (markFramesSent && (records.time->flags & kTimeSent)) {
        background = rgb(0x46B4FF);
    } else if (flags & 0x04) {
        background = rgb(0xFDF5F0);
    } else {
        use = false;
    }
}

FrameListRefresh::FrameListRefresh(CFrameListCtrl& list, FrameListModel& model, CFrameRowCache& cache)
    : list_(list), model_(model), cache_(cache)
{
    clock_.start();
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &FrameListRefresh::UpdateFrameList);
    // Fills the cache before the rows are painted. The margin of a page and two rows makes short
    // scrolls hit rows already copied.
    connect(&list_, &CVirtualListCtrl::cacheHint, this, [this](int first, int last) {
        cache_.Prefetch(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last),
                        static_cast<std::uint32_t>(list_.RowsPerPage() + 2));
    });
}

void FrameListRefresh::SetCapture(CCaptureBuffer* capture)
{
    capture_ = capture;
    // The cache must read the same store whose rows are counted here.
    cache_.SetStore(capture);
}

void FrameListRefresh::OnFramesAvailable()
{
    // Starting a running timer begins its delay again, so a burst of notices ends in one refresh.
    refreshTimer_.start(fastScroll ? kFastScrollDelay : kRefreshDelay);
}

void FrameListRefresh::OnStatusTick()
{
    // The posted flag stays set when UpdateFrameList returns early, so the tick tries again and
    // the last frames of a burst still appear.
    if (capture_ && capture_->IsFramesAvailablePosted())
        OnFramesAvailable();
    else if (now() - lastRefresh_ > static_cast<std::uint32_t>(interval_))
        interval_ = interval_ <= kIntervalDecay ? 0 : interval_ - kIntervalDecay;
}

void FrameListRefresh::UpdateFrameList()
{
    if (!enabled || !capture_)
        return;
    const std::uint32_t tick = now();
    // With an interval of 100 and the last refresh at 1000, a call at 1080 does nothing. The
    // unsigned difference stays right when the tick count wraps.
    if (tick - lastRefresh_ < static_cast<std::uint32_t>(interval_))
        return;
    // A static list next to the signal view refreshes at the slowest pace, and fast scroll keeps a
    // fixed one.
    if (signalViewShown && staticView)
        interval_ = kIntervalLimit;
    else if (fastScroll)
        interval_ = kFastScrollInterval;
    else if (interval_ < kIntervalLimit)
        interval_ += kIntervalStep;
    lastRefresh_ = tick;
    RefreshNow();
}

// Refreshes at once, whatever the interval or the enabled flag say.
void FrameListRefresh::RefreshNow()
{
    if (!capture_)
        return;
    std::uint32_t count = 0;
    bool full = false;
    {
        // Keeps the count and the rows copied below from the same state of the buffer.
        std::lock_guard lock(g_captureLock);
        count = capture_->GetCount();
        if (count > 0) {
            const auto page = static_cast<std::uint32_t>(list_.RowsPerPage());
            // The same row number may now hold another frame, so the old window can't be reused.
            cache_.Invalidate();
            if (!staticView)
                cache_.Prefetch(count > page + 2 ? count - (page + 2) : 0, count - 1, 2);
            // At capacity the count stands still while new frames push the old ones out.
            full = !staticView && count == capture_->GetCapacity();
        }
        capture_->ClearFramesAvailablePosted();
    }
    // The lock is released by now, so slots called by the model's signals don't run under it.
    ++refreshes_;
    const int rows = static_cast<int>(count);
    // Also true when the list shrank; in both cases SetItemCount has told the view itself.
    const bool grew = rows != model_.rowCount();
    model_.SetItemCount(rows);
    // Rows that changed in place (a turning ring, the static view) are
    // painted again; the receive thread owns the buffer's rows-changed flag.
    if (!grew)
        model_.RowsChanged();
    if (count > 0 && !staticView) {
        const QModelIndex last = model_.index(rows - 1, 0);
        if (full) {
            // The current row moves to the end without touching the selection or notifying the
            // owner. The old flag is put back instead of false, since the owner may have set it
            // around this call.
            const bool quiet = list_.m_bNoSelectNotify;
            list_.m_bNoSelectNotify = true;
            list_.selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
            list_.m_bNoSelectNotify = quiet;
        }
        // A live list follows the newest frame, while a static one stays where the user scrolled
        // it.
        list_.EnsureRowVisible(rows - 1);
    }
    list_.viewport()->update();
    Q_EMIT refreshed(count);
}

}  // namespace framelist
