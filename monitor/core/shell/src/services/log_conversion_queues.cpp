/*
 * Creates the two conversion queues and answers for them as one: busy if either is, stopped by
 * stopping both.
 */
#include "log_conversion_queues.h"

LogConversionQueues::LogConversionQueues()
    : main_(std::make_shared<processing::CLogConvertQueue>(true)),
      preTrigger_(std::make_shared<processing::CLogConvertQueue>(false))
{ }

bool LogConversionQueues::IsBusy() const
{
    return main_->IsBusy() || preTrigger_->IsBusy();
}

// One queue with a single pending job is enough: counts of 1 and 5 also give true.
bool LogConversionQueues::HasExactlyOnePending() const
{
    return main_->GetPendingCount() == 1 || preTrigger_->GetPendingCount() == 1;
}

// The limit is ignored, and the queues are stopped one after the other.
void LogConversionQueues::Stop(std::chrono::milliseconds /*limit*/)
{
    main_->Stop();
    preTrigger_->Stop();
}

void LogConversionQueues::SetPlugin(std::shared_ptr<const processing::ConversionPlugin> plugin)
{
    main_->SetPlugin(std::move(plugin));
}
