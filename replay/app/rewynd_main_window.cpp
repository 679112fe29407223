/*
 * Builds the main window and keeps its controls in step with the loaded log, the project and the
 * selected CAN net. The slots for net, bit rate and enable marks bring the stored state up to
 * date, let updateStartEnabled work out whether playback may start, and then mark the project
 * modified. loading_ holds back that mark while code rather than the user changes widgets. The
 * enable marks exist twice, in the table widget and in idTable_, and must be changed together.
 * Showing the window can also start playback once, if that was requested beforehand.
 */
#include "rewynd_main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QTextBrowser>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include "about/form_about.h"
#include "about/pdf_manual.h"
#include "form_info.h"
#include "form_status_bar.h"
#include "recent_folder.h"
#include "replay/play_events.h"
#include "replay/vylan_entries.h"
#include "table_can_data.h"
#include "win/messagebox.h"
#include "window_rules.h"

using namespace replay;

// Registers the compiled-in resources. Q_INIT_RESOURCE must not expand inside a namespace, hence a
// plain function at file scope.
static void loadPictures()
{
    Q_INIT_RESOURCE(rewynd);
}

WindowDialogs WindowDialogs::standard()
{
    WindowDialogs d;
    d.messageBox = [](QWidget* parent, const QString& text, const QString& caption, unsigned flags) {
        return win::MessageBox(parent, text, caption, flags);
    };
    d.openFileName = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    d.saveFileName = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    };
    return d;
}

RewyndMainWindow::RewyndMainWindow(WindowDialogs dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs))
{
    // Must run before the first path starting with ":/" is read, or the pixmaps and icons below
    // could come out empty.
    loadPictures();
    pictures_ = {QPixmap(QStringLiteral(":/png/pix-event")), QPixmap(QStringLiteral(":/png/pix-29")),
                 QPixmap(QStringLiteral(":/png/pix-11"))};
    loading_ = true;
    form.setupUi(this);

    form.labelBusState->setStyleSheet(QStringLiteral(";padding-left:4;padding-right:4"));
    form.labelBusState->setFrameShape(QFrame::NoFrame);
    form.labelBusState->clear();
    form.groupBoxRepetitions->hide();
    form.frameRepeatAfter->hide();
    form.frameRepeatTimes->hide();
    form.labelRepetitions->clear();
    QIcon pauseIcon(QStringLiteral(":/png/png/png-action/media-playback-pause.png"));
    // The On picture appears while the button is checked, so a running playback offers "pause" and
    // a paused one offers "start".
    pauseIcon.addFile(QStringLiteral(":/png/png/png-action/media-playback-start.png"), {}, QIcon::Normal, QIcon::On);
    form.pushButtonPause->setIcon(pauseIcon);
    QIcon startIcon(QStringLiteral(":/png/png/png-action/media-playback-start.png"));
    startIcon.addFile(QStringLiteral(":/png/png/png-action/media-playback-stop.png"), {}, QIcon::Normal, QIcon::On);
    form.pushButtonStartStop->setIcon(startIcon);

    statusForm_ = new FormStatusBar(this);
    // Adding the labels moves them into the status bar. statusForm_ stays only as the holder of
    // the pointers through which their text is set later.
    statusBar()->addWidget(statusForm_->form.textLabelProjectFile);
    statusBar()->addPermanentWidget(statusForm_->form.textLabelDataFile);
    statusBar()->addPermanentWidget(statusForm_->form.textLabelMode);
    statusBar()->addPermanentWidget(statusForm_->form.textLabelModePicture);

    table_ = new TableCanData(form.widgetStackCanData, {pictures_[0], pictures_[1], pictures_[2]});
    form.widgetStackCanData->addWidget(table_);
    form.widgetStackCanData->setCurrentWidget(table_);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table_->verticalHeader()->setDefaultSectionSize(table_->verticalHeader()->minimumSectionSize());
    form.widgetStackMain->setCurrentIndex(1);

    // setProjectFile and setDataFile write to the status labels, so statusForm_ must exist by now.
    setProjectFile(QString(), false);
    setDataFile(QString());
    setPlayMode(kModeStopped);
    display_.setProgress(0, 100, 0);
    showDisplay();
    statusForm_->form.textLabelMode->clear();
    statusForm_->form.textLabelModePicture->setStyleSheet(QString());

    connect(form.projectOpenAction, &QAction::triggered, this, &RewyndMainWindow::projectOpen);
    connect(form.projectSaveAction, &QAction::triggered, this, &RewyndMainWindow::projectSave);
    connect(form.projectSaveAsAction, &QAction::triggered, this, &RewyndMainWindow::projectSaveAs);
    connect(form.projectLoad_LogAction, &QAction::triggered, this, &RewyndMainWindow::projectLoadLog);
    connect(form.projectInfoAction, &QAction::triggered, this, &RewyndMainWindow::projectInfo);
    connect(form.projectExitAction, &QAction::triggered, this, &RewyndMainWindow::projectExit);
    connect(form.helpContentsAction, &QAction::triggered, this, &RewyndMainWindow::helpContents);
    connect(form.helpAboutAction, &QAction::triggered, this, &RewyndMainWindow::helpAbout);
    connect(form.Project, &QMenu::aboutToShow, this, &RewyndMainWindow::slotProjectMenuAboutToShow);
    connect(form.pushButtonStartStop, &QPushButton::clicked, this, &RewyndMainWindow::slotStartStop);
    connect(form.pushButtonPause, &QPushButton::clicked, this, &RewyndMainWindow::slotPause);
    connect(table_, &QTableWidget::cellChanged, this, &RewyndMainWindow::slotCellChanged);
    // The table listens to the same signal for its sort arrow; this second connection handles the
    // click that toggles the enable marks.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &RewyndMainWindow::slotHeaderSectionClicked);
    // Connects the slots named after widgets. From here on, filling the bit-rate box runs its
    // handler, which refreshNetsAndBitrates relies on to select the matching page.
    QMetaObject::connectSlotsByName(this);

    // Read before the nets are filled in, because that step ends in updateStartEnabled, which
    // already uses this flag.
    fdEntries_ = optionalVylanEntries().available();
    refreshNetsAndBitrates();
    form.pushButtonStartStop->setFocus();
    loading_ = false;
    // setModified returns early when the value does not change. Presetting true makes the call
    // below go through once and set the title and the menu actions.
    modified_ = true;
    setModified(false);
}

