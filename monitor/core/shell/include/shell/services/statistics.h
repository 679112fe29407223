#pragma once

#include <chrono>

class GraphSampleSink;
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
    // The bus-load graph as the engine's single graph client: after each
    // poll the engine calls its AddSample on the poll thread. False when
    // another client is attached, or when there is no engine.
    virtual bool AttachGraph(GraphSampleSink* /*sink*/) { return false; }
    virtual bool DetachGraph(GraphSampleSink* /*sink*/) { return false; }
};
