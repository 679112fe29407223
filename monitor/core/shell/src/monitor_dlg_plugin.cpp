// The main dialog around the active plug-in: its name in the status bar,
// the signal view it fills with the selected frames' details, and its name
// and settings in the profiles the window writes.
#include "core/capture_buffer.h"
#include "core/capture_lock.h"
#include "framelist/frame_list.h"
#include "win/messagebox.h"
#include "dialogs/find_dlg.h"
#include "logview/log_file_viewer.h"
#include "shell/monitor_dlg.h"
#include "signal_view/signal_view.h"

#include <QItemSelectionModel>
#include <QLabel>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Index into statusPanes_ of the pane that shows the active plug-in's name.
constexpr std::size_t kPluginPane = 6;
// Both delays are in milliseconds and go to single-shot timers in ConnectPluginHandlers. Starting
// such a timer again while it is pending begins the wait anew, so a burst of events ends in one
// refresh.
constexpr int kSignalViewDelay = 100;
constexpr int kStaticSignalDelay = 30;
// A plug-in's memory is at most 128 bytes; the log view hands out up to 132.
constexpr std::size_t kPrivateMemoryRoom = 132;

// The first limit selected rows in list order, and how many are selected.
std::vector<int> selectedRowsUpTo(const QItemSelectionModel& selection, std::size_t limit, std::size_t& selected)
{
    // Qt keeps selection ranges in the order they were made, so they are sorted by top row first.
    // Ranges 5-7 and 1-2 with a limit of 4 give the rows 1, 2, 5, 6 and a selected count of 5.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection.selection())
        spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<int> rows;
    selected = 0;
    for (const auto& [top, bottom] : spans) {
        // Bottom is inclusive, hence the + 1. The count goes on after the limit is reached, and a
        // range past it costs one addition and no walk over its rows, which keeps a selection of a
        // very long list cheap.
        selected += static_cast<std::size_t>(bottom - top + 1);
        for (int row = top; row <= bottom && rows.size() < limit; ++row)
            rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Runs as the plug-in service's change handler, both when a plug-in becomes active and when none
// is left. Without a plug-in the details are empty, so the pane is blanked, the signal view
// becomes unavailable and the find dialog gets a null identity.
void CMonitorDlg::OnPluginChanged()
{
    const std::optional<ActivePluginInfo> plugin = services_.plugins->ActivePluginDetails();
    statusPanes_[kPluginPane]->setText(plugin ? QString::fromLatin1(plugin->displayName.c_str()) : QString());
    signalViewAvailable_ = plugin && plugin->signalView;
    if (signalViewAvailable_) {
        // Shown unless the profile hid it; the toggle shows or hides it.
        signalViewShown_ = detailsHide_;
        // ShowSignalView flips signalViewShown_, so the flag is first set to the opposite of what
        // is wanted: detailsHide_ false gives false, then shown; true gives true, then hidden. The
        // profile's wish is used up here, so the next plug-in with a signal view starts with it
        // shown.
        detailsHide_ = false;
        ShowSignalView();
    } else if (signalViewShown_) {
        // The new plug-in has no signal view but the old one's is still up; the same toggle takes
        // it away.
        ShowSignalView();
    }
    UpdateSendListSignalView();
    // Find texts may name columns that came or went.
    if (findDlg_) {
        findDlg_->close();
        findDlg_->SetPlugin(plugin ? plugin->identity : nullptr);
    }
    UpdateMenus();
}

// The rows shown so far would lack the new plug-in's columns and memory.
CCaptureBuffer* CMonitorDlg::ShownLiveCapture() const
{
    // Null while a log file is shown, even if a capture exists. The static-view methods rely on
    // this to do nothing when the rows on screen are not the live buffer's.
    return services_.logFiles->IsShown() ? nullptr : services_.acquisition->Capture();
}

// Empties the live frames in every case, and the log view's store as well when a log file is on
// screen. The row count is set to 0 right after that store is cleared, so the list does not ask
// for rows that are gone. Bookmarks refer to the removed rows and go with them.
void CMonitorDlg::ClearFramesForPlugin()
{
    services_.acquisition->ClearFrames();
    logview::CLogFileViewer* viewer = services_.logFiles->Viewer();
    if (!viewer || !viewer->IsShown())
        return;
    viewer->Store()->Clear();
    listModel_->SetItemCount(0);
    frameList_->viewport()->update();
    viewer->Bookmarks().ClearAll();
    OnBookmarksChanged();
}

// Fills the signal view from the list's selection in the scrolling view; it is the slot of
// signalViewTimer_. In static view it returns at once, because there the content comes from
// staticSignals_ through RefreshStaticSignalView.
void CMonitorDlg::RefreshSignalViewFromSelection()
{
    CCaptureBuffer* capture = ShownLiveCapture();
    CFrameStore* store = ShownStore();
    if (!signalViewAvailable_ || !signalViewShown_ || (capture && capture->IsStaticView()) || !store ||
        rowCache_.IsHeld())
        return;
    std::size_t selected = 0;
    // No more than kMaxSelection + 1 rows are collected, while selected receives the full number,
    // which LimitSelection needs to tell whether the overflow line is due.
    const std::vector<int> rows =
        selectedRowsUpTo(*frameList_->selectionModel(), signalview::kMaxSelection + 1, selected);
    const signalview::SelectionShown shown = signalview::LimitSelection(selected);
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    // Room for the largest memory any store keeps with a frame.
    std::vector<std::array<std::uint8_t, kPrivateMemoryRoom>> memory;
    // The frames are copied under one lock, so they belong to the same state of the store. The
    // plug-in is asked for details only after Unlock, from the copies, and cannot hold up the
    // store meanwhile.
    store->Lock();
    for (const int row : rows) {
        CapturedFrame frame{};
        FrameTimeRecord time{};
        std::array<std::uint8_t, kPrivateMemoryRoom> rowMemory{};
        std::uint32_t count = 1;
        // The selection can name rows the store has since lost. Rows come in ascending order, so
        // once one is past the end the later ones are too, and stopping loses nothing.
        if (static_cast<std::uint32_t>(row) >= store->GetCount())
            break;
        store->GetFrames(static_cast<std::uint32_t>(row), true, &frame, &time, rowMemory.data(), nullptr, count,
                         nullptr);
        // count goes in as the number wanted and comes back as the number delivered; anything but
        // 1 means there is no usable frame.
        if (count != 1)
            break;
        frames.push_back(frame);
        times.push_back(time);
        memory.push_back(rowMemory);
    }
    store->Unlock();
    if (frames.empty()) {
        signalContent_.Reset(false);
    } else {
        // The callback refers to the local vectors by index, so all three must stay the same
        // length and outlive the call.
        signalContent_.Fill(signalview::kScrollingList, true, frames.size(),
                            [this, &frames, &times, &memory](std::size_t i) {
                                return services_.plugins->SignalDetail(times[i], frames[i], memory[i].data(),
                                                                       signalview::kScrollingList);
                            });
        if (shown.overflow)
            signalContent_.ShowOverflowLine();
    }
    static_cast<CSignalView*>(signalView_)->ShowContent(signalContent_);
}

// Turns the selected list rows into entries of the static set and passes them to the overload
// below. Rows for which the buffer gives no entry are left out. The buffer is unlocked before that
// call, as the overload takes g_captureLock itself.
void CMonitorDlg::ChangeStaticSignalSet(bool add)
{
    CCaptureBuffer* capture = ShownLiveCapture();
    if (!capture || !capture->IsStaticView())
        return;
    std::vector<signalview::StaticEntry> chosen;
    capture->Lock();
    for (const QModelIndex& index : frameList_->selectionModel()->selectedRows()) {
        CapturedFrame frame{};
        FrameTimeRecord time{};
        StaticRowInfo info{};
        std::uint32_t count = 1;
        capture->GetFrames(static_cast<std::uint32_t>(index.row()), false, &frame, &time, nullptr, &info, count,
                           nullptr);
        if (count == 1 && info.entry)
            chosen.push_back({info.rowKey, info.entry});
    }
    capture->Unlock();
    ChangeStaticSignalSet(add, chosen);
}

// Keeps two things in step: the set staticSignals_ and the highlight mark on the buffer's own
// record. Entries already in the set are skipped when adding, and entries not in it when removing,
// so duplicates in chosen do no harm.
void CMonitorDlg::ChangeStaticSignalSet(bool add, const std::vector<signalview::StaticEntry>& chosen)
{
    CCaptureBuffer* capture = ShownLiveCapture();
    if (!capture || !capture->IsStaticView())
        return;
    std::size_t changed = 0;
    bool overflow = false;
    {
        std::lock_guard lock(g_captureLock);
        for (const signalview::StaticEntry& entry : chosen) {
            // The set keeps the records as the buffer hands them out; the mark is the buffer's.
            auto* record = const_cast<IdLatestEntry*>(static_cast<const IdLatestEntry*>(entry.record));
            if (add && !staticSignals_.Contains(entry.record)) {
                // Checked for each new entry, so those before the limit stay added. With one place
                // free and three new entries, the first goes in, the second sets overflow and ends
                // the loop.
                if (staticSignals_.entries().size() >= signalview::kMaxStaticEntries) {
                    overflow = true;
                    break;
                }
                // The mark comes first: an entry the buffer will not highlight does not enter the
                // set.
                if (capture->SetHighlight(record, true))
                    changed += staticSignals_.Add({entry}).changed;
            } else if (!add && staticSignals_.Contains(entry.record)) {
                capture->SetHighlight(record, false);
                changed += staticSignals_.Remove({entry}).changed;
            }
        }
    }
    if (changed) {
        rowCache_.Invalidate();
        listModel_->RowsChanged();
        if (signalViewShown_) {
            // Adding or removing shifts positions in the set, while staticShownNumbers_ and the
            // view's content go by position. If A is removed from A, B, C, then B sits where A's
            // frame number is stored, so everything must be asked for anew.
            staticRefill_ = true;
            if (staticSignals_.empty()) {
                signalContent_.Reset(true);
                static_cast<CSignalView*>(signalView_)->ShowContent(signalContent_);
            } else {
                RefreshStaticSignalView();
            }
        }
    }
    // Shown after the lock's scope has ended; a modal box would otherwise keep the capture locked
    // until the user answers.
    if (overflow)
        win::MessageBox(this, QStringLiteral("You cannot select more than 200 entries!"), QStringLiteral("Lumora"),
                        win::MB_OK | win::MB_ICONWARNING);
    if (!add)
        SelectSignalViewMessagesLeft(chosen);
}

// After a removal, selects those messages that were asked to go but are still in the set. When
// none is left, the old selection is simply cleared and the view gets the focus.
void CMonitorDlg::SelectSignalViewMessagesLeft(const std::vector<signalview::StaticEntry>& askedToGo)
{
    auto* view = static_cast<CSignalView*>(signalView_);
    view->clearSelection();
    const std::vector<signalview::StaticEntry>& entries = staticSignals_.entries();
    int first = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool asked = std::any_of(askedToGo.begin(), askedToGo.end(),
                                       [&](const signalview::StaticEntry& e) { return e.record == entries[i].record; });
        if (!asked)
            continue;
        view->SelectMultiLineItem(static_cast<int>(i), true);
        if (first < 0)
            first = static_cast<int>(i);
    }
    // An item can take up several rows, so the position in the set is converted to a row before
    // scrolling.
    if (first >= 0)
        view->scrollTo(view->model()->index(view->Items().ItemToRow(first), 0));
    view->setFocus();
}

// The numbers are positions in staticSignals_. The entries are copied out before anything is
// removed: for messages 0 and 2 of A, B, C that gives A and C, whereas removing by number one at a
// time would shift the rest.
void CMonitorDlg::RemoveSignalViewMessages(const QList<int>& messages)
{
    const std::vector<signalview::StaticEntry>& entries = staticSignals_.entries();
    std::vector<signalview::StaticEntry> chosen;
    for (int message : messages)
        if (message >= 0 && static_cast<std::size_t>(message) < entries.size())
            chosen.push_back(entries[static_cast<std::size_t>(message)]);
    if (!chosen.empty())
        ChangeStaticSignalSet(false, chosen);
}

void CMonitorDlg::SelectSignalViewMessageAbove(int message)
{
    CCaptureBuffer* capture = ShownLiveCapture();
    const std::vector<signalview::StaticEntry>& entries = staticSignals_.entries();
    if (!capture || message < 0 || static_cast<std::size_t>(message) >= entries.size())
        return;
    // Stays negative if the buffer has no row for the record, and the list's selection is then
    // left alone.
    std::int32_t row = -1;
    {
        std::lock_guard lock(g_captureLock);
        row = capture->FindRowOfEntry(
            static_cast<const IdLatestEntry*>(entries[static_cast<std::size_t>(message)].record));
    }
    if (row >= 0)
        frameList_->SelectOnly(row);
}

// Rebuilds the signal view from the newest frame of each entry in staticSignals_. It runs from
// staticSignalTimer_ after list refreshes and directly when the set changes. An empty set is left
// to the caller, which shows the placeholder itself.
void CMonitorDlg::RefreshStaticSignalView()
{
    CCaptureBuffer* capture = ShownLiveCapture();
    if (!capture || !capture->IsStaticView() || !signalViewAvailable_ || !signalViewShown_ || staticSignals_.empty())
        return;
    const std::vector<signalview::StaticEntry>& entries = staticSignals_.entries();
    const std::size_t n = entries.size();
    std::vector<CapturedFrame> frames(n);
    std::vector<FrameTimeRecord> times(n);
    std::vector<std::array<std::uint8_t, kPrivateMemoryRoom>> memory(n);
    // An identifier the buffer no longer has (cleared since) shows no details.
    std::vector<bool> present(n, false);
    {
        std::lock_guard lock(g_captureLock);
        for (std::size_t i = 0; i < n; ++i)
            present[i] = capture->GetEntry(static_cast<const IdLatestEntry*>(entries[i].record), &frames[i], &times[i],
                                           memory[i].data());
    }
    // Only messages whose newest frame changed are asked for again.
    std::vector<bool> unchanged(n, false);
    bool anyUnchanged = false;
    staticShownNumbers_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // With shown frame numbers 10 and 20 and newest ones 10 and 25, only the second message is
        // asked for again. staticRefill_ makes every entry count as changed, and a null pointer
        // then goes to Fill.
        unchanged[i] = !staticRefill_ && staticShownNumbers_[i] == times[i].frameNumber;
        anyUnchanged = anyUnchanged || unchanged[i];
        staticShownNumbers_[i] = times[i].frameNumber;
    }
    signalContent_.Fill(
        signalview::kStaticView, staticRefill_, n,
        [this, &frames, &times, &memory, &present](std::size_t i) {
            return present[i]
                       ? services_.plugins->SignalDetail(times[i], frames[i], memory[i].data(), signalview::kStaticView)
                       : nullptr;
        },
        anyUnchanged ? &unchanged : nullptr);
    staticRefill_ = false;
    static_cast<CSignalView*>(signalView_)->ShowContent(signalContent_);
}