// Asks a running thread to stop first; the thread object itself goes afterwards, when the members
// are destroyed.
RewyndMainWindow::~RewyndMainWindow()
{
    if (thread_)
        thread_->requestStop();
}

// Combines the icon for the message kind with the requested button flags. A kind other than
// warning or information keeps the error icon.
int RewyndMainWindow::message(const ImportMessage& m, unsigned buttons)
{
    unsigned icon = win::MB_ICONERROR;
    if (m.kind == ImportMessage::Kind::Warning)
        icon = win::MB_ICONWARNING;
    else if (m.kind == ImportMessage::Kind::Information)
        icon = win::MB_ICONINFORMATION;
    return dialogs_.messageBox(this, m.text, m.title, icon | buttons);
}

// ---- status bar, title, settings -------------------------------------------

void RewyndMainWindow::setDataFile(const QString& path)
{
    log_.dataFilePath = path;
    QLabel* label = statusForm_->form.textLabelDataFile;
    label->setText(path.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" Data: ") + path + QStringLiteral(" "));
    label->setToolTip(path);
}

void RewyndMainWindow::setProjectFile(const QString& path, bool valid)
{
    projectPath_ = path;
    projectValid_ = valid;
    QLabel* label = statusForm_->form.textLabelProjectFile;
    label->setText(path.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" Proj.: ") + path + QStringLiteral(" "));
    label->setToolTip(path);
}

void RewyndMainWindow::setModified(bool modified)
{
    // Without a valid project there is nothing to save, so even setModified(true) becomes false
    // here and the title shows no change.
    if (!projectValid_)
        modified = false;
    if (modified == modified_)
        return;
    modified_ = modified;
    updateTitle();
    // Updates the actions at once instead of waiting for the menu to open, since a disabled action
    // also ignores its shortcut.
    slotProjectMenuAboutToShow();
}

void RewyndMainWindow::updateTitle()
{
    setWindowTitle(windowTitleOf(projectValid_, projectPath_, modified_));
}

void RewyndMainWindow::saveRecentFolder(const QString& filePath)
{
    storeRecentFolder(QFileInfo(filePath).absolutePath());
}

