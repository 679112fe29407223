/*
 * Builds the main window's widget tree in code. setupUi creates the actions first, then the menus
 * that list them, then a stack holding the working page and the start page, and last the signal
 * links and the tab order, which need finished widgets. Qt parents own the objects, so the
 * pointers stored in the struct are plain references through which the window code reads and
 * changes the form. The small helpers above it keep naming, texts and icons uniform.
 */
#include "main_window_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Shared by the back calculation check box, the CAN FD label and both rate boxes, so one edit
// changes the tool tip of all four.
const char* const kBackCalcTip =
    "Logfiles usually have end-of-frame timestamps.\nThis option calculates back the original start-of-frame.\n"
    "The back calculation needs a correct bitrate value.\nDisable, if you already had start-of-frame timestamps\n"
    "(in the Nuvicore CAN driver enabled) when recording logfiles.";

// Takes a bare file name inside the resource folder. A name that is not in the resources raises no
// error; the action just appears without a picture.
QIcon actionIcon(const char* file)
{
    return QIcon(QStringLiteral(":/png/png/png-action/") + QLatin1String(file));
}

// The window becomes the parent and so deletes the action. tip may be an empty string but not
// null, because its first character is read directly.
QAction* makeAction(QMainWindow* window, const char* name, const char* text, const char* iconText, const char* tip,
                    const char* icon)
{
    auto* action = new QAction(window);
    action->setObjectName(QLatin1String(name));
    action->setText(QString::fromLatin1(text));
    action->setIconText(QString::fromLatin1(iconText));
    // With an empty tip no tool tip is set, and Qt then derives one from the action's text.
    if (tip[0] != '\0')
        action->setToolTip(QString::fromLatin1(tip));
    // The status tip always gets a text: Save passes an empty tip and shows "Save", while About
    // passes one and shows "About Rewynd".
    action->setStatusTip(QString::fromLatin1(tip[0] ? tip : iconText));
    action->setIcon(actionIcon(icon));
    return action;
}

// Returns the pointer it was given with its full type, so a widget can be created, named and
// stored in one assignment without a cast. The object name is what findChild() and Qt's connection
// of slots by name look for, so renaming a widget can break such lookups.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const char* text)
{
    return named(new QLabel(QString::fromLatin1(text), parent), name);
}

// Makes the two bitrate fields of the back calculation row, which differ only in name and start
// value.
QDoubleSpinBox* rateSpinBox(QWidget* parent, const char* name, double value)
{
    auto* box = named(new QDoubleSpinBox(parent), name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The order of these three calls matters. The box rounds its limits and its value to the
    // decimals set at that time, and it clamps a value to the current range: with Qt's default
    // maximum of 99.99, a start value of 1000 set before setRange() would end up as 99.99.
    box->setDecimals(3);
    box->setRange(1, 10000);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" kbit/s"));
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setToolTip(QString::fromLatin1(kBackCalcTip));
    return box;
}

}  // namespace

