#pragma once

#include "shell/linked_vylan.h"
#include "shell/services/monitor_net.h"
#include "shell/services/monitor_seams.h"
#include "shell/services/send_list.h"
#include "shell/services/statistics.h"

#include <memory>

// Everything the main dialog calls beyond its own window.
struct MonitorServices {
    // The net side of the main window, shared with the acquisition.
    std::shared_ptr<MonitorNet> net;
    std::unique_ptr<SendListService> sendList;
    std::unique_ptr<StatisticsService> statistics;
    std::unique_ptr<Acquisition> acquisition;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<LogFileViewer> logFiles;
    std::unique_ptr<ConversionQueues> conversions;
    std::unique_ptr<RemoteServer> remote;
    std::unique_ptr<PluginHost> plugins;
    std::unique_ptr<NetEnumeration> netEnumeration;
    std::unique_ptr<InstanceStarter> instances;
};

// The monitor's services: the acquisition on the main window's net with its
// statistics view, the send list, the log-file viewer, the profile files,
// the remote server, the active plug-in and the background conversions of
// the logs being written.
MonitorServices MakeStandInServices(const LinkedVylan& linked);
