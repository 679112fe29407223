#pragma once

#include "shell/services/statistics.h"

// A statistics view that stays offline; there is no poll thread to stop.
class StatisticsStandIn final : public StatisticsService {
public:
    QWidget* CreateView(QWidget* parent) override;
    void SetOffline() override { }
    bool Stop(std::chrono::milliseconds) override { return true; }
};