// Call this once, before anything reads a pointer of the struct, since the pointers have no value
// until they are assigned here. The order in which pages are added to the stacks is part of the
// contract, because pages are selected by number.
void Ui_RewyndMainWindowBase::setupUi(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("RewyndMainWindowBase"));
    window->resize(934, 467);
    window->setWindowIcon(QIcon(QStringLiteral(":/png/png/rewynd_32x32.png")));

    // The actions come first because the menus and the links on the start page both pass their
    // clicks on to them.
    projectOpenAction = makeAction(window, "projectOpenAction", "&Open...", "&Open...", "Open Rewynd project files",
                                   "document-open.png");
    projectOpenAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    projectSaveAction = makeAction(window, "projectSaveAction", "&Save", "Save", "", "document-save.png");
    projectSaveAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    projectSaveAsAction = makeAction(window, "projectSaveAsAction", "Save &As...", "Save As",
                                     "Save as Rewynd project file", "document-save-as.png");
    projectLoad_LogAction = makeAction(window, "projectLoad_LogAction", "&Load Lumora logfile...",
                                       "Load Lumora logfiles", "Load Lumora logfiles", "media-floppy.png");
    projectInfoAction = makeAction(window, "projectInfoAction", "&Display logfile header...", "Info",
                                   "Display logfile header info", "text-x-texinfo.png");
    projectExitAction = makeAction(window, "projectExitAction", "E&xit", "Exit", "", "system-log-out.png");
    helpContentsAction =
        makeAction(window, "helpContentsAction", "&Contents...", "Contents", "Help contents", "help-browser.png");
    helpAboutAction = makeAction(window, "helpAboutAction", "&About", "About", "About Rewynd", "Inform.png");

    // The menu bar creates and owns the menu. Adding an action to it only lists the action, which
    // still belongs to the window.
    Project = named(window->menuBar()->addMenu(QStringLiteral("&Project")), "Project");
    Project->addAction(projectOpenAction);
    Project->addAction(projectSaveAction);
    Project->addAction(projectSaveAsAction);
    Project->addAction(projectLoad_LogAction);
    Project->addAction(projectInfoAction);
    Project->addAction(projectExitAction);
    helpMenu = named(window->menuBar()->addMenu(QStringLiteral("&Help")), "helpMenu");
    helpMenu->addAction(helpContentsAction);
    helpMenu->addAction(helpAboutAction);

    // The first page added becomes the current one, so this stack shows the working page until
    // other code switches it.
    widgetStackMain = named(new QStackedWidget(window), "widgetStackMain");
    window->setCentralWidget(widgetStackMain);

    // Page 0: the working page.
    auto* work = named(new QWidget(widgetStackMain), "pageWork");
    auto* workLayout = new QVBoxLayout(work);
    // No page is added to this stack here. Its stretch factor of 1 gives it the spare height of
    // the window, while the progress bar and the rows below, with a factor of 0, keep their
    // natural height.
    widgetStackCanData = named(new QStackedWidget(work), "widgetStackCanData");
    workLayout->addWidget(widgetStackCanData, 1);

    progressBarPlay = named(new QProgressBar(work), "progressBarPlay");
    progressBarPlay->setValue(0);
    progressBarPlay->setFocusPolicy(Qt::NoFocus);
    workLayout->addWidget(progressBarPlay);

    auto* statusRow = new QHBoxLayout;
    textLabelPlayLabel = label(work, "textLabelPlayLabel", "Frame no:");
    textLabelPlay = label(work, "textLabelPlay", "0");
    // The minimum widths of the value labels keep the rest of the row in place while the numbers
    // change length, for example from 0 to 12345.
    textLabelPlay->setMinimumWidth(70);
    textLabelCountdownLabel = label(work, "textLabelCountdownLabel", "Next frame in");
    textLabelCountdown = label(work, "textLabelCountdown", "(stopped)");
    textLabelCountdown->setMinimumWidth(80);
    label_3 = label(work, "label_3", "Frames total:");
    labelFramesTotal = label(work, "labelFramesTotal", "0");
    labelFramesTotal->setMinimumWidth(70);
    // applyPresets() hides this group when a log is loaded, and showDisplay() brings it back once
    // the display state marks the repetitions as visible.
    groupBoxRepetitions = named(new QGroupBox(work), "groupBoxRepetitions");
    auto* repetitionsLayout = new QHBoxLayout(groupBoxRepetitions);
    repetitionsLayout->setContentsMargins(4, 0, 4, 0);
    labelRepetitionsLabel = label(groupBoxRepetitions, "labelRepetitionsLabel", "Repetitions:");
    labelRepetitions = label(groupBoxRepetitions, "labelRepetitions", "");
    labelRepetitions->setMinimumWidth(50);
    repetitionsLayout->addWidget(labelRepetitionsLabel);
    repetitionsLayout->addWidget(labelRepetitions);
    labelBusState = label(work, "labelBusState", "");
    for (QWidget* w : {static_cast<QWidget*>(textLabelPlayLabel), static_cast<QWidget*>(textLabelPlay)})
        statusRow->addWidget(w);
    statusRow->addSpacing(12);
    statusRow->addWidget(textLabelCountdownLabel);
    statusRow->addWidget(textLabelCountdown);
    statusRow->addSpacing(12);
    statusRow->addWidget(label_3);
    statusRow->addWidget(labelFramesTotal);
    // Pushes the repetitions and the bus state to the right edge, while the counters stay on the
    // left.
    statusRow->addStretch(1);
    statusRow->addWidget(groupBoxRepetitions);
    statusRow->addWidget(labelBusState);
    workLayout->addLayout(statusRow);

    auto* netRow = new QHBoxLayout;
    textLabelNet = label(work, "textLabelNet", "Net: ");
    comboBoxNet = named(new QComboBox(work), "comboBoxNet");
    comboBoxNet->setToolTip(QStringLiteral("Select net number"));
    comboBoxNet->setMinimumWidth(180);
    // Lets the box grow with its entries, which are not known yet at this point.
    comboBoxNet->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    textLabelBaudrate = label(work, "textLabelBaudrate", "Bitrate: ");
    comboBoxBaudrate = named(new QComboBox(work), "comboBoxBaudrate");
    comboBoxBaudrate->setToolTip(QStringLiteral(
        "Select bitrate value or\nDEFAULT: don't change\nBTR01: set controller register\nNumeric kbit/s"));
    comboBoxBaudrate->setMinimumWidth(130);
    // Needed here as well: loading a project can add bitrate choices with longer names to the
    // list.
    comboBoxBaudrate->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Shows one of four small pages beside the bitrate choice: a unit, a register value, a
    // description or a free number. The loop further down decides their indexes.
    stackedWidgetBaudBTR = named(new QStackedWidget(work), "stackedWidgetBaudBTR");
    auto* pageKbit = named(new QWidget(stackedWidgetBaudBTR), "kBit");
    labelBaudrateUnit = label(pageKbit, "labelBaudrateUnit", "kbit/s");
    (new QHBoxLayout(pageKbit))->addWidget(labelBaudrateUnit);
    auto* pageBtr = named(new QWidget(stackedWidgetBaudBTR), "btr");
    lineEditBTR = named(new QLineEdit(pageBtr), "lineEditBTR");
    // Takes up to seven hexadecimal digits and turns letters into upper case, so typing 2f0009
    // gives 2F0009.
    lineEditBTR->setInputMask(QStringLiteral(">HHHHHHH"));
    lineEditBTR->setMaxLength(7);
    lineEditBTR->setText(QStringLiteral("2F0009"));
    (new QHBoxLayout(pageBtr))->addWidget(lineEditBTR);
    auto* pageDescription = named(new QWidget(stackedWidgetBaudBTR), "page");
    labelDescription = label(pageDescription, "labelDescription", "");
    (new QHBoxLayout(pageDescription))->addWidget(labelDescription);
    auto* pageNum = named(new QWidget(stackedWidgetBaudBTR), "num");
    // Has the same decimals and limits as the boxes from rateSpinBox(), but neither their suffix
    // nor their tool tip. A changed limit has to be entered in both places if they are to stay
    // equal.
    doubleSpinBoxBaudrateNum = named(new QDoubleSpinBox(pageNum), "doubleSpinBoxBaudrateNum");
    doubleSpinBoxBaudrateNum->setButtonSymbols(QAbstractSpinBox::NoButtons);
    doubleSpinBoxBaudrateNum->setDecimals(3);
    // Has to precede setValue(), or the default maximum would cut the 400 down.
    doubleSpinBoxBaudrateNum->setRange(1, 10000);
    doubleSpinBoxBaudrateNum->setValue(400);
    (new QHBoxLayout(pageNum))->addWidget(doubleSpinBoxBaudrateNum);
    // The order of this list fixes the page indexes: 0 unit, 1 register value, 2 description, 3
    // number. A new page belongs at the end unless the code that selects pages by index changes
    // too. Each page already has its layout, because a layout constructed with a widget installs
    // itself there; page->layout() would otherwise be null.
    for (QWidget* page : {pageKbit, pageBtr, pageDescription, pageNum}) {
        page->layout()->setContentsMargins(0, 0, 0, 0);
        stackedWidgetBaudBTR->addWidget(page);
    }
    // A fixed width keeps the widgets to the right from jumping when the page changes.
    stackedWidgetBaudBTR->setFixedWidth(110);
    checkBoxHWSendSchedule =
        named(new QCheckBox(QStringLiteral("Use HW send schedule"), work), "checkBoxHWSendSchedule");
    checkBoxHWSendSchedule->setToolTip(
        QStringLiteral("Hardware send schedule\nenhances the playback time accuracy\nup to the microsecond range.\n"
                       "Available only with Nuvicore - \nAdvanced CAN Controller boards."));
    netRow->addWidget(textLabelNet);
    netRow->addWidget(comboBoxNet);
    netRow->addSpacing(12);
    netRow->addWidget(textLabelBaudrate);
    netRow->addWidget(comboBoxBaudrate);
    netRow->addWidget(stackedWidgetBaudBTR);
    netRow->addSpacing(12);
    netRow->addWidget(checkBoxHWSendSchedule);
    netRow->addStretch(1);
    workLayout->addLayout(netRow);

    auto* calcRow = new QHBoxLayout;
    checkBoxBackCalculation =
        named(new QCheckBox(QStringLiteral("Start of frame back calculation for:"), work), "checkBoxBackCalculation");
    // Only the state before the first log: applyPresets() ticks the box again for each loaded log,
    // and loadProjectFile() then sets the value stored in the project.
    checkBoxBackCalculation->setChecked(true);
    checkBoxBackCalculation->setToolTip(QString::fromLatin1(kBackCalcTip));
    doubleSpinBoxBaudCalc = rateSpinBox(work, "doubleSpinBoxBaudCalc", 1000);
    labelCanFdBackCalculation = label(work, "labelCanFdBackCalculation", "CAN FD data phase:  ");
    labelCanFdBackCalculation->setToolTip(QString::fromLatin1(kBackCalcTip));
    // A loaded log replaces both rates. If its presets have no data phase rate, applyPresets()
    // clears this box instead of leaving the 8000.
    doubleSpinBoxBaudCalcCanFdDataPhase = rateSpinBox(work, "doubleSpinBoxBaudCalcCanFdDataPhase", 8000);
    calcRow->addWidget(checkBoxBackCalculation);
    calcRow->addWidget(doubleSpinBoxBaudCalc);
    calcRow->addSpacing(12);
    calcRow->addWidget(labelCanFdBackCalculation);
    calcRow->addWidget(doubleSpinBoxBaudCalcCanFdDataPhase);
    calcRow->addStretch(1);
    workLayout->addLayout(calcRow);

    auto* playRow = new QHBoxLayout;
    const QString repeatTip = QStringLiteral("Repeat playback (n) time(s)\nor continuously (cont.)");
    pushButtonRepeat = named(new QPushButton(QStringLiteral("Repeat"), work), "pushButtonRepeat");
    pushButtonRepeat->setFlat(true);
    pushButtonRepeat->setCheckable(true);
    pushButtonRepeat->setToolTip(QStringLiteral("Repeat playback"));
    // The frame holds the spin box together with its caption, so setPlayMode() can enable or
    // disable both with one call. frameRepeatAfter serves the same end.
    frameRepeatTimes = named(new QFrame(work), "frameRepeatTimes");
    auto* timesLayout = new QHBoxLayout(frameRepeatTimes);
    timesLayout->setContentsMargins(0, 0, 0, 0);
    spinBoxRepeatTimes = named(new QSpinBox(frameRepeatTimes), "spinBoxRepeatTimes");
    spinBoxRepeatTimes->setToolTip(repeatTip);
    spinBoxRepeatTimes->setRange(0, 1000000);
    // Qt shows this text in place of the minimum value, so 0 reads "cont." and 3 reads "3". The
    // text is tied to the minimum and not to zero: with a range starting at 1, the value 1 would
    // read "cont.".
    spinBoxRepeatTimes->setSpecialValueText(QStringLiteral("cont."));
    spinBoxRepeatTimes->setMaximumWidth(55);
    label_2 = label(frameRepeatTimes, "label_2", "times");
    label_2->setToolTip(repeatTip);
    timesLayout->addWidget(spinBoxRepeatTimes);
    timesLayout->addWidget(label_2);
    frameRepeatAfter = named(new QFrame(work), "frameRepeatAfter");
    frameRepeatAfter->setToolTip(QStringLiteral("Pause before repetition"));
    auto* afterLayout = new QHBoxLayout(frameRepeatAfter);
    afterLayout->setContentsMargins(0, 0, 0, 0);
    labelRepeatAfter = label(frameRepeatAfter, "labelRepeatAfter", "After [ms]:");
    spinBoxRepeatAfter = named(new QSpinBox(frameRepeatAfter), "spinBoxRepeatAfter");
    spinBoxRepeatAfter->setRange(0, 1000000);
    // One click on an arrow changes the pause by 100 ms; values in between can still be typed.
    spinBoxRepeatAfter->setSingleStep(100);
    spinBoxRepeatAfter->setMaximumWidth(55);
    afterLayout->addWidget(labelRepeatAfter);
    afterLayout->addWidget(spinBoxRepeatAfter);
    pushButtonPause = named(new QPushButton(QStringLiteral("Pause"), work), "pushButtonPause");
    // The checked state means paused, and slotPause() reads it to tell a pause from a resume.
    pushButtonPause->setCheckable(true);
    pushButtonPause->setToolTip(QStringLiteral("Pause / Resume playback"));
    pushButtonStartStop = named(new QPushButton(QStringLiteral("Start "), work), "pushButtonStartStop");
    // The checked state stands for a run in progress: slotStartStop() starts or stops by it, and
    // closeEvent() asks its question by it. Code that ends a run therefore has to uncheck the
    // button, as setPlayMode() does.
    pushButtonStartStop->setCheckable(true);
    pushButtonStartStop->setToolTip(QStringLiteral("Start / Stop playback"));
    // showDisplay() changes the texts of both buttons, and the minimum width keeps them from
    // resizing with each short text.
    pushButtonStartStop->setMinimumWidth(90);
    pushButtonPause->setMinimumWidth(90);
    playRow->addWidget(pushButtonRepeat);
    playRow->addWidget(frameRepeatTimes);
    playRow->addWidget(frameRepeatAfter);
    playRow->addStretch(1);
    playRow->addWidget(pushButtonPause);
    playRow->addWidget(pushButtonStartStop);
    workLayout->addLayout(playRow);
    widgetStackMain->addWidget(work);

    // Page 1: the start page.
    auto* start = named(new QWidget(widgetStackMain), "pageStart");
    auto* startLayout = new QVBoxLayout(start);
    // Equal stretches above and below, and to the left and right of the links, keep the start page
    // centred at any window size.
    startLayout->addStretch(1);
    labelStartLogo = label(start, "labelStartLogo", "");
    labelStartLogo->setPixmap(QPixmap(QStringLiteral(":/png/png/rewynd_logo.png")));
    labelStartLogo->setAlignment(Qt::AlignCenter);
    startLayout->addWidget(labelStartLogo);
    auto* links = new QHBoxLayout;
    commandLinkRewyndProject =
        named(new QCommandLinkButton(QStringLiteral("Open a Rewynd Project  "), start), "commandLinkRewyndProject");
    commandLinkLoadLumora =
        named(new QCommandLinkButton(QStringLiteral("Load a Lumora Logfile  "), start), "commandLinkLoadLumora");
    links->addStretch(1);
    links->addWidget(commandLinkRewyndProject);
    links->addWidget(commandLinkLoadLumora);
    links->addStretch(1);
    startLayout->addLayout(links);
    startLayout->addStretch(1);
    widgetStackMain->addWidget(start);
    // The links trigger the menu actions instead of calling the window, so both ways run the same
    // code, and a disabled action also makes its link do nothing.
    QObject::connect(commandLinkRewyndProject, &QAbstractButton::clicked, projectOpenAction, &QAction::trigger);
    QObject::connect(commandLinkLoadLumora, &QAbstractButton::clicked, projectLoad_LogAction, &QAction::trigger);

    // Each call only places the second widget right after the first, so the calls have to follow
    // the chain from start to end. To insert a widget X between the net and bitrate boxes, replace
    // the first call by two: net box to X, then X to bitrate box.
    QWidget::setTabOrder(comboBoxNet, comboBoxBaudrate);
    QWidget::setTabOrder(comboBoxBaudrate, lineEditBTR);
    QWidget::setTabOrder(lineEditBTR, doubleSpinBoxBaudrateNum);
    QWidget::setTabOrder(doubleSpinBoxBaudrateNum, checkBoxHWSendSchedule);
    QWidget::setTabOrder(checkBoxHWSendSchedule, checkBoxBackCalculation);
    QWidget::setTabOrder(checkBoxBackCalculation, doubleSpinBoxBaudCalc);
    QWidget::setTabOrder(doubleSpinBoxBaudCalc, doubleSpinBoxBaudCalcCanFdDataPhase);
    QWidget::setTabOrder(doubleSpinBoxBaudCalcCanFdDataPhase, pushButtonRepeat);
    QWidget::setTabOrder(pushButtonRepeat, spinBoxRepeatTimes);
    QWidget::setTabOrder(spinBoxRepeatTimes, spinBoxRepeatAfter);
    QWidget::setTabOrder(spinBoxRepeatAfter, pushButtonPause);
    QWidget::setTabOrder(pushButtonPause, pushButtonStartStop);
}
