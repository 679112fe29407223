// The window's project commands: loading a log, opening and saving a
// project, the questions before data is replaced or the program ends.
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include "replay/play_events.h"
#include "rewynd_main_window.h"
#include "table_can_data.h"
#include "win/messagebox.h"

using namespace replay;

namespace {
// Expands to "Project Files (*.wydprj)" and serves both the open and the save dialog.
const QString kProjectFilter = QStringLiteral("Project Files (*.%1)").arg(QStringLiteral("wydprj"));
}  // namespace

void RewyndMainWindow::projectLoadLog()
{
    if (askSaveProject(false)) {
        const QString path = dialogs_.openFileName(
            this, QStringLiteral("Load Log File"), recentFolder(),
            QStringLiteral("Log Files (*.%1; *.%2)").arg(QStringLiteral("qrmlog"), QStringLiteral("txt")));
        if (!path.isEmpty()) {
            // The dialog's filter alone does not rule out other names, since a user can type one.
            if (!path.endsWith(QLatin1String(".qrmlog")) && !path.endsWith(QLatin1String(".txt"))) {
                message({ImportMessage::Kind::Critical, QStringLiteral("Critical Error"),
                         QStringLiteral("Unknown file type %1").arg(path)});
            } else {
                loading_ = true;
                saveRecentFolder(path);
                loadLogFile(path);
                updateTitle();
            }
        }
    }
    form.pushButtonStartStop->setFocus();
    loading_ = false;
    setModified(false);
}

// The thread goes first because it was prepared from the log, the ID table and the play list,
// which are emptied after it.
void RewyndMainWindow::discardLog()
{
    thread_.reset();
    playList_.clear();
    log_.clear();
    idTable_.clear();
}

// Replaces the current data with the log at path. The settings come from the log's header and, if
// project is not null, are then adjusted by the project's values. Callers ask about unsaved work
// beforehand, as the old log is dropped at once.
void RewyndMainWindow::loadLogFile(const QString& path, const ProjectValues* project)
{
    discardLog();
    setDataFile(path);
    // Marks the data as having no project file yet; loadProjectFile() sets the real path once the
    // load is through.
    setProjectFile(QStringLiteral("Log file"), false);

    std::unique_ptr<QProgressDialog> progress;
    ImportCallbacks callbacks;
    // The dialog is created at the first report, so an import without reports shows none. The
    // return value is false once the user has pressed Abort.
    callbacks.progress = [this, &progress](int value, int maximum) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Read file ..."), QStringLiteral("Abort!"), 0,
                                                         maximum, this);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
        progress->setValue(value);
        // The import keeps the GUI thread busy, so without this the dialog would not repaint and a
        // click on Abort would not arrive.
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    callbacks.warning = [this](const ImportMessage& m) { message(m); };
    ImportResult imported = importLog(path, callbacks);
    // Closes the dialog before any of the import's collected messages appear.
    progress.reset();

    LogPresets presets;
    if (imported.binary)
        parseBinaryLogHeader(choices_, imported.headerRecord, presets);
    else
        parseTextLogHeader(choices_, imported.log.headerText, presets);
    if (project) {
        // A project can bring bitrate choices of its own. Only the new ones are appended, so an
        // index in the combo box stays the index in choices_: growing from 12 to 13 choices adds
        // just entry 12. saveProjectFile() depends on this match.
        const int before = choices_.size();
        applyProjectPresets(choices_, project->presetValues(), presets);
        for (int i = before; i < choices_.size(); ++i)
            form.comboBoxBaudrate->addItem(choices_.at(i).name());
    }
    // Moved only after the header text has been parsed above. The path has to be set after the
    // move, which would overwrite it.
    log_ = std::move(imported.log);
    log_.dataFilePath = path;
    idTable_.reset(imported.statistics);
    idTable_.forgetRememberedMarks();
    table_->showRows(idTable_, log_.hasFd());
    applyPresets(presets);
    updateStartEnabled();
    for (const ImportMessage& m : imported.messages)
        message(m);
}

