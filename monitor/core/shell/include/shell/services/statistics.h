#pragma once

#include <chrono>

class QWidget;

// What the main dialog asks of the statistics engine and its view.
class StatisticsService {
public:
    virtual ~StatisticsService() = default;

    // Creates and initialises the statistics view inside the dialog.
    virtual QWidget* CreateView(QWidget* parent) = 0;
    // Reception started: the view shows the engine's statistics, or that the
    // driver has none.
    virtual void SetOnline() = 0;
    // Reception stopped: the last values stay on view.
    virtual void SetOffline() = 0;
    // Ends the poll thread; false when it did not end within the limit.
    virtual bool Stop(std::chrono::milliseconds limit) = 0;
};
