// Run control, the display refresh, the time base and the markers.

#include <qwt_scale_widget.h>

#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "acquisition/curve_registry.h"
#include "acquisition/run_clock.h"
#include "curves/curve_channel.h"
#include "dialogs/form_config.h"
#include "files/row_curve.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"
#include "plot/time_windows.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"
#include "win/messagebox.h"
#include "window/grafon_main_window.h"
#include "window/start_checks.h"

namespace {

double windowWidth(int index)
{
    // The clamp turns an index outside the table into the nearest end, so -1 gives the first
    // width. Widths are in seconds.
    return kTimeWindows[std::size_t(std::clamp(index, 0, int(kTimeWindows.size()) - 1))];
}

// Milliseconds of a time for the scroll bar, clamped to what it can hold.
int toScrollValue(double seconds)
{
    const double ms = std::trunc(seconds * 1000.0);
    // The negated test also catches NaN, which would slip past ms <= 0 and reach an undefined
    // conversion to int.
    if (!(ms > 0))
        return 0;
    // Times beyond about 24.8 days (2147483647 ms) stay at the int maximum instead of overflowing.
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

}  // namespace

void GrafonMainWindow::restartRunClock()
{
    ::restartRunClock();
    // Taken after the restart, because currentRunTime() subtracts this offset to count the run
    // from zero.
    runStartTime_ = elapsedRunSeconds();
}

double GrafonMainWindow::currentRunTime() const
{
    // The hardware time of the first curve's net has priority. A hardware time of 0.0 counts as
    // none, and the elapsed clock takes over.
    if (!curves_.empty() && curves_.front()) {
        const double hardware = netHardwareTimeNow(curveRegistry(), curves_.front()->net());
        if (hardware != 0.0)
            return hardware;
    }
    return elapsedRunSeconds() - runStartTime_;
}

// Drops whole days and shows the rest as a time of day: 90061.5 s is one day plus r = 3661.5,
// which reads 01:01:01.500. The day count is unsigned, so t must not be negative.
void GrafonMainWindow::showStartTime(double t)
{
    const auto s = std::uint32_t(std::int64_t(t));
    const auto d = s / 86400;
    const double r = t - double(d) * 86400;
    const int whole = int(r);
    const int h = whole / 3600;
    const int m = whole % 3600 / 60;
    const int sec = whole % 60;
    const int ms = int(r * 1000) - (h * 3600 + m * 60 + sec) * 1000;
    textLabelStartTime_->setText(QString::asprintf(" Start: %02d:%02d:%02d.%03d", h, m, sec, ms));
}

void GrafonMainWindow::showRunTime(double t)
{
    textLabelRunTime_->setText(QString::asprintf(" Run: %0.3f s", t));
}

void GrafonMainWindow::resetMarkerButtonTexts()
{
    pushButtonMarker1_->setText(QStringLiteral("M1"));
    pushButtonMarker2_->setText(QStringLiteral("M2"));
    pushButtonDMarker_->setText(QStringLiteral("dM"));
}

// With markerReadoutOn_ off, updateMarkerReadout() leaves the button texts alone but still fills
// the marker columns of the description table. The buttons therefore show plain M1, M2 and dM
// until a marker moves later. Setting markersPlaced_ keeps the next pause or stop in the same run
// from moving the markers again.
void GrafonMainWindow::placeMarkersQuietly()
{
    markerReadoutOn_ = false;
    plot_->placeMarker2();
    plot_->placeMarker1();
    markerReadoutOn_ = true;
    resetMarkerButtonTexts();
    markersPlaced_ = true;
}

int GrafonMainWindow::scrollMaximumFor(double width) const
{
    // A run that still fits the window gets 0, which leaves nothing to scroll. With 12.5 s of data
    // and a 10 s width the maximum is 12500.
    return latestRunTime_ > width ? toScrollValue(latestRunTime_) : 0;
}

void GrafonMainWindow::setRunMode(int mode)
{
    // Set before updateActions() runs at the end, because updateCurveActions() reads runMode_ to
    // recognize offline data.
    runMode_ = mode;
    static const char* const sheets[] = {
        "background-color:green;margin:2px;margin-left:1px", "background-color:blue;margin:2px;margin-left:1px",
        "background-color:yellow;margin:2px;margin-left:1px", "background-color:orange;margin:2px;margin-left:1px"};
    // Buttons and dragging switch together: off for a run, on for stopped and pause. The other
    // modes leave them as they were.
    const auto markerButtons = [&](bool on) {
        for (QPushButton* b : {pushButtonMarker1_, pushButtonMarker2_, pushButtonDMarker_})
            b->setEnabled(on);
        plot_->setMarkerDraggingEnabled(on);
    };
    switch (mode) {
    case ModeIdle:
        textLabelMode_->setText(QString());
        textLabelModePicture_->setStyleSheet(QString());
        // createCurve() enables the button again when a row is added.
        pushButtonStartStop_->setEnabled(false);
        pushButtonPause_->setEnabled(false);
        break;
    case ModeOnlineRun:
        textLabelMode_->setText(tr(" ONLINE - RUN"));
        textLabelModePicture_->setStyleSheet(QLatin1String(sheets[0]));
        pushButtonStartStop_->setEnabled(true);
        pushButtonPause_->setText(tr("Pause"));
        pushButtonPause_->setIcon(pauseIcon_);
        pushButtonPause_->setEnabled(true);
        markerButtons(false);
        resetMarkerButtonTexts();
        break;
    case ModeOnlineStopped:
        textLabelMode_->setText(tr(" ONLINE - STOPPED"));
        textLabelModePicture_->setStyleSheet(QLatin1String(sheets[1]));
        pushButtonStartStop_->setEnabled(true);
        pushButtonPause_->setText(tr("Pause"));
        pushButtonPause_->setIcon(pauseIcon_);
        pushButtonPause_->setEnabled(false);
        markerButtons(true);
        break;
    case ModeOnlinePause:
        // The mode picture isn't touched here, so a pause entered from a run keeps the green of
        // the run.
        textLabelMode_->setText(tr(" ONLINE - PAUSE"));
        markerButtons(true);
        pushButtonPause_->setText(tr("Resume"));
        pushButtonPause_->setIcon(startIcon_);
        break;
    case ModeOfflineImport:
        textLabelMode_->setText(tr(" OFFLINE - IMPORT"));
        textLabelModePicture_->setStyleSheet(QLatin1String(sheets[2]));
        break;
    case ModeOfflineData:
        textLabelMode_->setText(tr(" OFFLINE - DATA"));
        textLabelModePicture_->setStyleSheet(QLatin1String(sheets[3]));
        break;
    default:
        textLabelMode_->setText(QStringLiteral(" ????????"));
        break;
    }
    updateActions();
}

void GrafonMainWindow::updateActions()
{
    // Idle is judged by the refresh timer, not by running_. startRun() sets the mode before it
    // starts the timer, so it has to call updateActions() once more to lock the menus. A paused
    // run keeps the timer active and thus isn't idle.
    const bool idle = !refreshTimer_ || !refreshTimer_->isActive();
    const bool rows = configTable_->rowCount() > 0;
    action(QStringLiteral("projectNewAction"))->setEnabled(idle);
    action(QStringLiteral("projectOpenAction"))->setEnabled(idle);
    if (options_)
        options_->setRunning(!idle);
    // Project saving requires that no snapshot is loaded and data saving further down requires
    // one, so the two are not enabled together.
    action(QStringLiteral("projectSaveAction"))->setEnabled(rows && !snapshotLoaded_ && modified_);
    action(QStringLiteral("projectSaveAsAction"))->setEnabled(rows);
    action(QStringLiteral("dataSave_AsAction"))->setEnabled(rows);
    updateCurveActions();
    action(QStringLiteral("dataSaveAction"))
        ->setEnabled(idle && !snapshotPath_.isEmpty() && snapshotLoaded_ && modified_);
    action(QStringLiteral("dataLoadAction"))->setEnabled(idle);
    action(QStringLiteral("dataImportAction"))->setEnabled(idle && rows && !snapshotLoaded_);
    configTable_->verticalHeader()->setSectionsMovable(idle);
    descriptionTable_->verticalHeader()->setSectionsMovable(idle);
}

void GrafonMainWindow::createCurve(int row)
{
    auto channel = createRowCurve(config_, row, view_.bufferSize, true);
    // curves_ and plotCurves_ are both indexed by table row, so the channel goes into both at the
    // same place. The clamp keeps the insert position inside the vector.
    curves_.insert(curves_.begin() + std::clamp(row, 0, int(curves_.size())), channel);
    plotCurves_->insert(row, channel, config_);
    pushButtonStartStop_->setEnabled(true);
    updateActions();
}

void GrafonMainWindow::removeCurve(int row)
{
    if (row < 0 || row >= int(curves_.size()))
        return;
    curves_.erase(curves_.begin() + row);
    plotCurves_->remove(row);
    // Callers must remove the table row before calling this, otherwise the count is not yet zero
    // when the last curve goes and Start stays enabled.
    if (configTable_->rowCount() == 0)
        pushButtonStartStop_->setEnabled(false);
    updateActions();
}

void GrafonMainWindow::resetCurveData()
{
    configTable_->clearTable();
    descriptionTable_->clearTableRows();
    plotCurves_->clear();
    curves_.clear();
    restartRunClock();
    {
        // The slot is called directly below instead of through the slider's signal. That way it
        // runs once, after latestRunTime_ is zero, and also when the slider already stood at 9 and
        // would emit nothing.
        const QSignalBlocker blocker(sliderTimeBase_);
        sliderTimeBase_->setValue(9);
    }
    latestRunTime_ = 0.0;
    slotTimeBaseChanged(9);
    plot_->setTimeWindow(0.0, windowWidth(9));
    plot_->replot();
    placeMarkersQuietly();
    config_.customAxes()[0] = CustomAxisSetting{-100, 100, 10, true, true};
    config_.customAxes()[1] = CustomAxisSetting{0, 100, 10, false, false};
    slotAxisSettingsUpdated();
    showStartTime(runStartTime_);
    showRunTime(latestRunTime_);
    setProjectFileLabel(QString());
    setDataFileLabel(QString());
    pushButtonStartStop_->show();
    pushButtonPause_->show();
    for (int column = 0; column < kConfigColumnCount; ++column)
        configTable_->setColumnReadOnly(column, false);
    // Comes last because it also refreshes the actions, which depend on the tables being empty by
    // now.
    setRunMode(ModeIdle);
}

void GrafonMainWindow::slotStartStop()
{
    if (!pushButtonStartStop_->isEnabled())
        return;
    // running_ decides here, since the checked state of the button may already have flipped when
    // this slot runs.
    if (running_)
        stopRun();
    else
        startRun();
}

// Checks the configuration, resets the view, rebuilds one curve per config row, registers the
// curves and starts acquisition. A refusal returns before anything but the button has changed. A
// failed acquisition start is undone through stopRun(), so that locks and buttons go back the same
// way as after a normal run.
void GrafonMainWindow::startRun()
{
    const StartRefusal refusal = checkStart(config_, nets_);
    if (!refusal.isEmpty()) {
        win::MessageBox(this, refusal.text, refusal.title,
                        win::MB_OK | (refusal.title == tr("Error") ? win::MB_ICONWARNING : win::MB_ICONERROR));
        pushButtonStartStop_->setChecked(false);
        return;
    }
    const double width = windowWidth(sliderTimeBase_->value());
    if (view_.continuous) {
        plot_->setTimeWindow(0, width);
    } else {
        // In page mode the window starts half a width ahead: with a 10 s width it ends at 5 s, and
        // slotTimeout() turns the page when the time passes that.
        pageEnd_ = width * 0.5;
        plot_->setTimeWindow(pageEnd_, width);
    }
    plot_->replot();
    {
        // Blocked so that resetting the bar can't set off slotScrollTimeChanged() and move the
        // window just placed.
        const QSignalBlocker blocker(scrollBarTime_);
        scrollBarTime_->setRange(0, 0);
        scrollBarTime_->setValue(0);
    }
    restartRunClock();
    showStartTime(runStartTime_);
    setDataFileLabel(QString());
    pushButtonStartStop_->setText(tr("Stop"));
    pushButtonStartStop_->setIcon(stopIcon_);
    pushButtonPause_->setChecked(false);
    pushButtonPause_->setEnabled(true);
    scrollBarTime_->setEnabled(false);
    plotCurves_->clear();
    curves_.clear();
    for (int row = 0; row < descriptionTable_->rowCount(); ++row) {
        descriptionTable_->setCurrentValueOutOfRange(row, false);
        descriptionTable_->setMarker1Text(row, QString());
        descriptionTable_->setMarker2Text(row, QString());
    }
    // While changeTracking_ is zero, slotValueChangedTablePlotConfig() doesn't copy bit rates
    // between rows of a net, so the rebuild below can't trigger that.
    if (changeTracking_ > 0)
        --changeTracking_;
    for (int column = 0; column < kConfigColumnCount; ++column)
        if (column != ColId29)
            configTable_->setColumnReadOnly(column, true);
    configTable_->setColumnReadOnly(ColId29, true);
    // Rows are built in ascending order into the emptied list, so curves_[row] is the channel
    // createCurve() has just added.
    for (int row = 0; row < config_.rowCount(); ++row) {
        createCurve(row);
        setCurveMuxFilter(*curves_[std::size_t(row)], config_.unitText(row));
    }
    // The second restart keeps the time spent building the curves out of the run. This
    // runStartTime_ is the one handed to acquisition.
    restartRunClock();
    showStartTime(runStartTime_);
    ++changeTracking_;
    // Has to precede startAllAcquisition(), which receives the curves only through the registry.
    for (const auto& channel : curves_)
        registerCurve(curveRegistry(), channel);
    QString message;
    const bool ok = startAllAcquisition(curveRegistry(), runStartTime_, message);
    if (ok) {
        setRunMode(ModeOnlineRun);
        refreshTimer_->start(view_.refreshTime);
    }
    // Set even if the start failed, because the slotTimeout() call inside stopRun() returns at
    // once without it.
    running_ = true;
    markersPlaced_ = false;
    plot_->hideMarkers();
    if (!ok) {
        pushButtonStartStop_->setChecked(false);
        stopRun();
        win::MessageBox(this, message, tr("Grafon error"), win::MB_OK | win::MB_ICONERROR);
        updateActions();
        return;
    }
    updateActions();
    // A message that comes with a successful start is only a warning, and the run goes on.
    if (!message.isEmpty())
        win::MessageBox(this, message, tr("Grafon warning"), win::MB_OK | win::MB_ICONWARNING);
}

void GrafonMainWindow::stopRun()
{
    refreshTimer_->stop();
    // Takes a last refresh so that latestRunTime_ and the tables reach up to the stop. It needs
    // running_ to be true still, which is why that flag is cleared only at the end. In a pause it
    // updates just the run time label.
    slotTimeout();
    if (changeTracking_ > 0)
        --changeTracking_;
    setRunMode(ModeOnlineStopped);
    stopAllAcquisition(curveRegistry());
    plotCurves_->setAntialiasing(view_.antialiasing);
    // ColScale and ColOffset keep the lock set by startRun(); resetCurveData() releases every
    // column.
    for (int column = 0; column < kConfigColumnCount; ++column)
        if (column != ColScale && column != ColOffset)
            configTable_->setColumnReadOnly(column, false);
    // Must be read before the button is unchecked below. A stop out of a pause leaves the scroll
    // bar where the user put it, otherwise the bar goes to the end of the run.
    const bool paused = pushButtonPause_->isChecked();
    pushButtonStartStop_->setText(tr("Start"));
    pushButtonStartStop_->setIcon(startIcon_);
    pushButtonStartStop_->setChecked(false);
    pushButtonPause_->setChecked(false);
    pushButtonPause_->setEnabled(false);
    scrollBarTime_->setEnabled(true);
    if (!paused) {
        const QSignalBlocker blocker(scrollBarTime_);
        const int value = scrollMaximumFor(windowWidth(sliderTimeBase_->value()));
        scrollBarTime_->setMaximum(value);
        scrollBarTime_->setValue(value);
    }
    if (!markersPlaced_)
        placeMarkersQuietly();
    ++changeTracking_;
    running_ = false;
    updateActions();
}

void GrafonMainWindow::slotPause()
{
    // The button has already toggled when this slot runs, so unchecked means resume.
    if (!pushButtonPause_->isChecked()) {
        plotCurves_->setAntialiasing(false);
        {
            const QSignalBlocker blocker(scrollBarTime_);
            scrollBarTime_->setRange(0, 0);
            scrollBarTime_->setValue(0);
        }
        // With the page end at zero, the next slotTimeout() finds the time past it and moves the
        // page to the present at once.
        pageEnd_ = 0.0;
        scrollBarTime_->setEnabled(false);
        setRunMode(ModeOnlineRun);
        return;
    }
    scrollBarTime_->setEnabled(true);
    setRunMode(ModeOnlinePause);
    // Smoothing is applied to the still picture of a pause or stop and switched off again on
    // resuming, when the plot is redrawn with each refresh.
    plotCurves_->setAntialiasing(view_.antialiasing);
    plot_->replot();
    {
        const QSignalBlocker blocker(scrollBarTime_);
        const int value = scrollMaximumFor(windowWidth(sliderTimeBase_->value()));
        // The maximum goes first because the bar limits its value to the current range.
        scrollBarTime_->setMaximum(value);
        scrollBarTime_->setValue(value);
    }
    if (!markersPlaced_)
        placeMarkersQuietly();
}

void GrafonMainWindow::slotTimeout()
{
    if (!running_)
        return;
    // A pause freezes the display, not the acquisition. Channels aren't refreshed and
    // latestRunTime_ keeps the moment of the pause, which the scroll range is built on, while the
    // run time label goes on counting.
    if (pushButtonPause_->isChecked()) {
        showRunTime(currentRunTime());
        return;
    }
    const double now = currentRunTime();
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        CurveChannel& channel = *curves_[i];
        const ChannelRefresh r = channel.refresh(now);
        const int row = int(i);
        descriptionTable_->setRawValueText(row, QString::asprintf("%0.3f", r.raw));
        descriptionTable_->setCurrentValueText(row, QString::asprintf("%0.3f", channel.values()[0]));
        descriptionTable_->setTimeText(row, QString::asprintf("%0.3f", r.count > 0 ? channel.times()[1] : 0.0));
        descriptionTable_->setCountText(row, QString::asprintf("%d", r.count));
        // An axis index other than 1 is judged by the limits of the left axis.
        const CustomAxisSetting& axis = config_.customAxes()[config_.axisIndex(row) == 1 ? 1 : 0];
        // Judged by the min and max from refresh() and not by the value shown. With limits of -100
        // and 100, a min of -120 flags the row even if the current value reads 5.
        descriptionTable_->setCurrentValueOutOfRange(row, r.count > 0 && (r.min < axis.min || r.max > axis.max));
    }
    plotCurves_->takeAll();
    latestRunTime_ = now;
    const double width = windowWidth(sliderTimeBase_->value());
    // Paging needs a window longer than two refresh intervals. At 200 ms and a 0.2 s width, 0.4 >=
    // 0.2 holds, so the window follows each refresh as in continuous mode.
    if (view_.continuous || 2.0 * view_.refreshTime / 1000.0 >= width) {
        plot_->setTimeWindow(now, width);
    } else if (now > pageEnd_) {
        // The new page ends half a width after now. With a 10 s width, passing 5 s moves the end
        // to about 10 s, so the newest data sits mid-window and has 5 s to run before the next
        // turn.
        pageEnd_ = now + width * 0.5;
        plot_->setTimeWindow(pageEnd_, width);
    }
    plot_->replot();
    showRunTime(now);
}