// Puts the presets into the widgets and returns the rest of the form to its defaults. Project
// settings not carried in the presets must therefore be applied after this call.
void RewyndMainWindow::applyPresets(const LogPresets& presets)
{
    display_.setProgress(0, 100, 0);
    showDisplay();
    form.labelFramesTotal->setText(QString::number(log_.frames().size()));
    form.comboBoxBaudrate->setCurrentIndex(presets.bitratePosition);
    // An empty register text or a numeric rate of 0 means the log gave none, and the field keeps
    // its value. The data phase rate differs: there 0 clears the field.
    if (!presets.btrText.isEmpty())
        form.lineEditBTR->setText(presets.btrText);
    if (presets.numericKbit != 0)
        form.doubleSpinBoxBaudrateNum->setValue(presets.numericKbit);
    form.doubleSpinBoxBaudCalc->setValue(presets.calcNominalKbit);
    if (presets.calcDataKbit != 0)
        form.doubleSpinBoxBaudCalcCanFdDataPhase->setValue(presets.calcDataKbit);
    else
        form.doubleSpinBoxBaudCalcCanFdDataPhase->clear();
    // The map holds positions counted from 1, so position 3 selects index 2. A net that is missing
    // from the map, or lies beyond the list, leaves the selection as it is.
    const auto position = netMap_.constFind(presets.net);
    if (position != netMap_.constEnd() && position.value() - 1 < form.comboBoxNet->count()) {
        const QSignalBlocker blocker(form.comboBoxNet);
        form.comboBoxNet->setCurrentIndex(position.value() - 1);
    }
    // Called by hand because the signal was blocked, and because no signal would come if the index
    // stayed the same. This way the handler runs exactly once here.
    on_comboBoxNet_currentIndexChanged(form.comboBoxNet->currentIndex());
    form.checkBoxBackCalculation->setChecked(true);
    updateBitratePage();
    form.widgetStackMain->setCurrentIndex(0);
    setPlayMode(kModeStopped);
    display_.resetPlayStatus();
    form.groupBoxRepetitions->hide();
    form.spinBoxRepeatAfter->setValue(0);
    form.spinBoxRepeatTimes->setValue(0);
    form.pushButtonRepeat->setChecked(false);
    showDisplay();
}

// Collects the settings from the widgets and writes them to path. On failure it shows the reason,
// leaves the modified flag alone and returns false, which lets askSaveProject() hold back the
// action that follows.
bool RewyndMainWindow::saveProjectFile(const QString& path)
{
    setProjectFile(path, true);
    updateTitle();
    ProjectState state;
    state.dataFilePath = log_.dataFilePath;
    state.netText = form.comboBoxNet->currentText();
    state.calcSof = form.checkBoxBackCalculation->isChecked();
    state.calcNominalKbit = form.doubleSpinBoxBaudCalc->value();
    state.calcDataKbit = form.doubleSpinBoxBaudCalcCanFdDataPhase->value();
    state.hwSched = form.checkBoxHWSendSchedule->isChecked();
    QString disabled;
    // Each disabled ID is followed by a semicolon, so cells 100 and 1A0 give "100;1A0;". Event
    // rows are left out.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (!table_->isRowEnabled(row) && !table_->isEventRow(row))
            disabled += table_->cellText(row, kColumnIdHex) + QLatin1Char(';');
    state.disabledIds = disabled;
    const int choice = form.comboBoxBaudrate->currentIndex();
    // Without a valid selection the state keeps its default bitrate and name.
    if (choice >= 0 && choice < choices_.size()) {
        state.bitrate = choices_.at(choice);
        state.bitrateChoiceName = choices_.at(choice).name();
    }
    state.repeat = {form.pushButtonRepeat->isChecked(), form.spinBoxRepeatAfter->value(),
                    form.spinBoxRepeatTimes->value()};
    state.headerText = log_.headerText;
    QString failure;
    if (!writeProjectFile(path, projectValuesOf(state), &failure)) {
        message({ImportMessage::Kind::Critical, QStringLiteral("Critical Error"), failure});
        return false;
    }
    setModified(false);
    return true;
}

// A cancelled dialog returns false just like a failed write, so callers treat both as not saved.
bool RewyndMainWindow::projectSaveAs()
{
    const QString chosen =
        dialogs_.saveFileName(this, QStringLiteral("Save Project As"), recentFolder(), kProjectFilter);
    if (chosen.isEmpty())
        return false;
    const QString path = projectPathWithSuffix(chosen);
    saveRecentFolder(path);
    return saveProjectFile(path);
}

void RewyndMainWindow::projectSave()
{
    // The result can be dropped, as saveProjectFile() has already reported a failure.
    saveProjectFile(projectPath_);
}

// Returns true if the caller may go on: there was nothing to save, the save succeeded or the user
// chose No. Cancel and a failed save return false. With a valid project it asks only after
// changes; with just a log loaded it asks each time.
bool RewyndMainWindow::askSaveProject(bool exiting)
{
    const QString title = exiting ? QStringLiteral("Exit Rewynd") : QStringLiteral("Rewynd");
    const unsigned buttons = win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON1;
    QString question;
    if (projectValid_) {
        if (!modified_)
            return true;
        question = QStringLiteral("Do you want to save the modified project?");
    } else {
        if (log_.dataFilePath.isEmpty())
            return true;
        question = QStringLiteral("Do you want to save a project file for the current data and dialog settings?");
    }
    switch (dialogs_.messageBox(this, question, title, buttons)) {
    case win::IDYES: {
        if (!projectValid_)
            return projectSaveAs();
        // Has to run before the test below, where the state of the Save action decides between
        // writing to projectPath_ and asking for a name.
        slotProjectMenuAboutToShow();
        return form.projectSaveAction->isEnabled() ? saveProjectFile(projectPath_) : projectSaveAs();
    }
    case win::IDNO:
        return true;
    default:
        return false;
    }
}