// Takes the capture from the acquisition service and not from ShownLiveCapture, so the marks also
// come off while a log file is shown. The loop reads the set, so it has to run before Clear.
void CMonitorDlg::ClearStaticSignalMarks()
{
    if (staticSignals_.empty())
        return;
    if (CCaptureBuffer* capture = services_.acquisition->Capture()) {
        std::lock_guard lock(g_captureLock);
        for (const signalview::StaticEntry& entry : staticSignals_.entries())
            capture->SetHighlight(const_cast<IdLatestEntry*>(static_cast<const IdLatestEntry*>(entry.record)), false);
    }
    staticSignals_.Clear();
    staticShownNumbers_.clear();
    staticRefill_ = true;
    rowCache_.Invalidate();
    listModel_->RowsChanged();
}

void CMonitorDlg::ShowSignalViewPlaceholder()
{
    // Real content is left untouched; only a placeholder is redrawn, to suit the present view
    // mode.
    if (!signalContent_.placeholder())
        return;
    CCaptureBuffer* capture = ShownLiveCapture();
    signalContent_.Reset(capture && capture->IsStaticView());
    static_cast<CSignalView*>(signalView_)->ShowContent(signalContent_);
}

// Call this before WriteProfile, which writes pluginName_ as it stands. With no active plug-in the
// name becomes empty, and the profile then names none.
void CMonitorDlg::TakePluginForProfile(const std::string& path)
{
    const std::optional<ActivePluginInfo> plugin = services_.plugins->ActivePluginDetails();
    pluginName_ = plugin ? plugin->profileName : std::string();
    profilePath_ = path;
    services_.plugins->SetSettingsFile(path);
}

