// The window's side of a run: preparing and starting it, showing what the
// playback thread reports, pausing and stopping.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTimerEvent>

#include "form_status_bar.h"
#include "progress_splash.h"
#include "replay/play_events.h"
#include "rewynd_main_window.h"
#include "table_can_data.h"
#include "win/messagebox.h"

using namespace replay;

namespace {
// Interval at which timerEvent() polls the bus state and advances the blinking.
constexpr int kPlayTimerMs = 500;
constexpr qint64 kSplashDelayMs = 500;
constexpr qint64 kSplashEventsMs = 10;
}  // namespace

// A paused run still counts as playing; only the stopped and finished modes do not.
bool RewyndMainWindow::isPlaying() const
{
    const int mode = display_.state().mode;
    return mode != kModeStopped && mode != kModeFinished;
}

// Goes by the button's state after the click. Stopping is only a request to the thread: the mode
// is not changed here but when a mode event reaches customEvent().
void RewyndMainWindow::slotStartStop()
{
    if (form.pushButtonStartStop->isChecked())
        startPlayback();
    else if (thread_)
        thread_->requestStop();
}

void RewyndMainWindow::slotPause()
{
    if (!thread_)
        return;
    if (form.pushButtonPause->isChecked()) {
        display_.state().pauseChecked = true;
        setPlayMode(kModePaused);
        thread_->setPaused(true);
    } else {
        display_.state().pauseChecked = false;
        setPlayMode(kModeRunning);
        // Written after setPlayMode(), which has already drawn the display, so a second
        // showDisplay() is needed to bring the text up.
        display_.state().countdown = QStringLiteral("(resumed)");
        showDisplay();
        thread_->setPaused(false);
    }
    // Restarting gives the new mode a full 500 ms before its first blink step. The new id must be
    // stored, because timerEvent() ignores other ids.
    if (playTimerId_ != 0) {
        killTimer(playTimerId_);
        playTimerId_ = startTimer(kPlayTimerMs);
    }
}

// Takes back a start that failed. The blocker keeps the unchecking from emitting signals that
// could lead back into slotStartStop().
void RewyndMainWindow::abortStart()
{
    {
        const QSignalBlocker blocker(form.pushButtonStartStop);
        form.pushButtonStartStop->setChecked(false);
    }
    setPlayMode(kModeStopped);
}

// Prepares and starts a run in the GUI thread. Each failure leaves through abortStart(), so the
// button never stays checked without a run.
void RewyndMainWindow::startPlayback()
{
    if (workingSetMb() > kWorkingSetLimitMb)
        message({ImportMessage::Kind::Critical, QStringLiteral("Rewynd Memory Warning"),
                 QStringLiteral("The CAN data might be too large for further processing!")});
    display_.setPlayLabelRed(false);
    // A thread that is still running refuses the new start; one that has ended is dropped before
    // the play list is built again.
    if (thread_) {
        if (thread_->isRunning())
            return abortStart();
        thread_.reset();
    }

    PlaybackRequest request;
    request.window = this;
    request.net = selectedNet();
    // A negative net means none is selected and must not be used as an index, so the features are
    // then 0.
    request.netFeatures = request.net >= 0 ? netFeatures_[static_cast<std::size_t>(request.net)] : 0;
    request.hardwareSchedule = form.checkBoxHWSendSchedule->isChecked();
    request.canFd = idTable_.enabledFd();
    request.backCalculation = form.checkBoxBackCalculation->isChecked();
    request.calcNominalKbit = form.doubleSpinBoxBaudCalc->value();
    request.calcDataKbit = form.doubleSpinBoxBaudCalcCanFdDataPhase->value();
    request.bitrate = currentBitrate();
    request.bitrateChoiceText = form.comboBoxBaudrate->currentText();
    request.numericKbit = form.doubleSpinBoxBaudrateNum->value();
    request.repeatLimit = form.spinBoxRepeatTimes->value();
    request.repeatPauseMs = form.spinBoxRepeatAfter->value();
    request.repeatEnabled = form.pushButtonRepeat->isChecked();

    // The splash shows only for a preparation that takes a while; once it
    // shows, the window stays alive through it.
    ProgressSplash splash(this);
    QElapsedTimer watch;
    watch.start();
    qint64 lastEvents = 0;
    // Called repeatedly during the preparation. At 400 ms it does nothing; at 501 ms it shows the
    // splash and handles events; at 505 ms it returns, as only 4 ms have passed; at 512 ms it
    // handles events again.
    const auto step = [&] {
        const qint64 now = watch.elapsed();
        if (splash.isHidden()) {
            if (now <= kSplashDelayMs)
                return;
            splash.show();
        } else if (now - lastEvents <= kSplashEventsMs) {
            return;
        }
        QCoreApplication::processEvents();
        lastEvents = now;
    };
    PreparedPlayback prepared = preparePlayback(request, log_, idTable_, playList_, step);
    splash.hide();
    // Shown before the check for a thread, so the user also gets the messages of a preparation
    // that failed.
    for (const ImportMessage& m : prepared.messages)
        message(m);
    if (!prepared.thread)
        return abortStart();
    thread_ = std::move(prepared.thread);

    const int size = static_cast<int>(playList_.size());
    display_.setProgress(0, size, 0);
    display_.state().repetitionsVisible = false;
    display_.state().repetitionsText.clear();
    showDisplay();
    if (!thread_->startSending())
        return abortStart();
    setPlayMode(kModeRunning);
    display_.state().busFramed = false;
    display_.state().busText.clear();
    display_.state().busEnabled = true;
    showDisplay();
    if (playTimerId_ == 0)
        playTimerId_ = startTimer(kPlayTimerMs);
}