// Uses the stored folder only if it still exists as a directory, then the documents folder, then
// the home folder. A deleted folder or an unplugged drive therefore does no harm.
QString RewyndMainWindow::recentFolder() const
{
    const QString folder = storedRecentFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// ---- nets, bit rates, enable rules ------------------------------------------

void RewyndMainWindow::refreshNetsAndBitrates()
{
    netMap_.clear();
    // Indexed by net number, not by position in the box, so the numbers delivered by
    // enumerateCanNets must lie in 0 to 255.
    netFeatures_.fill(0);
    {
        // Clearing and filling would otherwise run the net handler on a half-filled box. It is
        // called once by hand after the block.
        const QSignalBlocker blocker(form.comboBoxNet);
        form.comboBoxNet->clear();
        for (const CanNet& net : enumerateCanNets()) {
            // Positions count from 1: the first net is entered while the box is still empty, which
            // gives 0 + 1 = 1.
            netMap_.insert(net.net, form.comboBoxNet->count() + 1);
            form.comboBoxNet->addItem(net.entryText(), net.net);
            netFeatures_[static_cast<std::size_t>(net.net)] = net.features;
        }
    }
    if (form.comboBoxNet->count() > 0)
        on_comboBoxNet_currentIndexChanged(form.comboBoxNet->currentIndex());

    // The list is built once and must exist before the box is filled, because the handler run by
    // addItems asks it for its special entries.
    if (choices_.size() == 0)
        choices_.build();
    form.comboBoxBaudrate->clear();
    form.comboBoxBaudrate->addItems(choices_.names());
}

// Returns the net number stored with the entry, or -1 when nothing is selected. Callers must test
// for a negative value before indexing netFeatures_.
int RewyndMainWindow::selectedNet() const
{
    if (form.comboBoxNet->currentIndex() < 0)
        return -1;
    return netOfItemData(form.comboBoxNet->currentData());
}

BitrateSetting RewyndMainWindow::currentBitrate() const
{
    return choices_.current(form.comboBoxBaudrate->currentIndex(), form.lineEditBTR->text(),
                            form.doubleSpinBoxBaudrateNum->value());
}

bool RewyndMainWindow::bitrateAllowsFd() const
{
    return choices_.allowsFd(form.comboBoxBaudrate->currentIndex());
}

void RewyndMainWindow::updateBitratePage()
{
    form.stackedWidgetBaudBTR->setCurrentIndex(bitratePageOf(form.comboBoxBaudrate->currentIndex(), choices_.btrIndex(),
                                                             choices_.numericIndex(), choices_.firstExtraIndex()));
}

void RewyndMainWindow::updateBackCalcControls(bool enable)
{
    const int net = selectedNet();
    // The order of the tests matters: net >= 0 comes before the lookup, since -1 cast to size_t
    // would index far outside the array.
    const bool fdPossible = idTable_.enabledFd() && fdEntries_ && net >= 0 &&
                            (netFeatures_[static_cast<std::size_t>(net)] & kNetFeatureCanFd) && bitrateAllowsFd();
    const bool checked = form.checkBoxBackCalculation->isChecked();
    form.checkBoxBackCalculation->setEnabled(enable);
    form.doubleSpinBoxBaudCalc->setEnabled(enable && checked);
    // The data phase rate needs an enabled FD row, the library's FD entries, a net with CAN FD and
    // a suitable bit rate, besides the ticked box.
    form.doubleSpinBoxBaudCalcCanFdDataPhase->setEnabled(enable && fdPossible && checked);
    form.labelCanFdBackCalculation->setEnabled(enable && fdPossible);
}

// Collects the inputs, leaves the decision to startDecisionOf and shows its result on the button.
// Call it after idTable_, the net or the bit rate has changed, never before, as it reads them
// directly.
void RewyndMainWindow::updateStartEnabled()
{
    updateBackCalcControls(true);
    StartInputs in;
    in.anyEnabled = idTable_.anyEnabled();
    in.enabledFd = idTable_.enabledFd();
    in.fdEntries = fdEntries_;
    in.net = selectedNet();
    in.netFeatures = in.net >= 0 ? netFeatures_[static_cast<std::size_t>(in.net)] : 0;
    in.bitrateAllowsFd = bitrateAllowsFd();
    const StartDecision decision = startDecisionOf(in);
    form.pushButtonStartStop->setEnabled(decision.enabled);
    // While the window is hidden, as during construction, no tooltip can pop up. The reason is
    // still stored, because showEvent reports it when a requested start is impossible.
    if (decision.reason.isEmpty() || !isVisible() || !form.pushButtonStartStop->isVisible()) {
        form.pushButtonStartStop->setToolTip(kStartTooltip);
        startTooltipText_ = decision.reason;
        return;
    }
    startTooltipText_ = decision.reason;
    startTooltipAnchor_ = decision.anchor == StartAnchor::BitrateBox ? static_cast<QWidget*>(form.comboBoxBaudrate)
                          : decision.anchor == StartAnchor::NetBox   ? static_cast<QWidget*>(form.comboBoxNet)
                                                                     : static_cast<QWidget*>(form.pushButtonStartStop);
    form.pushButtonStartStop->setToolTip(startTooltipOf(decision));
    // Text and anchor are kept in members, so several calls within the 150 ms all show the latest
    // reason, and a reason that has vanished shows nothing.
    QTimer::singleShot(150, this, &RewyndMainWindow::slotStartTooltip);
}

void RewyndMainWindow::slotStartTooltip()
{
    // The state may have changed since the timer was set. The anchor is a guarded pointer and
    // reads as null once its widget is gone.
    if (!isVisible() || !startTooltipAnchor_ || !startTooltipAnchor_->isVisible() || startTooltipText_.isEmpty())
        return;
    const QPoint at = startTooltipAnchor_->mapTo(this, QPoint(0, 0)) + QPoint(30, 30);
    QToolTip::showText(mapToGlobal(at), startTooltipText_, this);
}

void RewyndMainWindow::updateFramesTotal()
{
    // Row counts have 32 bits, but their sum may need more: two rows of 3,000,000,000 frames give
    // 6,000,000,000.
    std::uint64_t total = 0;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->isRowEnabled(row))
            total += table_->frameCount(row);
    form.labelFramesTotal->setText(QString::number(total));
}

