// The main dialog's frame list: set-up, refresh wiring, status line, title,
// sorting of the static view, selection texts and the list's context menu.
#include "core/capture_buffer.h"
#include "core/capture_lock.h"
#include "framelist/column_widths.h"
#include "framelist/list_popup.h"
#include "logview/log_file_viewer.h"
#include "framelist/status_texts.h"
#include "processing/bitrate_texts.h"
#include "send_engine/send_engine.h"
#include "shell/control_ids.h"
#include "shell/field_keys.h"
#include "shell/id_descriptions.h"
#include "shell/lin_mode.h"
#include "shell/main_window_state.h"
#include "shell/monitor_dlg.h"
#include "shell/net_controls.h"
#include "shell/send_bar.h"
#include "shell/send_bar_rules.h"
#include "shell/send_selected_ids.h"
#include "wait_box_work.h"
#include "win/messagebox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMenu>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// Milliseconds between two calls of UpdateStatusLine. With kFillPaneTicks at 5, the fill and loss
// panes are worked out every 500 ms.
constexpr int kStatusLineInterval = 100;
// Opened logs of at least this many rows are sorted on a worker thread.
constexpr std::uint32_t kWorkerSortRows = 20000;
constexpr int kElapsedTimeInterval = 200;
constexpr int kFillPaneTicks = 5;
constexpr int kPopupLimit = 999;
// OnSelectionChanged shows a time span only for fewer rows than this, so for 2 to 9999.
constexpr int kRelTimeSelectionLimit = 10000;
// In microseconds: 2147483648, or about 35 minutes and 47 seconds. A longer span is not shown.
constexpr std::int64_t kRelTimeSpanLimit = std::int64_t(1) << 31;

// Indexes into statusPanes_, so the values must follow the order of the panes. The selection text
// goes to the last pane, which is reached through back() instead.
enum StatusPane { kFillPane = 0, kLossPane = 1, kRunTimePane = 2, kTriggerPane = 3 };

// Takes each byte as one Latin-1 character and stops at the first null byte.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// Commands of the list popup whose owners are part of the program.
bool listCommandBuilt(int command)
{
    using namespace framelist::list_commands;
    // OnListContextMenu hands this test to the popup as state.built. A command added to
    // OnListCommand has to be added here as well.
    return command == kCopyToSendBar || command == kSendSelectedIds || command == kToggleBookmark ||
           command == kNextBookmark || command == kPreviousBookmark || command == kBookmarks ||
           command == kCopyToClipboard || command == kSaveSelectedFrames || command == kAddToSendList ||
           command == kInsertSendList || command == kEnableSelectedIds || command == kDisableSelectedIds ||
           command == kAddToSignalView || command == kRemoveFromSignalView;
}

// The selected rows as ranges: first and last row and how many.
struct SelectedRows {
    // Stays -1 when nothing is selected, which callers test or pass on as "no row".
    int first = -1;
    int last = -1;
    int count = 0;
};

// The ranges may come in any order, so the lowest and highest rows are searched for. Ranges 5 to 7
// and 2 to 3 give first 2, last 7 and count 5. Row 4 lies between them but is not counted.
SelectedRows selectedRows(const QItemSelectionModel* selection)
{
    SelectedRows rows;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (rows.first < 0 || range.top() < rows.first)
            rows.first = range.top();
        rows.last = std::max(rows.last, range.bottom());
        rows.count += range.height();
    }
    return rows;
}

// Reads one row under the store's lock. The row is checked inside the lock, because the count
// could change between the check and the read. A negative row or one past the end gives false and
// leaves frame and time as they were.
bool readRow(CFrameStore& store, int row, CapturedFrame& frame, FrameTimeRecord& time)
{
    std::uint32_t count = 1;
    store.Lock();
    if (row >= 0 && static_cast<std::uint32_t>(row) < store.GetCount())
        store.GetFrames(static_cast<std::uint32_t>(row), false, &frame, &time, nullptr, nullptr, count, nullptr);
    else
        count = 0;
    store.Unlock();
    return count == 1;
}