void GrafonMainWindow::slotTimeBaseChanged(int index)
{
    restartFoldInTimer();
    if (index > sliderTimeBase_->maximum())
        return;
    // Makes a live run in page mode start a new page at its next refresh, since the old page end
    // belongs to the old width.
    pageEnd_ = 0.0;
    const double width = windowWidth(index);
    // Read before setTimeWindow() replaces the scale. If the run is longer than the new width, the
    // right edge stays where it is: with 60 s of data and an edge at 42 s, a 10 s width still ends
    // at 42 s and the bar stands at 42000 of 60000. A run that fits ends at its latest time.
    const double upper = plot_->axisScaleDiv(QwtPlot::xBottom).upperBound();
    double end = latestRunTime_;
    int scrollMaximum = 0;
    int scrollValue = 0;
    if (latestRunTime_ > width) {
        end = upper;
        scrollMaximum = toScrollValue(latestRunTime_);
        scrollValue = toScrollValue(upper);
    }
    textLabelTimeBase_->setText(width >= 1.0 ? QStringLiteral("%1 s").arg(unsigned(width))
                                             : QStringLiteral("%1 ms").arg(unsigned(width * 1000)));
    plot_->setTimeWindow(end, width);
    plot_->replot();
    // A live run keeps the bar disabled at zero, so only a stopped or paused display gets a range.
    if (!running_ || pushButtonPause_->isChecked()) {
        scrollBarTime_->setMaximum(scrollMaximum);
        scrollBarTime_->setValue(scrollValue);
    }
}

