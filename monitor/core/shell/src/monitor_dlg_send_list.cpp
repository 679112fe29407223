// Frames between the main window and its send list: the frame list's
// "Add to send list", "Insert send list" and "Copy to send bar", the send
// bar's "^", and the send list's own commands towards the window.
#include "core/capture_buffer.h"
#include "core/frame_records.h"
#include "shell/monitor_dlg.h"
#include "shell/net_controls.h"
#include "shell/send_bar.h"
#include "signal_view/signal_view.h"

#include <QString>

#include <algorithm>
#include <cstring>

void CMonitorDlg::ConnectSendListCommands()
{
    SendListWindowCommands commands;
    commands.copyToSendBar = [this](const CapturedFrame& frame) { CopyToSendBar(frame); };
    commands.enableIds = [this](const std::vector<CapturedFrame>& frames, bool enable) {
        EnableFrameIds(frames, enable);
    };
    commands.showInSignalView = [this](const std::vector<CapturedFrame>& frames,
                                       const std::vector<FrameTimeRecord>& times) {
        ShowSendListFramesInSignalView(frames, times);
    };
    services_.sendList->SetWindowCommands(std::move(commands));
}

void CMonitorDlg::CopyToSendBar(const CapturedFrame& frame)
{
    sendbar::Fields fields = sendBar_->fields();
    fields.is29 = (frame.id & kIdFlag29Bit) != 0;
    fields.rtr = (frame.len & kLenRemote) != 0;
    fields.event = false;
    const std::uint32_t id = frame.id & kIdNumberMask;
    fields.id = (view_.decimalIds ? QString::number(id) : QString::number(id, 16).toUpper()).toStdString();
    const int dlc = frame.len & kLenDlcMask;
    fields.length = std::to_string(dlc);
    if (!fields.rtr)
        for (int byte = 0; byte < std::min(dlc, 8); ++byte)
            fields.data[std::size_t(byte)] =
                QStringLiteral("%1").arg(frame.data[byte], 2, 16, QLatin1Char('0')).toUpper().toStdString();
    sendBar_->Fill(fields);
}

// Each non-event frame of the snapshot with the length and CAN FD flags of
// its time record (how it was received is no attribute of a frame to send),
// in the order of the list.
void CMonitorDlg::AddSnapshotToSendList(bool atSelection)
{
    constexpr std::uint16_t kFrameFlags = kTimeLengthMask | kTimeFd | kTimeFdNoBitrateSwitch;
    ShowSendList(true);
    for (std::size_t i = 0; i < selectionFrames_.size(); ++i)
        if (selectionFrames_[i].id < kIdFlagEvent)
            services_.sendList->InsertFrame(selectionFrames_[i], selectionTimes_[i].flags & kFrameFlags, atSelection);
}

// The send bar's "^": a remote request carries no data length.
void CMonitorDlg::AddSendBarFrameToSendList(const CMSG& msg)
{
    CapturedFrame frame{};
    frame.id = std::uint32_t(msg.id);
    frame.len = msg.len;
    std::memcpy(frame.data, msg.data, sizeof msg.data);
    const std::uint16_t length = (msg.len & kLenRemote) ? 0 : msg.len & kLenDlcMask;
    ShowSendList(true);
    services_.sendList->InsertFrame(frame, length, false);
}

// Outside the static view, while the active plug-in details frames.
void CMonitorDlg::UpdateSendListSignalView()
{
    CCaptureBuffer* capture = services_.acquisition->Capture();
    services_.sendList->SetSignalViewAvailable(signalViewAvailable_ && !(capture && capture->IsStaticView()));
}

// The send list's selected entries in the signal view, every one it handed
// over; none clear what it showed before.
void CMonitorDlg::ShowSendListFramesInSignalView(const std::vector<CapturedFrame>& frames,
                                                 const std::vector<FrameTimeRecord>& times)
{
    CCaptureBuffer* capture = ShownLiveCapture();
    const bool staticView = capture && capture->IsStaticView();
    if (frames.empty()) {
        if (signalContent_.source() != signalview::kSendList)
            return;
        signalContent_.Reset(staticView);
    } else {
        if (!signalViewAvailable_ || staticView)
            return;
        if (!signalViewShown_)
            ShowSignalView();
        signalContent_.Fill(signalview::kSendList, true, frames.size(), [this, &frames, &times](std::size_t i) {
            return services_.plugins->SignalDetail(times[i], frames[i], nullptr, signalview::kSendList);
        });
        if (frames.size() > signalview::kMaxSelection)
            signalContent_.ShowOverflowLine();
    }
    static_cast<CSignalView*>(signalView_)->ShowContent(signalContent_);
}

// "Enable selected IDs", "Disable selected IDs" and the send list's "Enable
// ID", "Disable ID"; a log file being written records the change.
void CMonitorDlg::EnableFrameIds(const std::vector<CapturedFrame>& frames, bool enable)
{
    netControls_->EnableFrameIds(frames, enable);
    services_.acquisition->WriteIdFilterRecord(services_.net->session().Options().singleErrorEvents);
}
