/*
 * Creates the monitor's services and connects them. The order follows their needs: the net comes
 * before the acquisition that uses it, the acquisition before the statistics on its engine, and
 * the plug-in service after the engine, viewer, remote server and send list that its callbacks
 * reach. Those callbacks hold plain pointers to objects owned by the returned services, so none of
 * these may be replaced while the plug-in service can still call them.
 */
#include "shell/services/monitor_services.h"

#include "instance_starter.h"
#include "log_conversion_queues.h"
#include "log_file_viewer_service.h"
#include "net_enumerator.h"
#include "monitor_acquisition.h"
#include "plugin_service.h"
#include "profile_files.h"
#include "remote_control.h"
#include "send_list_form_service.h"
#include "shell/lin_mode.h"
#include "shell/plugin_folder.h"
#include "shell/new_instance.h"
#include "statistics_view_service.h"

#include <cstdio>

MonitorServices MakeStandInServices(const LinkedVylan& linked)
{
    MonitorServices services;
    services.sendList = std::make_unique<SendListFormService>(linked, IsLinMode());
    services.net = std::make_shared<MonitorNet>(linked);
    auto acquisition = std::make_unique<MonitorAcquisition>(services.net);
    services.statistics = std::make_unique<StatisticsViewService>(acquisition->engine().Statistics());
    // Taken before the move below, which leaves acquisition null; the engine stays at its address.
    // The log viewer and the conversion queues are fetched before their moves in the same way.
    AcquisitionEngine* engine = &acquisition->engine();
    services.acquisition = std::move(acquisition);
    services.profiles = std::make_unique<ProfileFiles>();
    auto logFiles = std::make_unique<LogFileViewerService>();
    logview::CLogFileViewer* viewer = logFiles->Viewer();
    services.logFiles = std::move(logFiles);
    auto conversions = std::make_unique<LogConversionQueues>();
    engine->SetConversionQueues(conversions->MainQueue(), conversions->PreTriggerQueue());
    services.conversions = std::move(conversions);
    services.remote = std::make_unique<RemoteControl>();
    RemoteServer* remote = services.remote.get();
    // The remote server is asked at the moment of each call, so the answer follows the command
    // then running.
    auto plugins = std::make_unique<PluginService>(
        GetPluginFolder(), [remote] { return remote->IsCommandRunning(); }, services.conversions.get());
    // Both users get the same pointer, including the null sent before an unload, so neither keeps
    // a plug-in that is gone.
    plugins->SetAnalysisHandler([engine, viewer](const processing::AnalysisPlugin* plugin) {
        engine->SetPlugin(plugin);
        viewer->SetAnalysisPlugin(plugin);
    });
    SendListService* sendList = services.sendList.get();
    plugins->SetSendListHandler(
        [sendList](const processing::ConversionPlugin* plugin) { sendList->SetPlugin(plugin); });
    services.plugins = std::move(plugins);
    services.netEnumeration = std::make_unique<NetEnumerator>(services.net);
    services.instances = std::make_unique<ProcessInstanceStarter>(OwnProgramPath());
    return services;
}