// Asks first about a run in progress and then about unsaved work. Refusing either one keeps the
// window open.
void RewyndMainWindow::closeEvent(QCloseEvent* event)
{
    if (form.pushButtonStartStop->isChecked()) {
        const int answer =
            dialogs_.messageBox(this, QStringLiteral("Rewynd is running!\nDo you really want to close the program?"),
                                QStringLiteral("Warning!"), win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON1);
        if (answer != win::IDYES) {
            event->ignore();
            return;
        }
    }
    if (!askSaveProject(true)) {
        event->ignore();
        return;
    }
    // The stop comes after both questions, so a user who backs out keeps the run going.
    if (thread_)
        thread_->requestStop();
    event->accept();
}

void RewyndMainWindow::projectOpen()
{
    if (!askSaveProject(false))
        return;
    const QString path = dialogs_.openFileName(this, QStringLiteral("Open Project"), recentFolder(), kProjectFilter);
    if (path.isEmpty())
        return;
    saveRecentFolder(path);
    loadProjectFile(path);
}

// Loads a project and then its log. Until loadLogFile() is called, each early return leaves the
// current data untouched. The caller has to ask about unsaved work, as projectOpen() does.
void RewyndMainWindow::loadProjectFile(const QString& path)
{
    QString failure;
    const std::optional<ProjectValues> values = readProjectFile(path, &failure);
    if (!values) {
        message({ImportMessage::Kind::Critical, QStringLiteral("Critical Error"), failure});
        return;
    }
    LogLocation location = locateProjectLog(path, *values);
    bool relocated = false;
    // If the log is not found, the user picks it. The project then ends up marked as modified,
    // since its file does not hold the new path.
    if (location.logPath.isEmpty()) {
        message({ImportMessage::Kind::Critical, QStringLiteral("Critical Error"), location.notFoundText});
        location.logPath =
            dialogs_.openFileName(this, QStringLiteral("Select Log Data File"), recentFolder(),
                                  QStringLiteral("(*.%1; *.%2)").arg(QStringLiteral("qrmlog"), QStringLiteral("txt")));
        if (location.logPath.isEmpty())
            return;
        saveRecentFolder(path);
        relocated = true;
    }
    // An empty optional means there is nothing to ask. Any answer but OK ends the load while the
    // old data is still there.
    if (const auto question = dateCheckQuestion(*values, QFileInfo(location.logPath).lastModified())) {
        // Open and Cancel: the OK/Cancel box with OK shown as the default.
        if (dialogs_.messageBox(this, *question, QStringLiteral("Warning"),
                                win::MB_OKCANCEL | win::MB_ICONWARNING | win::MB_DEFBUTTON1) != win::IDOK)
            return;
    }

    loading_ = true;
    loadLogFile(location.logPath, &*values);
    // This and the repeat settings below have to follow loadLogFile(), whose applyPresets() ticks
    // the box and resets the repeat fields.
    form.checkBoxBackCalculation->setChecked(values->calcSofOn());
    // The stored value is taken over only where the box is enabled; otherwise the box stays as it
    // is.
    if (form.checkBoxHWSendSchedule->isEnabled())
        form.checkBoxHWSendSchedule->setChecked(values->hwSchedOn());
    if (!values->disabledIds.isEmpty()) {
        // Changes the marks in the ID table only, so the visible rows have to be refreshed from it
        // afterwards.
        idTable_.applyDisabledIds(values->disabledIds);
        table_->showMarks(idTable_);
    }
    updateStartEnabled();
    updateFramesTotal();
    form.spinBoxRepeatAfter->setValue(values->repeat.pauseMs);
    form.spinBoxRepeatTimes->setValue(values->repeat.count);
    form.pushButtonRepeat->setChecked(values->repeat.enabled);
    setProjectFile(path, true);
    updateTitle();
    // Called again although applyPresets() has already done so, because the enabling of the
    // controls depends on the Repeat button, which was set only just now.
    setPlayMode(kModeStopped);
    form.pushButtonStartStop->setFocus();
    loading_ = false;
    // Comes after all the widget changes above, so that they do not leave a freshly loaded project
    // marked as modified.
    setModified(false);
    if (relocated)
        setModified(true);
}
