// The window's actions: files, view settings, dialogs, printing, another
// instance, drops and closing.

#include <qwt_plot_renderer.h>

#include <QAction>
#include <QCheckBox>
#include <QScrollBar>
#include <QSlider>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <qwt_scale_widget.h>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "about/form_about.h"
#include "about/pdf_manual.h"
#include "dialogs/dialog_custom_axis.h"
#include "curves/curve_channel.h"
#include "files/log_import.h"
#include "window/log_import_job.h"
#include "files/project_file.h"
#include "placement/program_settings.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"
#include "plot/time_windows.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"
#include "win/messagebox.h"
#include "window/command_line.h"
#include "window/grafon_main_window.h"
#include "window/view_settings.h"

namespace {

const QString kProgram = QStringLiteral("Grafon");

// A file-dialog answer with the extension appended when it lacks it.
QString withExtension(const QString& answer, const char* extension)
{
    const QString suffix = QLatin1Char('.') + QLatin1String(extension);
    return answer.endsWith(suffix) ? answer : answer + suffix;
}

// Shortens a path for a label: baseName() stops at the first dot, and a base of 20 characters
// becomes "..." plus its last 15. The label setters put the full path in the tooltip.
QString shortName(const QString& path)
{
    const QString base = QFileInfo(path).baseName();
    return base.size() > 15 ? QStringLiteral("...") + base.right(15) : base;
}

}  // namespace

