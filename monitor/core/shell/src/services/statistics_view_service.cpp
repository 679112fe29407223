/*
 * Connects the statistics pane to the engine: online and offline go to the view if there is one,
 * stopping and graphs go to the engine.
 */
#include "statistics_view_service.h"

#include "acquisition/statistics_engine.h"
#include "dialogs/statistics_form_view.h"

QWidget* StatisticsViewService::CreateView(QWidget* parent)
{
    view_ = new CStatisticsFormView(engine_, parent);
    return view_;
}

void StatisticsViewService::SetOnline()
{
    // The engine is asked anew each time, so the view gets the abilities of the present
    // connection.
    if (view_)
        view_->SetOnline(engine_.StatisticsAvailable(), engine_.PollsTransceiverDelay());
}

void StatisticsViewService::SetOffline()
{
    if (view_)
        view_->SetOffline();
}

bool StatisticsViewService::Stop(std::chrono::milliseconds limit)
{
    return engine_.Stop(limit);
}

bool StatisticsViewService::AttachGraph(GraphSampleSink* sink)
{
    return engine_.AttachGraph(sink);
}

bool StatisticsViewService::DetachGraph(GraphSampleSink* sink)
{
    return engine_.DetachGraph(sink);
}