// Copies the marks from the widget into idTable_. The row must be mapped because sorting reorders
// only the widget: its row 0 may show row 5 of idTable_.
void RewyndMainWindow::refreshEnableSummaries()
{
    for (int row = 0; row < table_->rowCount(); ++row)
        idTable_.setRowEnabled(table_->tableRow(row), table_->isRowEnabled(row));
}

// ---- slots -------------------------------------------------------------------

void RewyndMainWindow::projectInfo()
{
    FormInfo info(this);
    info.form.textBrowserInfo->setPlainText(log_.headerText);
    info.exec();
}

void RewyndMainWindow::projectExit()
{
    // Takes the same way out as the window's close button, through closeEvent.
    close();
}

void RewyndMainWindow::helpContents()
{
    openPdfManual(this, QStringLiteral("Rewynd"));
}

void RewyndMainWindow::helpAbout()
{
    MFormAbout about(this, {QStringLiteral("Rewynd"), QStringLiteral("2.2.0.0"), QString()});
    about.exec();
}

void RewyndMainWindow::slotProjectMenuAboutToShow()
{
    // Tests the button rather than isPlaying(), so the actions are already locked once the button
    // is down.
    const bool playing = form.pushButtonStartStop->isChecked();
    const bool hasData = !log_.dataFilePath.isEmpty();
    const bool rows = table_->rowCount() > 0;
    form.projectOpenAction->setEnabled(!playing);
    form.projectLoad_LogAction->setEnabled(!playing);
    form.projectSaveAsAction->setEnabled(!playing && hasData && rows);
    // Save needs a known path and a pending change; Save As above needs only a log with rows.
    form.projectSaveAction->setEnabled(projectValid_ && modified_ && !playing && !projectPath_.isEmpty() && rows);
    form.projectInfoAction->setEnabled(hasData);
}