// The one place where a mode change reaches the display state, the timer, both buttons and the
// enabling of the controls.
void RewyndMainWindow::setPlayMode(int mode)
{
    display_.setPlayMode(mode);
    if (mode == kModeStopped || mode == kModeFinished) {
        // A second stop or finish finds no timer, so the final bus state is polled once per run.
        if (playTimerId_ != 0) {
            killTimer(playTimerId_);
            playTimerId_ = 0;
            updateBusLabel(true);
        }
        // Both blockers last to the end of this branch, so resetting the buttons does not call
        // their slots.
        const QSignalBlocker startBlocker(form.pushButtonStartStop);
        form.pushButtonStartStop->setChecked(false);
        const QSignalBlocker pauseBlocker(form.pushButtonPause);
        form.pushButtonPause->setChecked(false);
    }
    showDisplay();

    const int net = selectedNet();
    const bool netHw = net >= 0 && (netFeatures_[static_cast<std::size_t>(net)] & kNetFeatureHwSchedule);
    const ControlEnabling e =
        controlEnablingOf(mode, table_->rowCount() > 0, form.pushButtonRepeat->isChecked(), netHw);
    form.pushButtonPause->setEnabled(e.pauseButton);
    form.comboBoxBaudrate->setEnabled(e.netAndBitrate);
    form.comboBoxNet->setEnabled(e.netAndBitrate);
    form.lineEditBTR->setEnabled(e.netAndBitrate);
    updateBackCalcControls(e.backCalculation);
    form.pushButtonRepeat->setEnabled(e.repeatButton);
    form.frameRepeatAfter->setEnabled(e.repeatSettings);
    form.frameRepeatTimes->setEnabled(e.repeatSettings);
    form.checkBoxHWSendSchedule->setEnabled(e.hardwareSchedule);
    table_->setMarksEditable(e.enableColumn);

    // The close waits for the event loop, so closeEvent() does not run inside this function.
    // Clearing the flag first makes it happen once per request.
    if (display_.state().closeRequested) {
        display_.state().closeRequested = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// Copies the display state to the widgets, in this direction only. Change the state and then call
// this; text written straight to these widgets is lost at the next call.
void RewyndMainWindow::showDisplay()
{
    const PlayDisplayState& s = display_.state();
    statusForm_->form.textLabelMode->setText(s.modeText);
    statusForm_->form.textLabelModePicture->setStyleSheet(s.modeStyle);
    form.textLabelCountdown->setText(s.countdown);
    form.textLabelPlay->setText(s.frameText);
    form.textLabelPlay->setStyleSheet(s.frameRed ? QStringLiteral("color:red") : QString());
    // The maximum goes first because QProgressBar ignores a value outside its range: with an old
    // maximum of 100, a value of 5000 would have no effect.
    form.progressBarPlay->setMaximum(s.progressMaximum);
    form.progressBarPlay->setValue(s.progressValue);
    // This can only show the group; hiding it is left to applyPresets().
    if (s.repetitionsVisible)
        form.groupBoxRepetitions->show();
    form.labelRepetitions->setText(s.repetitionsText);
    form.pushButtonPause->setText(s.pauseButtonText);
    form.pushButtonStartStop->setText(s.startButtonText);
    form.labelBusState->setText(s.busText);
    form.labelBusState->setStyleSheet(s.busStyle);
    form.labelBusState->setFrameShape(s.busFramed ? QFrame::Box : QFrame::NoFrame);
    form.labelBusState->setEnabled(s.busEnabled);
}

void RewyndMainWindow::updateBusLabel(bool final)
{
    if (!thread_)
        return;
    int state = 0;
    int errors = 0;
    thread_->pollBusState(&state, &errors);
    display_.updateBusLabel(state, errors, final);
}

// Mode events take the way through setPlayMode(), since they also change controls and timer. Other
// events only alter the display state, which is redrawn if handleEvent() returns true. The cast
// relies on kModeEventType being used for ModeEvent alone.
void RewyndMainWindow::customEvent(QEvent* event)
{
    const int type = static_cast<int>(event->type());
    if (type == kModeEventType) {
        setPlayMode(static_cast<const ModeEvent*>(event)->mode);
        return;
    }
    if (display_.handleEvent(event, thread_ ? thread_->repeatCount() : 0))
        showDisplay();
}

void RewyndMainWindow::timerEvent(QTimerEvent* event)
{
    // Foreign timers go to the base class. The test for 0 covers the time when no play timer
    // exists.
    if (event->timerId() != playTimerId_ || playTimerId_ == 0) {
        QMainWindow::timerEvent(event);
        return;
    }
    if (thread_)
        updateBusLabel(false);
    display_.blinkStep();
    showDisplay();
}