// Joins the three parts into one number: 2 s, 5 ms and 7 us give 2005007. The seconds are widened
// to 64 bits before the multiplication, which would overflow 32 bits after about 35 minutes.
std::int64_t microseconds(const FrameTimeRecord& time)
{
    return std::int64_t(time.seconds) * 1000000 + time.milliseconds * 1000 + time.microseconds;
}

}  // namespace

QWidget* CMonitorDlg::SetUpFrameList()
{
    frameList_->setFont(windowState_.fixedFont);
    frameList_->horizontalHeader()->setFont(font());
    frameList_->m_bIgnoreKillFocus = true;
    listModel_ = new framelist::FrameListModel(rowCache_, frameList_);
    // The model must be set before the widths below, since the header gets its sections from the
    // model.
    frameList_->setModel(listModel_);
    QHeaderView* header = frameList_->horizontalHeader();
    // The default widths, widened where this font needs more for the
    // heading or a typical cell.
    const QFontMetrics cells(frameList_->font());
    const QFontMetrics headings(header->font());
    for (int column = 0; column < framelist::kStandardColumns; ++column) {
        const char* sample = column == framelist::kColumnAbsoluteTime ? "00:00:00.000.000"
                             : column == framelist::kColumnRelTime    ? "00000.000"
                                                                      : "";
        // The wider of heading and sample plus 12 pixels, but never less than the default. A
        // heading of 60, a sample of 110 and a default of 90 give a column of 122.
        const int needed = std::max(headings.horizontalAdvance(QLatin1String(framelist::kColumnSpecs[column].heading)),
                                    cells.horizontalAdvance(QLatin1String(sample))) +
                           12;
        header->resizeSection(column, std::max(framelist::kColumnSpecs[column].defaultWidth, needed));
    }
    // Without this, Qt's own minimum would keep a column from being dragged narrower, down to
    // nothing.
    header->setMinimumSectionSize(0);
    listRefresh_ = new framelist::FrameListRefresh(*frameList_, *listModel_, rowCache_);
    // The dialog becomes the parent and so deletes the object with itself.
    listRefresh_->setParent(this);
    frameList_->setContextMenuPolicy(Qt::CustomContextMenu);
    return frameList_;
}

// After the profile: the store, the options of the cell texts and the timers.
void CMonitorDlg::ConnectFrameList()
{
    ApplyCellOptions();
    listModel_->toolTips = settings_.tooltips;
    frameList_->markFramesSent = view_.markFramesSent;
    listRefresh_->fastScroll = view_.fastScroll;
    // The refresh gets its capture before the callback below is set, so the first call of
    // OnFramesAvailable finds it in place.
    listRefresh_->SetCapture(services_.acquisition->Capture());
    services_.acquisition->SetFramesAvailable([this] { listRefresh_->OnFramesAvailable(); });
    ConnectListSignals();
    services_.plugins->AttachFrameList(rowCache_, *listModel_, *frameList_, this);
    connect(&statusTimer_, &QTimer::timeout, this, &CMonitorDlg::UpdateStatusLine);
    connect(&elapsedTimer_, &QTimer::timeout, this, &CMonitorDlg::UpdateElapsedTime);
    statusTimer_.start(kStatusLineInterval);
    elapsedTimer_.start(kElapsedTimeInterval);
    QLabel* runTime = statusPanes_[kRunTimePane];
    // Fixed to the width of a long run time, so the pane does not change its size as the time
    // counts up.
    runTime->setFixedWidth(
        std::max(runTime->width(), runTime->fontMetrics().horizontalAdvance(QStringLiteral("RUN  100:00:00h")) + 8));
    UpdateRunTimePane(0);
}

void CMonitorDlg::ApplyCellOptions()
{
    framelist::FrameColumnOptions options;
    options.hexIds = !view_.decimalIds;
    options.linMode = IsLinMode();
    options.descriptions = TheIdDescriptionMap().IsLoaded() ? &TheIdDescriptionMap() : nullptr;
    // The row cache and the sort context get the same options, so that sorting goes by the
    // settings the cells are drawn with. Changing only one would let order and display drift
    // apart.
    rowCache_.SetOptions(options);
    sortContext_.SetOptions(options);
    frameList_->viewport()->update();
}

