// The main dialog around the active plug-in: its name in the status bar,
// the signal view it fills with the selected frames' details, and its name
// and settings in the profiles the window writes.
#include "core/capture_buffer.h"
#include "dialogs/find_dlg.h"
#include "shell/monitor_dlg.h"
#include "signal_view/signal_view.h"

#include <QItemSelectionModel>
#include <QLabel>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::size_t kPluginPane = 6;
constexpr int kSignalViewDelay = 100;
// A plug-in's memory is at most 128 bytes; the log view hands out up to 132.
constexpr std::size_t kPrivateMemoryRoom = 132;

// The first limit selected rows in list order, and how many are selected.
std::vector<int> selectedRowsUpTo(const QItemSelectionModel& selection, std::size_t limit, std::size_t& selected)
{
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection.selection())
        spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<int> rows;
    selected = 0;
    for (const auto& [top, bottom] : spans) {
        selected += static_cast<std::size_t>(bottom - top + 1);
        for (int row = top; row <= bottom && rows.size() < limit; ++row)
            rows.push_back(row);
    }
    return rows;
}

}  // namespace

void CMonitorDlg::OnPluginChanged()
{
    const std::optional<ActivePluginInfo> plugin = services_.plugins->ActivePluginDetails();
    statusPanes_[kPluginPane]->setText(plugin ? QString::fromLatin1(plugin->displayName.c_str()) : QString());
    signalViewAvailable_ = plugin && plugin->signalView;
    if (signalViewAvailable_) {
        // Shown unless the profile hid it; the toggle shows or hides it.
        signalViewShown_ = detailsHide_;
        detailsHide_ = false;
        ShowSignalView();
    } else if (signalViewShown_) {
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

void CMonitorDlg::RefreshSignalViewFromSelection()
{
    CCaptureBuffer* capture = services_.logFiles->IsShown() ? nullptr : services_.acquisition->Capture();
    CFrameStore* store = ShownStore();
    if (!signalViewAvailable_ || !signalViewShown_ || (capture && capture->IsStaticView()) || !store)
        return;
    std::size_t selected = 0;
    const std::vector<int> rows =
        selectedRowsUpTo(*frameList_->selectionModel(), signalview::kMaxSelection + 1, selected);
    const signalview::SelectionShown shown = signalview::LimitSelection(selected);
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    // Room for the largest memory any store keeps with a frame.
    std::vector<std::array<std::uint8_t, kPrivateMemoryRoom>> memory;
    store->Lock();
    for (const int row : rows) {
        CapturedFrame frame{};
        FrameTimeRecord time{};
        std::array<std::uint8_t, kPrivateMemoryRoom> rowMemory{};
        std::uint32_t count = 1;
        if (static_cast<std::uint32_t>(row) >= store->GetCount())
            break;
        store->GetFrames(static_cast<std::uint32_t>(row), true, &frame, &time, rowMemory.data(), nullptr, count,
                         nullptr);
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

void CMonitorDlg::TakePluginForProfile(const std::string& path)
{
    const std::optional<ActivePluginInfo> plugin = services_.plugins->ActivePluginDetails();
    pluginName_ = plugin ? plugin->profileName : std::string();
    profilePath_ = path;
    services_.plugins->SetSettingsFile(path);
}

void CMonitorDlg::ConnectPluginHandlers()
{
    signalViewTimer_.setSingleShot(true);
    signalViewTimer_.setInterval(kSignalViewDelay);
    connect(&signalViewTimer_, &QTimer::timeout, this, &CMonitorDlg::RefreshSignalViewFromSelection);
    services_.plugins->SetChangeHandler([this] { OnPluginChanged(); });
}
