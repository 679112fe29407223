// The bus-load graph at the window's right edge, the signal view's pane
// and the retransmission settings.
#include "busload_graph/busload_graph.h"
#include "controller_options/dar_options.h"
#include "core/capture_buffer.h"
#include "shell/lin_mode.h"
#include "shell/monitor_dlg.h"
#include "signal_view/signal_view.h"
#include "send_list/send_controls.h"
#include "widgets/splitter_ctrl.h"

#include <QTimer>

// A call that matches the current flag is ignored, except that switching on still goes through
// while no graph exists, so a view_.graphShown that was already true can still bring the widget
// into being.
void CMonitorDlg::ShowGraph(bool on)
{
    if (on == view_.graphShown && (!on || graph_))
        return;
    view_.graphShown = on;
    // The graph is built on its first showing and kept when hidden, so later calls reuse it. The
    // placeholder pointer is dropped because the widget is handed over here once.
    if (on && !graph_) {
        graph_ = new CBusLoadGraph;
        graph_->CreateFromPlaceholder(graphPlaceholder_);
        graphPlaceholder_ = nullptr;
    }
    // Null here means the graph is being switched off before one was built, so there is nothing to
    // detach, hide or empty.
    if (!graph_)
        return;
    if (on) {
        graph_->show();
        services_.statistics->AttachGraph(graph_);
    } else {
        services_.statistics->DetachGraph(graph_);
        graph_->hide();
        graph_->Empty();
    }
    UpdateMenus();
}

void CMonitorDlg::OnDarSettings()
{
    const net::NetOpenRequest request = services_.net->OpenRequest();
    // The capabilities go into dar_ before the dialog copies it, so the dialog starts from values
    // that match the opened net.
    ReadDarCapabilities(services_.net->entryPoints(), request.net, dar_);
    sendlist::CDarSettingsDlg dialog(this);
    dialog.SetOptions(dar_);
    if (dialog.exec() == QDialog::Accepted)
        dialog.GetOptions(dar_);
    // This runs after a cancelled dialog too, which keeps the session option in step with dar_ as
    // the capability reading left it.
    services_.net->session().Options().darModify = dar_.modify != 0;
    UpdateMenus();
}

// Every open of a chosen rate applies the options first; when they fail it,
// their dialog follows the message.
void CMonitorDlg::ConnectRetransmissionSetup()
{
    net::RetransmissionSetup setup;
    // The callback passes the address of dar_, so an open uses the options as they stand at that
    // moment and not as they were when the callback was set.
    setup.apply = [this](VYLAN_HANDLE txHandle, BitrateSettingRecord& record, std::string& message,
                         const CAN_IF_INFO* info) {
        return ApplyDarOptions(services_.net->entryPoints(), txHandle, &dar_, &record, message, info);
    };
    // A zero delay queues the command for the event loop, so the dialog opens only after the code
    // that reported the failure has returned. With the window as context object, Qt drops the call
    // if the window is destroyed first.
    setup.failed = [this] { QTimer::singleShot(0, this, [this] { OnMenuCommand(menu::kDisableRetransmission); }); };
    services_.net->session().SetRetransmissionSetup(std::move(setup));
}

void CMonitorDlg::ShowSignalView()
{
    signalViewShown_ = !signalViewShown_;
    if (signalViewShown_) {
        splitter2_->ShowBottomPane();
        ShowSignalViewPlaceholder();
        staticRefill_ = true;
        RefreshStaticSignalView();
    } else {
        splitter2_->HideBottomPane();
        ClearStaticSignalMarks();
        // Without a capture buffer the content is reset as for a non-static view.
        CCaptureBuffer* capture = services_.acquisition->Capture();
        signalContent_.Reset(capture && capture->IsStaticView());
        static_cast<CSignalView*>(signalView_)->ShowContent(signalContent_);
    }
    UpdateMenus();
}
