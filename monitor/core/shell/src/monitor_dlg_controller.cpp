// The controller options of the CAN menu.
#include "net/bitrate_box.h"
#include "shell/monitor_dlg.h"
#include "shell/send_bar.h"
#include "win/messagebox.h"

// Flips the flag first and takes it back when the selected bitrate forbids it. With the option off
// and kAutoEntry selected, it goes to true, then back to false, and the box appears. Switching it
// off is never refused.
void CMonitorDlg::OnToggleListenOnly()
{
    net::NetSessionOptions& options = services_.net->session().Options();
    options.listenOnly = !options.listenOnly;
    const int selection = services_.net->OpenRequest().bitrateSelection;
    if (options.listenOnly && (selection == net::kDefaultEntry || selection == net::kAutoEntry)) {
        options.listenOnly = false;
        win::MessageBox(
            this,
            QStringLiteral(
                "You cannot activate \"Controller listen only\" together with bitrate \"DEFAULT\" or \"AUTO\" "),
            QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONSTOP);
    }
    // Runs on the refused path too, so the menus are refreshed from the final value.
    UpdateMenus();
}

void CMonitorDlg::OnToggleSingleErrorDiagnostic()
{
    // A reference into the session, so the flip changes the session's own options at once.
    net::NetSessionOptions& options = services_.net->session().Options();
    options.singleErrorEvents = !options.singleErrorEvents;
    services_.net->session().EnableSingleErrorEvents(options.singleErrorEvents);
    services_.acquisition->WriteIdFilterRecord(options.singleErrorEvents);
    UpdateMenus();
}

void CMonitorDlg::OnToggleCustomEvents()
{
    net::NetSessionOptions& options = services_.net->session().Options();
    options.customEvents = !options.customEvents;
    // The send bar and the session both get the new value, so they agree before the menus are
    // refreshed.
    sendBar_->SetCustomEvents(options.customEvents);
    services_.net->session().EnableCustomEvents(options.customEvents);
    UpdateMenus();
}