void RewyndMainWindow::slotCellChanged(int row, int column)
{
    // Only the enable column holds something the user can change. showRows and showMarks block the
    // table's signals, so their bulk updates do not arrive here row by row.
    if (column != kColumnEnable)
        return;
    // Must precede updateStartEnabled, which reads the marks from idTable_ and not from the
    // widget.
    idTable_.setRowEnabled(table_->tableRow(row), table_->isRowEnabled(row));
    updateStartEnabled();
    updateFramesTotal();
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::slotHeaderSectionClicked(int column)
{
    if (column != kColumnEnable || isPlaying())
        return;
    idTable_.toggleAllByHeader();
    // showMarks emits no cellChanged, so the start button and the frame total have to be refreshed
    // here.
    table_->showMarks(idTable_);
    updateStartEnabled();
    updateFramesTotal();
}

void RewyndMainWindow::on_comboBoxNet_currentIndexChanged(int)
{
    const int net = selectedNet();
    const bool hw = net >= 0 && (netFeatures_[static_cast<std::size_t>(net)] & kNetFeatureHwSchedule);
    // Choosing a net resets the box to what that net can do: a capable net ticks it again even if
    // the user had cleared it for the previous one.
    form.checkBoxHWSendSchedule->setChecked(hw);
    form.checkBoxHWSendSchedule->setEnabled(hw);
    updateStartEnabled();
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::on_comboBoxBaudrate_currentIndexChanged(int)
{
    updateBitratePage();
    updateStartEnabled();
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::on_pushButtonRepeat_toggled(bool on)
{
    const bool playing = isPlaying();
    form.frameRepeatAfter->setVisible(on);
    form.frameRepeatTimes->setVisible(on);
    // During playback, repeating can be switched off but not on again: after the click both
    // "playing" and "not checked" hold, which disables the button. Without rows it is disabled as
    // well.
    form.pushButtonRepeat->setEnabled(!(playing && !form.pushButtonRepeat->isChecked()) && table_->rowCount() > 0);
    if (!playing)
        form.groupBoxRepetitions->setVisible(form.pushButtonRepeat->isChecked());
    // A thread that already exists learns of the change at once, so the new setting need not wait
    // for the next start.
    if (thread_)
        thread_->setRepeatEnabled(on);
    // A toggle ends the state in which the run counts as started from the command line.
    display_.state().runByCommandLine = false;
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::on_doubleSpinBoxBaudCalc_valueChanged(double)
{
    if (!loading_)
        setModified(true);
    // A changed rate ticks the box, so code that restores both must set the rate first and the box
    // last. The blocker keeps out the toggled handler, which sets the modified mark without
    // testing loading_.
    const QSignalBlocker blocker(form.checkBoxBackCalculation);
    form.checkBoxBackCalculation->setChecked(true);
}

void RewyndMainWindow::on_doubleSpinBoxBaudCalcCanFdDataPhase_valueChanged(double value)
{
    on_doubleSpinBoxBaudCalc_valueChanged(value);
}

void RewyndMainWindow::on_checkBoxBackCalculation_toggled(bool)
{
    updateBackCalcControls(true);
    setModified(true);
}

void RewyndMainWindow::on_checkBoxHWSendSchedule_toggled(bool)
{
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::on_spinBoxRepeatAfter_valueChanged(int)
{
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::on_spinBoxRepeatTimes_valueChanged(int)
{
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::on_lineEditBTR_textChanged(const QString&)
{
    if (!loading_)
        setModified(true);
}

void RewyndMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!runFlag_)
        return;
    // Cleared before anything else, so hiding and showing the window again does not start a second
    // run.
    runFlag_ = false;
    if (form.pushButtonStartStop->isEnabled() && projectValid_ && !projectPath_.isEmpty()) {
        display_.state().runByCommandLine = true;
        // slotStartStop is called as after a click, with the button already down. The blocker
        // keeps setChecked from signalling, and the zero timer lets the show event finish first.
        const QSignalBlocker blocker(form.pushButtonStartStop);
        form.pushButtonStartStop->setChecked(true);
        QTimer::singleShot(0, this, &RewyndMainWindow::slotStartStop);
    } else if (projectValid_) {
        // An unattended start that cannot happen says why and leaves the window open.
        QString reason = startTooltipText_;
        // The stored reason can be empty when the start was blocked by something else, such as a
        // missing project path; then the selected net decides the text.
        if (reason.isEmpty())
            reason = selectedNet() < 0 ? QStringLiteral("Cannot open Net") : QStringLiteral("No CAN frames enabled");
        // The reason is captured by value because the box opens from the event loop, after this
        // function has returned.
        QTimer::singleShot(0, this, [this, reason] {
            message({ImportMessage::Kind::Critical, QStringLiteral("Critical Error"),
                     QStringLiteral("Cannot start:\n%1").arg(reason)});
        });
    }
}
