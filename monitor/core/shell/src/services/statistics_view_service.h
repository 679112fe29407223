/*
 * Joins a statistics engine owned elsewhere with a view owned by its parent widget.
 */
#pragma once

#include "shell/services/statistics.h"

#include <QPointer>

class CStatisticsEngine;
class CStatisticsFormView;

// The statistics pane over the acquisition's statistics engine.
class StatisticsViewService final : public StatisticsService {
public:
    explicit StatisticsViewService(CStatisticsEngine& engine) : engine_(engine) { }

    QWidget* CreateView(QWidget* parent) override;
    void SetOnline() override;
    void SetOffline() override;
    bool Stop(std::chrono::milliseconds limit) override;
    bool AttachGraph(GraphSampleSink* sink) override;
    bool DetachGraph(GraphSampleSink* sink) override;

private:
    // Has to outlive this service, which holds only the reference.
    CStatisticsEngine& engine_;
    // Null before CreateView and again once the view is deleted.
    QPointer<CStatisticsFormView> view_;
};
