#pragma once

#include "processing/log_convert_queue.h"
#include "shell/services/monitor_seams.h"

#include <memory>

// The monitor's two background conversions of the logs being written: the
// main log files, whose texts get the active plug-in's columns (the plug-in
// is called with its background-conversion context), and the pre-trigger
// files, without plug-in. The acquisition's log writers share the queues,
// so they live as long as either side.
class LogConversionQueues final : public ConversionQueues {
public:
    LogConversionQueues();

    bool IsBusy() const override;
    bool HasExactlyOnePending() const override;
    // An aborted conversion ends at its next read: the workers are waited for.
    void Stop(std::chrono::milliseconds limit) override;
    void SetPlugin(std::shared_ptr<const processing::ConversionPlugin> plugin) override;

    const std::shared_ptr<processing::CLogConvertQueue>& MainQueue() const { return main_; }
    const std::shared_ptr<processing::CLogConvertQueue>& PreTriggerQueue() const { return preTrigger_; }

private:
    std::shared_ptr<processing::CLogConvertQueue> main_;
    std::shared_ptr<processing::CLogConvertQueue> preTrigger_;
};