void CMonitorDlg::ConnectListSignals()
{
    QHeaderView* header = frameList_->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &CMonitorDlg::OnColumnClick);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &CMonitorDlg::OnHeaderContextMenu);
    // Called with the column about to be hidden. Only Yes gives true, so No or a closed box keeps
    // the column.
    new framelist::ColumnWidthKeeper(header, columnWidths_, [this](int column) {
        const QString question = QStringLiteral("Do you want to hide the column \"%1\" ?")
                                     .arg(QString::fromLatin1(framelist::kColumnSpecs[column].heading));
        return win::MessageBox(this, question, QStringLiteral("Lumora"), win::MB_YESNO | win::MB_ICONQUESTION) ==
               win::IDYES;
    });
    connect(header, &QHeaderView::sectionHandleDoubleClicked, frameList_, &CVirtualListCtrl::AutoSizeColumn);
    connect(frameList_, &CVirtualListCtrl::listSelection, this, &CMonitorDlg::OnSelectionChanged);
    connect(frameList_, &QWidget::customContextMenuRequested, this, &CMonitorDlg::OnListContextMenu);
    // The key handler works on the first selected row, and passes -1 when nothing is selected.
    new FrameListKeys(frameList_, [this] { ToggleBookmark(selectedRows(frameList_->selectionModel()).first); });
}

// Runs every 100 ms. The list refresh and the bitrate check happen on each tick, the two panes
// only on each fifth.
void CMonitorDlg::UpdateStatusLine()
{
    listRefresh_->OnStatusTick();
    if (services_.acquisition->IsRunning() && services_.acquisition->TakeBitrateChanged())
        RefreshBitrateFromDriver();
    if (++fillTicks_ < kFillPaneTicks)
        return;
    fillTicks_ = 0;
    CCaptureBuffer* capture = services_.acquisition->Capture();
    if (!capture || services_.logFiles->IsShown())
        return;
    const AcquisitionStatus status = services_.acquisition->Status();
    const bool running = services_.acquisition->IsRunning();
    std::uint32_t count = 0;
    {
        // The lock covers only the read of the count. Formatting the texts and setting the panes
        // do not hold up others who need it.
        std::lock_guard lock(g_captureLock);
        count = capture->GetCount();
    }
    const bool staticView = capture->IsStaticView();
    const std::string fill =
        framelist::FormatFillPane(staticView, count, capture->GetCapacity(), staticView && capture->IsHashFull());
    const std::string state = running ? "ok" : "";
    const std::string loss =
        framelist::FormatLossPane(status.lost, status.fifoOverruns, status.controllerOverruns, state);
    // Both texts are compared as one string, so the labels are set only when something in them has
    // changed.
    if (fill + loss != shownFill_) {
        shownFill_ = fill + loss;
        statusPanes_[kFillPane]->setText(latin1(fill));
        statusPanes_[kLossPane]->setText(latin1(loss));
    }
}

// Polls five times a second but works in whole seconds, so the pane is normally rewritten once a
// second. A start time of 0 means there is nothing to count from.
void CMonitorDlg::UpdateElapsedTime()
{
    const AcquisitionStatus status = services_.acquisition->Status();
    if (!services_.acquisition->IsRunning() || status.startTime == 0)
        return;
    const std::int64_t seconds = std::time(nullptr) - status.startTime;
    if (seconds != shownSeconds_)
        UpdateRunTimePane(seconds);
}

void CMonitorDlg::UpdateRunTimePane(std::int64_t seconds)
{
    // Remembered here, so that UpdateElapsedTime can skip a second already shown, whoever called
    // this method.
    shownSeconds_ = seconds;
    const bool running = services_.acquisition->IsRunning();
    const AcquisitionStatus status = services_.acquisition->Status();
    statusPanes_[kRunTimePane]->setText(latin1(
        framelist::FormatRunTimePane(seconds, running, running && status.paused, services_.logFiles->IsShown())));
}