void GrafonMainWindow::slotScrollTimeChanged(int value)
{
    restartFoldInTimer();
    const double width = windowWidth(sliderTimeBase_->value());
    // The bar holds the right edge of the window in milliseconds, so 42000 means 42 s. While the
    // run fits the window, the bar's value is ignored.
    const double end = latestRunTime_ > width ? value / 1000.0 : latestRunTime_;
    plot_->setTimeWindow(end, width);
    plot_->replot();
}

void GrafonMainWindow::revealLatestData()
{
    if (running_ || curves_.empty())
        return;  // without curves the latest time stays as it is
    // This start value survives only if no curve has a valid rectangle, and then nothing is
    // changed.
    double latest = -DBL_MAX;
    for (int row = 0; row < plotCurves_->size(); ++row)
        if (const auto rect = plotCurves_->boundingRect(row); rect.isValid())
            latest = std::max(latest, rect.right());
    if (latest == -DBL_MAX)
        return;
    latestRunTime_ = latest;
    const int value = scrollMaximumFor(windowWidth(sliderTimeBase_->value()));
    scrollBarTime_->setMaximum(value);
    // The signal isn't blocked here, unlike in stopRun() and slotPause(), because this method
    // doesn't redraw the plot itself and relies on the bar to set off slotScrollTimeChanged().
    scrollBarTime_->setValue(value);
}

