#include "shell/services/monitor_services.h"

#include "instance_starter.h"
#include "log_file_viewer_service.h"
#include "net_enumerator.h"
#include "monitor_acquisition.h"
#include "profile_values_reader.h"
#include "send_list_form_service.h"
#include "shell/lin_mode.h"
#include "shell/new_instance.h"
#include "statistics_view_service.h"

#include <cstdio>

namespace {

class NoConversionQueues final : public ConversionQueues {
public:
    bool IsBusy() const override { return false; }
    bool HasExactlyOnePending() const override { return false; }
    void Stop(std::chrono::milliseconds) override { }
};

// Without a server every start fails, so the user is told.
class NoRemoteServer final : public RemoteServer {
public:
    void SetPort(std::int32_t) override { }
    void SetInterface(const std::string&) override { }
    bool Start(QWidget*) override { return false; }
    bool IsRunning() const override { return false; }
    bool IsCommandRunning() const override { return false; }
    void StopAccept() override { }
    bool Stop(std::chrono::milliseconds) override { return true; }
};

class NoPlugins final : public PluginHost {
public:
    void ActivatePluginByName(const std::string&) override { }
    const processing::ConversionPlugin* LoadConversionPlugin(const std::string&, const std::string&) override
    {
        return nullptr;
    }
    void NotifyExit() override { }
};

}  // namespace

MonitorServices MakeStandInServices(const LinkedVylan& linked)
{
    MonitorServices services;
    services.sendList = std::make_unique<SendListFormService>(linked, IsLinMode());
    services.net = std::make_shared<MonitorNet>(linked);
    auto acquisition = std::make_unique<MonitorAcquisition>(services.net);
    services.statistics = std::make_unique<StatisticsViewService>(acquisition->engine().Statistics());
    services.acquisition = std::move(acquisition);
    services.profiles = std::make_unique<ProfileValuesReader>();
    services.logFiles = std::make_unique<LogFileViewerService>();
    services.conversions = std::make_unique<NoConversionQueues>();
    services.remote = std::make_unique<NoRemoteServer>();
    services.plugins = std::make_unique<NoPlugins>();
    services.netEnumeration = std::make_unique<NetEnumerator>(services.net);
    services.instances = std::make_unique<ProcessInstanceStarter>(OwnProgramPath());
    return services;
}
