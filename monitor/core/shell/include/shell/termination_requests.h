#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// SIGTERM and SIGINT ask the window to close, as its close box does, so
// that a monitor ended from outside still runs its exit sequence and saves
// its window state. One instance per process.
class TerminationRequests : public QObject {
    Q_OBJECT

public:
    explicit TerminationRequests(QWidget* window);
    ~TerminationRequests() override;

private:
    QWidget* window_;
    QSocketNotifier* notifier_ = nullptr;
};