// Needs signalView_, listRefresh_ and the plug-in service in place, as it connects to all three.
void CMonitorDlg::ConnectPluginHandlers()
{
    signalViewTimer_.setSingleShot(true);
    signalViewTimer_.setInterval(kSignalViewDelay);
    connect(&signalViewTimer_, &QTimer::timeout, this, &CMonitorDlg::RefreshSignalViewFromSelection);
    staticSignalTimer_.setSingleShot(true);
    staticSignalTimer_.setInterval(kStaticSignalDelay);
    connect(&staticSignalTimer_, &QTimer::timeout, this, &CMonitorDlg::RefreshStaticSignalView);
    connect(listRefresh_, &framelist::FrameListRefresh::refreshed, this, [this] {
        if (signalViewShown_ && !staticSignals_.empty())
            staticSignalTimer_.start();
    });
    services_.plugins->SetChangeHandler([this] { OnPluginChanged(); });
    services_.plugins->SetClearHandler([this] { ClearFramesForPlugin(); });
    auto* view = static_cast<CSignalView*>(signalView_);
    connect(view, &CSignalView::RemoveMessagesFromView, this, &CMonitorDlg::RemoveSignalViewMessages);
    connect(view, &CSignalView::SelectMessageInListAbove, this, &CMonitorDlg::SelectSignalViewMessageAbove);
}
