#pragma once

#include <panelix/driver_settings.h>
#include <panelix/page_model.h>

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// "CAN Driver / System Configuration": the trace mask, the timer resolution
// and the driver's capability-gated settings of one device. OK keeps the
// changes in the page record, Cancel drops them.
class DriverSettingsDialog : public QDialog {
    Q_OBJECT
public:
    using TimerQuery = std::function<std::optional<panelix::TimerResolution>()>;

    DriverSettingsDialog(panelix::PageRecord& page, QWidget* parent = nullptr,
                         const TimerQuery& timerQuery = panelix::systemTimerResolution);

    void accept() override;

private:
    QWidget* traceGroup();
    QWidget* timerGroup(const TimerQuery& timerQuery);
    QWidget* settingsGroup();

    panelix::PageRecord& page_;
    std::vector<QCheckBox*> traceBoxes_;
    QCheckBox* lowLatencyTimer_ = nullptr;
    QSpinBox* priority_ = nullptr;  // null without the capability
    QCheckBox* smartSuspend_ = nullptr;
    QCheckBox* idleDetection_ = nullptr;
};