void GrafonMainWindow::connectActions()
{
    const auto on = [this](const char* name, auto slot) {
        connect(action(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    on("projectNewAction", [this] { newProject(); });
    on("projectOpenAction", [this] { openProject(); });
    on("projectSaveAction", [this] { saveProjectAs(nullptr); });
    on("projectSaveAsAction", [this] { saveProjectUnderNewName(nullptr); });
    on("projectPrintAction", [this] {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setCreator(kProgram);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintDialog dialog(&printer);
        if (dialog.exec() == QDialog::Accepted)
            printPlot(printer);
    });
    on("projectExitAction", [this] { close(); });
    on("helpContentsAction", [this] { openPdfManual(this, kProgram); });
    on("helpIndexAction", [this] { openPdfManual(this, kProgram); });
    on("helpAboutAction", [this] {
        MFormAbout about(this, grafonAboutTexts());
        about.exec();
    });
    on("dataSave_AsAction", [this] { saveSnapshotAs(); });
    on("dataSaveAction", [this] {
        if (!snapshotPath_.isEmpty())
            saveSnapshot(snapshotPath_);
    });
    on("dataLoadAction", [this] { openSnapshotFromDialog(); });
    on("dataImportAction", [this] {
        const QString answer = QFileDialog::getOpenFileName(this, tr("Import Lumora Log File"), QString(),
                                                            QStringLiteral("*.qrmlog *.txt"));
        if (!answer.isEmpty())
            importLogFile(answer);
    });
    on("projectDelete_CurveAction", [this] { deleteSelectedCurves(); });
    on("projectAdd_CurveAction", [this] { addCurve(); });
    // An existing dialog may still hold edits that were not applied, so its fields are reset from
    // view_ first; a new one is filled by optionsDialog() itself.
    on("projectOptionsAction", [this] {
        if (options_)
            slotFormConfigCancelClicked();
        optionsDialog()->exec();
    });
    on("projectCalculateAction", [this] { openCurveScaling(); });
    on("projectCustom_AxisAction", [this] { openCustomAxisDialog(0); });
    on("actionToolbar", [this] {
        toolBar_->setVisible(!toolBar_->isVisible());
        if (toolBar_->isVisible())
            expandCollapsedSplitterPane();
    });
    on("actionDockToolbarLeft", [this] {
        addToolBar(Qt::LeftToolBarArea, toolBar_);
        toolBar_->show();
    });
    on("actionDockToolbarTop", [this] {
        addToolBar(Qt::TopToolBarArea, toolBar_);
        toolBar_->show();
    });
    on("actionHideDecoration", [this] { setDecorationShown(false); });
    // Settings are written before the new process starts, so that it can read this window's
    // geometry and view options. startDetached() lets it outlive this one.
    on("actionStart_another_Grafon", [this] {
        saveWindowSettings(true);
        if (viewSettingsChanged_)
            saveViewSettings();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-launchfromother")});
    });
    // toggled also fires on setChecked() from code, which is why applyViewOptions() blocks the
    // signals of these three actions while it sets them.
    connect(action(QStringLiteral("actionLegend")), &QAction::toggled, this, [this](bool on) { setViewSwitch(0, on); });
    connect(action(QStringLiteral("actionAntiAliasing")), &QAction::toggled, this,
            [this](bool on) { setViewSwitch(1, on); });
    connect(action(QStringLiteral("actionContinuousScrolling")), &QAction::toggled, this,
            [this](bool on) { setViewSwitch(2, on); });
    on("actionResetViewSettings", [this] {
        if (win::MessageBox(this, tr("Reset View Settings?"), kProgram,
                            win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) != win::IDYES)
            return;
        optionsDialog()->setDefaultsAll();
        slotFormConfigApplyClicked();
        action(QStringLiteral("actionDockToolbarTop"))->trigger();
        expandCollapsedSplitterPane();
    });
}

void GrafonMainWindow::critical(const QString& text)
{
    win::MessageBox(this, text, tr("Critical Error"), win::MB_OK | win::MB_ICONERROR);
}

// An empty message means there is nothing to report, so callers can pass a result on without
// testing it.
void GrafonMainWindow::showFileMessage(const FileMessage& message)
{
    if (!message.isEmpty())
        win::MessageBox(this, message.text, message.title, win::MB_OK | win::MB_ICONERROR);
}

// ---- View settings ----

void GrafonMainWindow::applyViewOptions(const PlotViewOptions& o, bool write)
{
    // The comparisons must come before view_ is overwritten, as they need the old values.
    const bool lineWidthChanged = o.lineWidth != view_.lineWidth;
    const bool antialiasingChanged = o.antialiasing != view_.antialiasing;
    // Only a running plot with a new interval restarts the timer, since start() would also set a
    // stopped timer going.
    const bool refreshChanged = running_ && o.refreshTime != view_.refreshTime;
    const bool changed = o.background != view_.background || o.grid != view_.grid || o.marker1 != view_.marker1 ||
                         o.marker2 != view_.marker2 || lineWidthChanged || antialiasingChanged ||
                         o.continuous != view_.continuous || o.legend != view_.legend ||
                         o.bufferSize != view_.bufferSize || o.refreshTime != view_.refreshTime;
    view_ = o;
    plot_->setBackgroundColor(o.background);
    plot_->setGridPen(QPen(o.grid));
    plot_->setMarker1Color(o.marker1);
    plot_->setMarker2Color(o.marker2);
    plotCurves_->setLineWidth(o.lineWidth);
    // During a run that is not paused the curves keep their present antialiasing; the choice is
    // still kept in view_.
    if (!running_ || pushButtonPause_->isChecked())
        plotCurves_->setAntialiasing(o.antialiasing);
    plot_->setLegendVisible(o.legend);
    if (refreshChanged)
        refreshTimer_->start(o.refreshTime);
    // Brings the menu in line with the options. Without the blocker setChecked() would emit
    // toggled, and setViewSwitch() would call back into this method.
    for (auto [name, on] : {std::pair{"actionLegend", o.legend}, std::pair{"actionAntiAliasing", o.antialiasing},
                            std::pair{"actionContinuousScrolling", o.continuous}}) {
        const QSignalBlocker blocker(action(QLatin1String(name)));
        action(QLatin1String(name))->setChecked(on);
    }
    plot_->replot();
    if (write && changed)
        saveViewSettings();
}

// When there is no settings file yet, the current options are written and then read back through
// the normal path. If reading fails the user is told and view_ stays as it was.
void GrafonMainWindow::loadViewSettings()
{
    const QString path = viewSettingsPath(dataFolder_);
    if (!QFileInfo::exists(path)) {
        // mkdir() creates one level, so the parent of dataFolder_ must exist. With an empty
        // dataFolder_ the path is the bare file name and no folder is made.
        if (!dataFolder_.isEmpty() && !QDir(dataFolder_).exists() && !QDir().mkdir(dataFolder_)) {
            critical(tr("Cannot create directory %1").arg(dataFolder_));
            return;
        }
        saveViewSettings();
    }
    PlotViewOptions o = view_;
    switch (readViewSettings(path, o)) {
    case ViewSettingsRead::CannotRead:
        critical(tr("Cannot read file %1").arg(path));
        return;
    case ViewSettingsRead::CannotParse:
        critical(tr("Cannot parse xml-file %1").arg(path));
        return;
    case ViewSettingsRead::Read:
        break;
    }
    applyViewOptions(o, false);
    plot_->setPickerColor(o.grid);
}

// The flag is cleared only after a successful write, so after a failure closeEvent() still sees
// pending changes and tries again.
void GrafonMainWindow::saveViewSettings()
{
    const QString path = viewSettingsPath(dataFolder_);
    if (!writeViewSettings(path, view_)) {
        critical(tr("Cannot write file %1").arg(path));
        return;
    }
    viewSettingsChanged_ = false;
}

// Creates the dialog on first use and keeps it. options_ has to be set before
// slotFormConfigCancelClicked() is called, because that slot does nothing without a dialog; here
// it fills the fields from view_.
MFormConfig* GrafonMainWindow::optionsDialog()
{
    if (!options_) {
        options_ = new MFormConfig(this);
        options_->setRunning(refreshTimer_->isActive());
        options_->setWindowTitle(tr("Grafon Config"));
        slotFormConfigCancelClicked();
        connect(options_->form.buttonOk, &QPushButton::clicked, this, &GrafonMainWindow::slotFormConfigApplyClicked);
        connect(options_->form.buttonCancel, &QPushButton::clicked, this,
                &GrafonMainWindow::slotFormConfigCancelClicked);
        connect(options_->form.buttonApply, &QPushButton::clicked, this, &GrafonMainWindow::slotFormConfigApplyClicked);
    }
    return options_;
}

void GrafonMainWindow::slotFormConfigCancelClicked()
{
    if (options_)
        options_->setOptions(view_);
}

void GrafonMainWindow::slotFormConfigApplyClicked()
{
    if (options_)
        applyViewOptions(options_->options(), true);
}

// Switch 0 is the legend, 1 antialiasing, 2 continuous scrolling. With a dialog present the change
// goes through its check box, so dialog and view_ agree, and is saved at once. Without one it is
// applied directly and only marked for saving.
void GrafonMainWindow::setViewSwitch(int which, bool on)
{
    if (options_) {
        QCheckBox* boxes[] = {options_->form.checkBoxLegend, options_->form.checkBoxAntialiasing,
                              options_->form.checkBoxContinous};
        boxes[which]->setChecked(on);
        slotFormConfigApplyClicked();
        return;
    }
    PlotViewOptions o = view_;
    (which == 0 ? o.legend : which == 1 ? o.antialiasing : o.continuous) = on;
    applyViewOptions(o, false);
    // Created after view_ has the new value, so the dialog starts with it, and later switches take
    // the branch above.
    optionsDialog();
    viewSettingsChanged_ = true;
}

// ---- Project and snapshot files ----

void GrafonMainWindow::setProjectFileLabel(const QString& path)
{
    // projectPath_ is more than a label: when it is empty saveProjectAs() asks for a name, and
    // otherwise it is the file written. It must be set before updateWindowTitle() reads it.
    projectPath_ = path;
    textLabelProjectFile_->setText(shortName(path));
    textLabelProjectFile_->setToolTip(path);
    updateActions();
    updateWindowTitle();
}

void GrafonMainWindow::setDataFileLabel(const QString& path)
{
    snapshotPath_ = path;
    textLabelDataFile_->setText(shortName(path));
    textLabelDataFile_->setToolTip(path);
    updateActions();
    updateWindowTitle();
}

// Changes count only while changeTracking_ is above 0. The loaders lower it while they refill the
// tables, so that filling does not mark the project as changed.
void GrafonMainWindow::setModified()
{
    if (changeTracking_ <= 0)
        return;
    modified_ = true;
    updateActions();
    updateWindowTitle();
}

void GrafonMainWindow::clearModified()
{
    modified_ = false;
    updateActions();
    updateWindowTitle();
}

void GrafonMainWindow::updateWindowTitle()
{
    // A loaded snapshot gives the title instead of the project. With projectPath_ "motor.gfnprj"
    // and unsaved changes the title is "*motor - Grafon"; with no path the name is "New Project".
    const QString path = snapshotLoaded_ ? snapshotPath_ : projectPath_;
    const QString name = path.isEmpty() ? tr("New Project") : QFileInfo(path).baseName();
    setWindowTitle(
        QStringLiteral("%1%2 - Grafon%3")
            .arg(modified_ ? QStringLiteral("*") : QString(), name, snapshotLoaded_ ? tr(" - Snapshot") : QString()));
}

// The modified mark goes only after the file is written. While a snapshot is loaded, the saved
// project does not become the current project file, so projectPath_ and its label stay.
bool GrafonMainWindow::saveProject(const QString& path)
{
    QString error;
    if (!saveProjectFile(config_, path, &error)) {
        critical(error);
        return false;
    }
    if (!snapshotLoaded_)
        setProjectFileLabel(path);
    clearModified();
    return true;
}

// cancelled may be null. It is set to true before the dialog and to false once a name is chosen,
// so a caller can tell a cancelled dialog from a failed write, as both return false.
bool GrafonMainWindow::saveProjectUnderNewName(bool* cancelled)
{
    if (cancelled)
        *cancelled = true;
    const QString answer =
        QFileDialog::getSaveFileName(this, tr("Save Project as"), QString(), QStringLiteral("*.gfnprj"));
    if (answer.isEmpty())
        return false;
    if (cancelled)
        *cancelled = false;
    return saveProject(withExtension(answer, "gfnprj"));
}

bool GrafonMainWindow::saveProjectAs(bool* cancelled)
{
    if (projectPath_.isEmpty())
        return saveProjectUnderNewName(cancelled);
    if (cancelled)
        *cancelled = false;
    return saveProject(projectPath_);
}

// Returns true when the caller may replace the current data: nothing is changed, the table has no
// rows, the user said No, or the save succeeded. Cancel, a cancelled file dialog and a failed
// write return false.
bool GrafonMainWindow::maybeSaveProject()
{
    if (!modified_ || configTable_->rowCount() == 0)
        return true;
    const int answer =
        win::MessageBox(this, tr("Save changed project?"), kProgram, win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
    if (answer == win::IDCANCEL)
        return false;
    if (answer == win::IDNO)
        return true;
    // Nothing is discarded unless the changes were written.
    if (snapshotLoaded_)
        return saveSnapshot(snapshotPath_);
    return saveProjectAs(nullptr);
}

void GrafonMainWindow::newProject()
{
    if (!maybeSaveProject())
        return;
    snapshotLoaded_ = false;
    tabWidgetPlot_->setCurrentIndex(0);
    resetCurveData();
    configTable_->fillNetCombos();
    clearModified();
    expandCollapsedSplitterPane();
}

void GrafonMainWindow::openProject()
{
    if (!maybeSaveProject())
        return;
    const QString answer =
        QFileDialog::getOpenFileName(this, tr("Open Project"), QString(), QStringLiteral("*.gfnprj"));
    if (!answer.isEmpty())
        loadProject(withExtension(answer, "gfnprj"), false);
}

// Resets the curve data before the file is read, so a failed load does not bring it back, and asks
// nothing about unsaved changes itself. On failure it shows the error, leaves both paths alone and
// does not start a run.
bool GrafonMainWindow::loadProject(const QString& path, bool automaticStart)
{
    tabWidgetPlot_->setCurrentIndex(0);
    resetCurveData();
    snapshotLoaded_ = false;
    clearModified();
    // Suspends setModified() while the tables are refilled. A counter at 1 goes to 0 and back to
    // 1; one still at 0 goes straight to 1, so the first load switches change tracking on.
    if (changeTracking_ > 0)
        --changeTracking_;
    QString error;
    const bool ok = loadProjectFile(config_, path, nets_, &error);
    configTable_->reloadFromConfig();
    descriptionTable_->reloadFromConfig();
    for (int row = 0; row < config_.rowCount(); ++row)
        createCurve(row);
    configTable_->fillNetCombos();
    slotAxisSettingsUpdated();
    ++changeTracking_;
    if (!ok) {
        critical(error);
        updateActions();
        return false;
    }
    setProjectFileLabel(path);
    setDataFileLabel(QString());
    clearModified();
    expandCollapsedSplitterPane();
    // Deferred to the event loop, so the run starts after this method has returned. The button is
    // set first and the slot then called by hand, as closeEvent() does to stop.
    if (automaticStart)
        QTimer::singleShot(0, this, [this] {
            pushButtonStartStop_->setChecked(true);
            slotStartStop();
        });
    return true;
}

// The path becomes the current data file only while a loaded snapshot is shown; a snapshot saved
// from a project leaves the labels unchanged.
bool GrafonMainWindow::saveSnapshot(const QString& path)
{
    FileMessage message;
    const RunTimes times{runStartTime_, latestRunTime_};
    if (!saveSnapshotFile(config_, curves_, times, path, &message)) {
        showFileMessage(message);
        return false;
    }
    if (snapshotLoaded_)
        setDataFileLabel(path);
    clearModified();
    return true;
}

void GrafonMainWindow::saveSnapshotAs()
{
    const QString answer =
        QFileDialog::getSaveFileName(this, tr("Save Plot Snapshot As"), QString(), QStringLiteral("*.gfndat"));
    if (!answer.isEmpty())
        saveSnapshot(withExtension(answer, "gfndat"));
}

void GrafonMainWindow::openSnapshotFromDialog()
{
    if (!maybeSaveProject())
        return;
    const QString answer =
        QFileDialog::getOpenFileName(this, tr("Open Plot Snapshot"), QString(), QStringLiteral("*.gfndat"));
    if (!answer.isEmpty())
        loadSnapshot(withExtension(answer, "gfndat"));
}

// load.entered makes the window switch to the snapshot, and load.complete decides the result. A
// load can be entered but not complete: its curves are then inserted and the message shown, but
// the offline view and the locking of the columns are skipped and false is returned.
bool GrafonMainWindow::loadSnapshot(const QString& path)
{
    CurveConfig probe;
    if (changeTracking_ > 0)
        --changeTracking_;
    tabWidgetPlot_->setCurrentIndex(0);
    resetCurveData();
    SnapshotLoad load = loadSnapshotFile(config_, path);
    configTable_->reloadFromConfig();
    descriptionTable_->reloadFromConfig();
    if (load.entered) {
        snapshotLoaded_ = true;
        pushButtonStartStop_->hide();
        pushButtonPause_->hide();
        setRunMode(ModeOfflineData);
        setDataFileLabel(path);
        setProjectFileLabel(QString());
        runStartTime_ = load.times.runStart;
        latestRunTime_ = load.times.latestRunTime;
        curves_ = load.curves;
        // The curve list and the table may differ in length, so the loop stops at the shorter; a
        // row without a curve holds null and is skipped.
        for (int row = 0; row < int(curves_.size()) && row < config_.rowCount(); ++row) {
            if (!curves_[std::size_t(row)])
                continue;
            plotCurves_->insert(row, curves_[std::size_t(row)], config_);
            descriptionTable_->setCountText(row, QString::number(curves_[std::size_t(row)]->pointCount()));
        }
        slotAxisSettingsUpdated();
    }
    // Raised again before the early return, so tracking is not left off after an incomplete load.
    ++changeTracking_;
    showFileMessage(load.message);
    if (!load.complete)
        return false;
    showOfflineRun();
    for (int column = 0; column < kConfigColumnCount; ++column)
        configTable_->setColumnReadOnly(column, true);
    updateActions();
    clearModified();
    return true;
}

// The time window ends at the run's latest time, the scroll bar stands
// there, the markers are placed and the status bar shows the run's times.
void GrafonMainWindow::showOfflineRun()
{
    const double width = kTimeWindows[std::size_t(sliderTimeBase_->value())];
    plot_->setTimeWindow(latestRunTime_, width);
    plot_->replot();
    {
        // Signals are blocked so that placing the bar does not count as scrolling. The maximum
        // comes first because setValue() is limited to it.
        const QSignalBlocker blocker(scrollBarTime_);
        const int value = scrollMaximumFor(width);
        scrollBarTime_->setMaximum(value);
        scrollBarTime_->setValue(value);
    }
    placeMarkersQuietly();
    showStartTime(runStartTime_);
    showRunTime(latestRunTime_);
}

// One import at a time: a call while a job exists is ignored. The result is handed over to
// showImportedLog() through the finished signal.
void GrafonMainWindow::importLogFile(const QString& path, LogImportJob::Importer importer)
{
    if (importJob_)
        return;
    importJob_ = std::make_unique<LogImportJob>(config_, path, this, std::move(importer));
    connect(importJob_.get(), &LogImportJob::finished, this, &GrafonMainWindow::showImportedLog);
}

void GrafonMainWindow::showImportedLog()
{
    // Result and path are taken before the job is given up. release() empties importJob_, which
    // lets importLogFile() accept the next file, and deleteLater() frees the job from the event
    // loop.
    const LogImport result = importJob_->takeResult();
    const QString path = importJob_->path();
    // It may be inside its own progress dialog's call right now.
    importJob_.release()->deleteLater();
    for (const FileMessage& m : result.messages)
        showFileMessage(m);
    // The worker read into a copy, so an aborted import leaves the curves,
    // the mode and the data shown as they were.
    if (result.outcome != LogImport::Outcome::Imported)
        return;
    curves_ = result.curves;
    // One entry per table row, so the indexing below stays in range; added entries are null and
    // are skipped.
    curves_.resize(std::size_t(config_.rowCount()));
    plotCurves_->clear();
    for (int row = 0; row < config_.rowCount(); ++row) {
        if (!curves_[std::size_t(row)])
            continue;
        plotCurves_->insert(row, curves_[std::size_t(row)], config_);
        descriptionTable_->setCountText(row, QString::number(curves_[std::size_t(row)]->pointCount()));
    }
    runStartTime_ = result.times.runStart;
    latestRunTime_ = result.times.latestRunTime;
    showOfflineRun();
    setDataFileLabel(path);
    setRunMode(ModeOfflineImport);
}

// ---- Window ----

void GrafonMainWindow::printPlot(QPrinter& printer)
{
    QwtPlotRenderer renderer;
    // A grey printout leaves out the canvas background, so a dark screen colour does not fill the
    // page.
    if (printer.colorMode() == QPrinter::GrayScale) {
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasBackground);
        renderer.setLayoutFlag(QwtPlotRenderer::FrameWithScales);
    }
    renderer.renderTo(plot_, printer);
}

void GrafonMainWindow::restoreWindowSettings(bool launchedFromOther)
{
    restoreGeometry(readProgramSetting(kProgram, QStringLiteral("geometry")));
    restoreState(readProgramSetting(kProgram, QStringLiteral("windowState")), 0);
    QList<int> sizes = splitter_->sizes();
    // Default split for when no splitter state can be restored: sizes of 800 and 0 become 629 and
    // 171. A stored state then replaces it.
    if (sizes.size() == 2) {
        sizes[0] -= 171;
        sizes[1] += 171;
        splitter_->setSizes(sizes);
    }
    splitter_->restoreState(readProgramSetting(kProgram, QStringLiteral("splitter")));
    // Offset from the restored position so the new window does not lie exactly over the other.
    if (launchedFromOther)
        move(pos() + QPoint(20, 20));
}

void GrafonMainWindow::saveWindowSettings(bool geometryOnly)
{
    writeProgramSetting(kProgram, QStringLiteral("geometry"), saveGeometry());
    if (geometryOnly)
        return;
    writeProgramSetting(kProgram, QStringLiteral("windowState"), saveState(0));
    writeProgramSetting(kProgram, QStringLiteral("splitter"), splitter_->saveState());
}

// Gives the second pane 171 pixels when it is collapsed; a pane that already has a size is left
// alone. QSplitter fits the sizes to the space it has, so the first pane gives way.
void GrafonMainWindow::expandCollapsedSplitterPane()
{
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2 && sizes[1] == 0) {
        sizes[1] = 171;
        splitter_->setSizes(sizes);
    }
}

// Returns 0 for a drop that cannot be taken: not exactly one URL, a run in progress, or the
// matching menu action disabled. Kind 1 opens a project, 2 a snapshot, 3 and 4 import a log. path
// may be null and is written only for a kind other than 0.
int GrafonMainWindow::dropFileKind(const QMimeData* data, QString* path) const
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || running_)
        return 0;
    const QString local = data->urls().first().toLocalFile();
    int kind = fileKindOfPath(local);
    if ((kind == 1 && !action(QStringLiteral("projectOpenAction"))->isEnabled()) ||
        (kind == 2 && !action(QStringLiteral("dataLoadAction"))->isEnabled()) ||
        ((kind == 3 || kind == 4) && !action(QStringLiteral("dataImportAction"))->isEnabled()))
        kind = 0;
    if (kind && path)
        *path = local;
    return kind;
}

void GrafonMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropFileKind(event->mimeData()))
        event->acceptProposedAction();
}

void GrafonMainWindow::dropEvent(QDropEvent* event)
{
    QString path;
    const int kind = dropFileKind(event->mimeData(), &path);
    if (kind == 0)
        return;
    event->acceptProposedAction();
    // Kinds 1 and 2 ask about unsaved changes first. If the user cancels there, the remaining
    // branches do not match either and nothing is loaded.
    if (kind == 1 && maybeSaveProject())
        loadProject(path, false);
    else if (kind == 2 && maybeSaveProject())
        loadSnapshot(path);
    else if (kind == 3 || kind == 4)
        importLogFile(path);
}

// Asks about a running plot first, then about unsaved changes; ignore() keeps the window open at
// either point. If the second question is cancelled, the run has already been stopped. Settings
// are written only once closing is certain.
void GrafonMainWindow::closeEvent(QCloseEvent* event)
{
    if (running_) {
        if (win::MessageBox(this, tr("Grafon is running!\nDo you really want to close the program?"), tr("Warning!"),
                            win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES) {
            event->ignore();
            return;
        }
        pushButtonStartStop_->setChecked(false);
        slotStartStop();
    }
    if (modified_ && configTable_->rowCount() > 0) {
        const int answer = win::MessageBox(this, tr("Project was changed!\nSave before closing?"), kProgram,
                                           win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
        if (answer == win::IDCANCEL) {
            event->ignore();
            return;
        }
        // A save that fails or is cancelled keeps the window and the changes.
        if (answer == win::IDYES && !(snapshotLoaded_ ? saveSnapshot(snapshotPath_) : saveProjectAs(nullptr))) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // With the decoration hidden only the geometry is stored, so the window state and splitter
    // saved earlier are kept for the next start.
    saveWindowSettings(!decorationShown_);
    if (viewSettingsChanged_)
        saveViewSettings();
    QMainWindow::closeEvent(event);
}