// The title names the net once a run has started; before that it is the program's.
void CMonitorDlg::UpdateMainTitle()
{
    if (!titleValid_)
        return;
    const AcquisitionStatus status = services_.acquisition->Status();
    CCaptureBuffer* capture = services_.acquisition->Capture();
    framelist::TitleValues values;
    values.net = status.net;
    values.board = status.board;
    // While running, the rate the driver reports, which may change during the run.
    values.bitrateText =
        processing::FormatBitrateText(driverBitrateWord_.value_or(status.bitrateWord), false, nullptr, IsLinMode());
    values.running = services_.acquisition->IsRunning();
    values.staticView = capture && capture->IsStaticView();
    // The value reported by the driver wins; without one, the value in the acquisition status is
    // used, as with the bitrate above.
    values.listenOnly = driverListenOnly_.value_or(status.listenOnly);
    setWindowTitle(latin1(framelist::FormatMainTitle(values, title_)));
}

void CMonitorDlg::OnColumnClick(int column)
{
    // The log viewer and the static view are sorted in place. Any other capture goes through a
    // file and a new monitor, and without a capture the click does nothing.
    CCaptureBuffer* capture = services_.acquisition->Capture();
    if (services_.logFiles->IsShown() || (capture && capture->IsStaticView())) {
        SortByColumn(column);
        return;
    }
    if (capture)
        SortInNewInstance(*capture, column);
}