void GrafonMainWindow::slotUpdateShowMarker1Pos(double x)
{
    updateMarkerReadout(x, true);
}

void GrafonMainWindow::slotUpdateShowMarker2Pos(double x)
{
    updateMarkerReadout(x, false);
}

void GrafonMainWindow::updateMarkerReadout(double x, bool first)
{
    if (markerReadoutOn_) {
        if (first) {
            pushButtonMarker1_->setText(QString::asprintf("M1: %0.3f s", x));
            // Both branches compute marker 2 minus marker 1, taking the moved one from x and the
            // other from the plot. With M1 at 2.000 and M2 at 5.500 it shows 3.500; the result is
            // negative when M1 lies to the right.
            pushButtonDMarker_->setText(QString::asprintf("dM: %0.3f s", plot_->marker2Position() - x));
        } else {
            pushButtonMarker2_->setText(QString::asprintf("M2: %0.3f s", x));
            pushButtonDMarker_->setText(QString::asprintf("dM: %0.3f s", x - plot_->marker1Position()));
        }
    }
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        const CurveChannel* channel = curves_[i].get();
        if (!channel || channel->size() == 0)
            continue;
        const int count = std::min(channel->pointCount(), channel->size());
        for (int j = 0; j < count; ++j) {
            // Relies on times() running from newest to oldest, so the first entry before x is the
            // last sample ahead of the marker. For times 3.0, 2.0, 1.0 and x = 2.5 that is 2.0. A
            // sample exactly at x is passed over, and a row without an earlier sample keeps its
            // old text.
            if (!(channel->times()[j] < x))
                continue;
            const double value = channel->values()[j];
            const double scale = channel->decoder().scale();
            // Undoes the scaling: value 25 with offset 5 and scale 2 gives raw 10. A zero scale
            // shows 0 instead of dividing by it.
            const double raw = scale != 0.0 ? (value - channel->decoder().offset()) / scale : 0.0;
            const QString text = QString::asprintf("%0.3f/%0.3f   [%0.3f s]", value, raw, channel->times()[j]);
            if (first)
                descriptionTable_->setMarker1Text(int(i), text);
            else
                descriptionTable_->setMarker2Text(int(i), text);
            break;
        }
    }
}

bool GrafonMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pushButtonRestoreDecoration_)
        return filterRestoreButton(event) || QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::Resize && watched == plot_->canvas())
        keepRestoreButtonOnCanvas();
    if (watched == textLabelTimeBase_ && event->type() == QEvent::MouseButtonDblClick && !running_) {
        revealLatestData();
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == plot_->axisWidget(QwtPlot::xBottom)) {
            if (!decorationShown_)
                setTimeControlsShown(!timeControlsShown_);
        } else if (watched == plot_->axisWidget(QwtPlot::yLeft))
            openCustomAxisDialog(0);
        else if (watched == plot_->axisWidget(QwtPlot::yRight))
            openCustomAxisDialog(1);
    }
    // Clicks handled above are only observed. They still go to the base class, so the axis and
    // label widgets aren't deprived of them.
    return QMainWindow::eventFilter(watched, event);
}