// The live view keeps arrival order: its frames go into a file that a new
// monitor opens sorted by the column.
void CMonitorDlg::SortInNewInstance(CCaptureBuffer& capture, int column)
{
    {
        // The lock ends with this block. Held any longer, it would still be locked while the
        // message box waits for an answer.
        std::lock_guard lock(g_captureLock);
        if (capture.GetCount() < 2)
            return;
    }
    Acquisition& acquisition = *services_.acquisition;
    // Evaluated anew at each call: for the wording of the question, for the decision to pause and
    // in the wait for the pause.
    const auto idle = [&acquisition] { return !acquisition.IsRunning() || acquisition.Status().paused; };
    const QString question = QStringLiteral("Sorting is available only in static view mode or the logfile viewer.\n\n"
                                            "Instead, do you want to %1create a file and reopen it in the logfile "
                                            "viewer?")
                                 .arg(idle() ? QString() : QStringLiteral("PAUSE(!) Lumora, "));
    if (win::MessageBox(this, question, QStringLiteral("Lumora"), win::MB_OKCANCEL | win::MB_ICONQUESTION) != win::IDOK)
        return;
    if (!idle()) {
        acquisition.PauseResume();
        // processEvents in the loop below also delivers input. The disabled window keeps the user
        // from starting another command in the middle of this one.
        setEnabled(false);
        while (!idle() && acquisition.IsRunning()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        setEnabled(true);
        UpdateRunControls();
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    // The stamp has 16 characters and a terminating null, which fits into the 32 bytes.
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", std::localtime(&now));
    std::string path = (std::filesystem::path(logFolder_) / ("Save for sorting" + std::string(stamp))).string();
    // The path is passed by address and checked again afterwards, as SaveFrames can change it. The
    // new monitor gets the path as it stands after the save.
    if (!SaveFrames(false, &path) || path.empty())
        return;
    std::vector<std::string> arguments{"--sortcol", std::to_string(column), "--id2description",
                                       settings_.id2description};
    if (const std::optional<ActivePluginInfo> plugin = services_.plugins->ActivePluginDetails();
        plugin && !plugin->profileName.empty()) {
        arguments.emplace_back("--plugin");
        arguments.push_back(plugin->profileName);
    }
    arguments.push_back(path);
    services_.instances->StartNewInstance(isMinimized() ? nullptr : this, 0, arguments);
}

// A new column sorts ascending, and a repeated click turns the direction round. On the ID column
// the clicks go ascending, descending, unsorted, because the third sets the column back to -1.
// Passing -1 undoes a sort, and does nothing if there is none.
void CMonitorDlg::SortByColumn(int column)
{
    CFrameStore* store = ShownStore();
    if (!store || (column == -1 && sortColumn_ == -1) || rowCache_.IsHeld())
        return;
    // The store needs the context, and the context the current plug-in, before Sort is called
    // below.
    store->SetSortContext(&sortContext_);
    sortContext_.SetPlugin(rowCache_.Plugin());
    if (column != sortColumn_) {
        sortColumn_ = column;
        sortDescending_ = false;
    } else if (column == framelist::kColumnId && sortDescending_) {
        sortColumn_ = -1;
        sortDescending_ = false;
    } else {
        sortDescending_ = !sortDescending_;
    }
    std::string error;
    // Only the log viewer uses the worker. The static view is sorted on this thread whatever its
    // size.
    if (services_.logFiles->IsShown() && store->GetCount() >= kWorkerSortRows) {
        // The sort reads the store and calls the plug-in on the worker:
        // meanwhile the list draws what it holds and nothing here calls it.
        signalViewTimer_.stop();
        staticSignalTimer_.stop();
        // While the cache is held, OnExitCommand and a further SortByColumn return at once, so
        // neither can interfere with the worker.
        rowCache_.Hold(true);
        RunWithWaitBox(this, QStringLiteral("Sorting..."), [&] { store->Sort(sortColumn_, sortDescending_, error); });
        rowCache_.Hold(false);
    } else {
        store->Sort(sortColumn_, sortDescending_, error);
    }
    if (services_.logFiles->IsShown())
        OnBookmarksChanged();
    // The same row numbers now stand for other frames. The cache has to drop its rows before the
    // model reports the change, or the old texts would be drawn again.
    rowCache_.Invalidate();
    listModel_->RowsChanged();
    // The selected rows now hold other frames.
    RefreshSignalViewFromSelection();
    frameList_->SetSortArrow(sortColumn_, sortDescending_ ? 0 : 1);
    // Shown last, when list, arrow and signal view already agree with the store, because the box
    // runs its own event loop.
    if (!error.empty())
        win::MessageBox(this, latin1(error), QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
}

void CMonitorDlg::OnHeaderContextMenu(const QPoint& position)
{
    CCaptureBuffer* capture = services_.acquisition->Capture();
    if (!services_.logFiles->IsShown() && !(capture && capture->IsStaticView()))
        return;
    QHeaderView* header = frameList_->horizontalHeader();
    const int column = header->logicalIndexAt(position);
    // Qt gives -1 for a point outside the columns. The upper bound protects the index into
    // chosenTypes.
    if (column < 0 || column >= framelist::kMaxListColumns)
        return;
    framelist::HeaderPopupState state;
    state.column = column;
    state.sortType = sortContext_.chosenTypes[std::size_t(column)];
    state.sorted = sortColumn_ != -1;
    // Null outside the log viewer, which is why both relative time commands below test it first.
    processing::CLogViewStore* logView =
        services_.logFiles->IsShown() ? services_.logFiles->Viewer()->Store() : nullptr;
    state.relTimeRecalculable = logView && column == framelist::kColumnRelTime;
    QMenu menu(this);
    framelist::BuildHeaderPopup(menu, state);
    const QAction* chosen = menu.exec(header->mapToGlobal(position));
    if (!chosen)
        return;
    using namespace framelist::header_commands;
    const int command = chosen->data().toInt();
    // The sort commands must stay in one unbroken run of numbers, since the offset from
    // kSortAsText is what is stored: kSortAsText itself gives 0. The choice does not sort by
    // itself but is there for the next sort.
    if (command >= kSortAsText && command <= kSortAsHex)
        sortContext_.chosenTypes[std::size_t(column)] = std::uint8_t(command - kSortAsText);
    else if (command == kUndoSort)
        SortByColumn(-1);
    else if (logView && (command == kRecalculateRelTime || command == kDisplayOriginalRelTime)) {
        if (command == kRecalculateRelTime)
            logView->RecalculateDeltas();
        else
            logView->ShowOriginalDeltas();
        rowCache_.Invalidate();
        listModel_->RowsChanged();
    }
}

void CMonitorDlg::OnSelectionChanged()
{
    const SelectedRows rows = selectedRows(frameList_->selectionModel());
    CFrameStore* store = ShownStore();
    if (!store)
        return;
    if (signalViewAvailable_ && signalViewShown_)
        signalViewTimer_.start();
    CCaptureBuffer* capture = ShownLiveCapture();
    const bool staticView = capture && capture->IsStaticView();
    // Only the static view passes on its first selected row. In the live view the capture is told
    // -1.
    if (capture)
        capture->SetSelectedRow(staticView ? rows.first : -1);
    if (rows.first < 0) {
        ShowRowText(-1);
        return;
    }
    // Two or more rows show the time between the first and the last instead of the row text. Rows
    // 10 and 19 with times 1.5 s apart give a span of 1500000 us, shown from 1500 ms and 10 rows.
    // The rows are counted from first to last, gaps included.
    if (!staticView && rows.count > 1 && rows.count < kRelTimeSelectionLimit) {
        CapturedFrame frame;
        FrameTimeRecord first{}, last{};
        if (readRow(*store, rows.first, frame, first) && readRow(*store, rows.last, frame, last)) {
            // The absolute value is needed because in a sorted list the upper row can hold the
            // later frame.
            const std::int64_t span = std::llabs(microseconds(last) - microseconds(first));
            if (span < kRelTimeSpanLimit) {
                statusPanes_.back()->setText(
                    latin1(framelist::FormatRelTimeText(span * 0.001, rows.last - rows.first + 1)));
                return;
            }
        }
    }
    // Also reached when a row could not be read or the span is too long.
    ShowRowText(rows.first);
}

void CMonitorDlg::ShowRowText(int row)
{
    statusPanes_.back()->setText(latin1(framelist::FormatRowText(row, listModel_->rowCount())));
}

void CMonitorDlg::OnListContextMenu(const QPoint& position)
{
    const QPoint global = frameList_->viewport()->mapToGlobal(position);
    const SelectedRows rows = selectedRows(frameList_->selectionModel());
    CFrameStore* store = ShownStore();
    if (rows.count == 0 || !store)
        return;
    // A selection of 1000 rows or more gets a menu with just this message, and no snapshot is
    // taken.
    if (rows.count > kPopupLimit) {
        QMenu error(this);
        error.setObjectName(QStringLiteral("PopupError"));
        error.addAction(QStringLiteral("Too many entries selected (max. 999)."));
        error.exec(global);
        return;
    }

    // The snapshot the commands work on, taken in one locked pass.
    selectionFrames_.clear();
    selectionTimes_.clear();
    int nonEvents = 0;
    // Held over the whole loop so that no row moves between two reads. readRow locks the store
    // again inside, so this lock must allow nesting on the same thread.
    store->Lock();
    for (const QItemSelectionRange& range : frameList_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            CapturedFrame frame{};
            FrameTimeRecord time{};
            // Leaves only the current range, and the next one is still tried. The snapshot can
            // therefore hold fewer frames than rows.count.
            if (!readRow(*store, row, frame, time))
                break;
            // The comparison adds 1 for each frame whose id lies below the event flag.
            nonEvents += frame.id < kIdFlagEvent;
            selectionFrames_.push_back(frame);
            selectionTimes_.push_back(time);
        }
    }
    // Released before the menu opens, as the menu waits for the user in its own event loop.
    store->Unlock();
    // All rows may have gone since the selection was read, and front() below needs at least one.
    if (selectionFrames_.empty())
        return;

    framelist::ListPopupState state;
    state.selectedRows = rows.count;
    state.nonEventFrames = nonEvents;
    state.firstIsFd = IsFdFrame(selectionTimes_.front());
    state.logView = services_.logFiles->IsShown();
    CCaptureBuffer* capture = services_.acquisition->Capture();
    state.staticView = !state.logView && capture && capture->IsStaticView();
    state.pluginDetails = signalViewAvailable_;
    const net::OpenNetState& net = services_.net->session().State();
    state.canSend = net.txOpen && net.transmitEnabled;
    state.built = &listCommandBuilt;
    QMenu menu(this);
    framelist::BuildListPopup(menu, state);
    if (QAction* chosen = menu.exec(global - QPoint(0, 10)))
        OnListCommand(chosen->data().toInt());
}

// The commands in the first switch do without the snapshot, and some take the row selected now.
// Those in the second work on the frames copied when the menu opened, so a live list that has
// moved on does not change what is sent or added.
void CMonitorDlg::OnListCommand(int command)
{
    const int row = selectedRows(frameList_->selectionModel()).first;
    switch (command) {
    case framelist::list_commands::kToggleBookmark:
        ToggleBookmark(row);
        return;
    case framelist::list_commands::kNextBookmark:
    case framelist::list_commands::kPreviousBookmark:
        GoToBookmark(row, command == framelist::list_commands::kNextBookmark);
        return;
    case framelist::list_commands::kBookmarks:
        ShowBookmarks();
        return;
    case framelist::list_commands::kCopyToClipboard:
        CopyFramesToClipboard();
        return;
    case framelist::list_commands::kAddToSignalView:
    case framelist::list_commands::kRemoveFromSignalView:
        ChangeStaticSignalSet(command == framelist::list_commands::kAddToSignalView);
        return;
    case framelist::list_commands::kSaveSelectedFrames:
        SaveSelectedFrames();
        return;
    default:
        break;
    }
    // Guards front() and the other uses of the snapshot below.
    if (selectionFrames_.empty())
        return;
    switch (command) {
    case framelist::list_commands::kSendSelectedIds:
        SendSelectedIds();
        break;
    case framelist::list_commands::kCopyToSendBar:
        CopyToSendBar(selectionFrames_.front());
        break;
    case framelist::list_commands::kAddToSendList:
    case framelist::list_commands::kInsertSendList:
        AddSnapshotToSendList(command == framelist::list_commands::kInsertSendList);
        break;
    case framelist::list_commands::kEnableSelectedIds:
    case framelist::list_commands::kDisableSelectedIds:
        EnableFrameIds(selectionFrames_, command == framelist::list_commands::kEnableSelectedIds);
        break;
    default:
        break;
    }
}

void CMonitorDlg::SendSelectedIds()
{
    const net::OpenNetState& net = services_.net->session().State();
    // Tested again, as the net may have been closed while the menu was open.
    if (!net.txOpen)
        return;
    sendbar::SelectedIdsTransmitter transmitter;
    const LinkedVylan& linked = services_.net->linked();
    transmitter.canWrite = linked.canWrite;
    transmitter.canSend = linked.canSend;
    transmitter.canWriteX = Vylan().canWriteX;
    transmitter.txHandle = net.txHandle;
    transmitter.fdMode = net.fdRecordsInUse;
    transmitter.linMode = services_.net->linMode();
    // Only the lower 24 bits of the word are taken as the rate: 0x01004B00 gives 0x4B00, which is
    // 19200.
    const std::uint32_t spacing = sendengine::LinSpacing(double(net.bitrateWord & 0xFFFFFF));
    // The spacing is captured by value, so the pause does not depend on the session state while
    // the frames go out.
    transmitter.linPause = [spacing] { std::this_thread::sleep_for(std::chrono::milliseconds(spacing)); };
    // Frames and times were filled in pairs by OnListContextMenu, so equal indexes belong together
    // and both must keep the same length.
    const sendbar::SelectedIdsResult result = sendbar::SendSelectedIds(selectionFrames_, selectionTimes_, transmitter);
    // The driver refused frames: say so rather than drop them unseen.
    if (result.failed > 0) {
        const std::string text = sendbar::FailureText({sendbar::SendOutcome::FrameFailed, result.firstError});
        win::MessageBox(this, latin1(text), QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
    }
}
