/*
 * Builds the main window: the plot with its time controls above, the two tables below, then
 * actions, menus, tool bar and status bar. The constructor sets the order, since the tables need
 * the settings and the net list, and the actions need the finished tables. Signals from the
 * widgets are routed to the window's slots, and event filters let it see mouse events on the
 * plot's canvas, axes and restore button. Actions are kept in one list and found again by object
 * name. A watcher on the runtime folder refreshes the net list when device sockets come or go.
 */
#include "window/grafon_main_window.h"
#include "window/log_import_job.h"

#include <qwt_scale_widget.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "acquisition/driver_entries.h"
#include "dialogs/form_config.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"
#include "plot/time_windows.h"
#include "resources/grafon_resources.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"
#include "win/folders.h"
#include "win/messagebox.h"

namespace {

// Without its picture an action shows its text in the tool bar.
QIcon actionIcon(const char* name)
{
    // The ':/' path lies in the built-in resources, where QFile::exists works as it does on disk.
    const QString path = QStringLiteral(":/MainWndPic/png/png-action/") + QLatin1String(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace

// The order matters: resources before icons, nets and axis defaults before the form, the form
// before the actions, and the saved view settings before the check marks that show them.
GrafonMainWindow::GrafonMainWindow(const QString& dataFolder, QWidget* parent)
    : QMainWindow(parent), dataFolder_(dataFolder)
{
    // The icon lookups that follow test resource paths, so the resources are set up first.
    initGrafonResources();
    startIcon_ = actionIcon("media-playback-start.png");
    stopIcon_ = actionIcon("media-playback-stop.png");
    pauseIcon_ = actionIcon("media-playback-pause.png");
    config_.customAxes()[0] = CustomAxisSetting{-100, 100, 10, true, true};
    config_.customAxes()[1] = CustomAxisSetting{0, 100, 10, false, false};

    resolveOptionalDriverEntries();
    // Fills nets_ before buildForm hands it to the configuration table.
    enumerateCanNets(nets_);
    // Must run before buildActions, which hangs the curve menu on the configuration table's
    // header.
    buildForm();
    buildActions();
    connectActions();

    // Only created and connected here; the constructor does not start it.
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &GrafonMainWindow::slotTimeout);
    connect(pushButtonStartStop_, &QPushButton::clicked, this, &GrafonMainWindow::slotStartStop);
    connect(pushButtonPause_, &QPushButton::clicked, this, &GrafonMainWindow::slotPause);
    // Connected after buildForm has set the slider to 9, so that first value does not reach the
    // slot.
    connect(sliderTimeBase_, &QSlider::valueChanged, this, &GrafonMainWindow::slotTimeBaseChanged);
    connect(scrollBarTime_, &QScrollBar::valueChanged, this, &GrafonMainWindow::slotScrollTimeChanged);
    connect(plot_, &DataPlot::signalLegendClicked, this, &GrafonMainWindow::slotLegendClicked);
    connect(pushButtonMarker1_, &QPushButton::clicked, this, [this] {
        plot_->placeMarker1();
        restartFoldInTimer();
    });
    connect(pushButtonMarker2_, &QPushButton::clicked, this, [this] {
        plot_->placeMarker2();
        restartFoldInTimer();
    });
    connect(pushButtonDMarker_, &QPushButton::clicked, this, [this] {
        // The markers yield an index into the slider's range of time windows.
        const int index = plot_->zoomToMarkers();
        {
            // Without the blocker a changed value would run slotTimeBaseChanged through the signal
            // and then again through the call below. The direct call is needed because setValue
            // emits nothing when the index stays the same.
            const QSignalBlocker blocker(sliderTimeBase_);
            sliderTimeBase_->setValue(index);
        }
        // Reads the value back from the slider, which has bounded it to its range.
        slotTimeBaseChanged(sliderTimeBase_->value());
        restartFoldInTimer();
    });

    resetCurveData();
    applyViewOptions(PlotViewOptions{}, false);
    loadViewSettings();
    for (auto [name, on] :
         {std::pair{"actionLegend", view_.legend}, std::pair{"actionAntiAliasing", view_.antialiasing},
          std::pair{"actionContinuousScrolling", view_.continuous}}) {
        // The check mark only mirrors view_, which is already loaded, so the action must not
        // report it as a user's change.
        const QSignalBlocker blocker(action(QLatin1String(name)));
        action(QLatin1String(name))->setChecked(on);
    }

    // Device changes: a device socket appearing in or leaving the runtime folder.
    const QString runtime = QString::fromStdString(win::runtimeFolder().string());
    // Taken before the watcher starts, as the list to compare the first change with.
    knownSockets_ = deviceSockets();
    netWatcher_ = new QFileSystemWatcher(QStringList{runtime}, this);
    connect(netWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The watcher fires for any entry that comes or goes in the folder, so the sockets are
        // listed again and compared. The lists are sorted by name, hence equal lists mean that no
        // device changed.
        const QStringList sockets = deviceSockets();
        if (sockets == knownSockets_)
            return;
        // Remembered even while a snapshot is loaded, though the nets are then left as they are.
        knownSockets_ = sockets;
        if (!snapshotLoaded_)
            rescanNets();
    });

    configTable_->fillNetCombos();
    updateActions();
    // Set only now, after the tables have been built and filled; rescanNets lowers it again around
    // its own refill.
    changeTracking_ = 1;
    updateWindowTitle();
}

GrafonMainWindow::~GrafonMainWindow()
{
    // The tables read the curve configuration while they go: they must go
    // before the members do, not with the window's other children later;
    // the plot's curves go before the plot.
    plotCurves_.reset();
    // takeCentralWidget gives up ownership, so this delete destroys the splitter with plot and
    // tables while config_ and nets_ still exist.
    delete takeCentralWidget();
}

// Lists the names in the runtime folder that start with CAN, sorted so that two results can be
// compared directly.
QStringList GrafonMainWindow::deviceSockets() const
{
    const QDir runtime(QString::fromStdString(win::runtimeFolder().string()));
    // Sockets are neither regular files nor folders; QDir lists them only with the System flag.
    return runtime.entryList({QStringLiteral("CAN*")}, QDir::System | QDir::Files, QDir::Name);
}

// Reads the nets again and refills the table's net boxes. From its usual value of 1 the tracking
// counter drops to 0 during the refill and returns to 1 afterwards.
void GrafonMainWindow::rescanNets()
{
    enumerateCanNets(nets_);
    if (changeTracking_ > 0)
        --changeTracking_;
    configTable_->fillNetCombos();
    ++changeTracking_;
}

// Builds the central widget as a vertical splitter: pane 0 holds the plot, the scroll bar and the
// control row, pane 1 the tabs with both tables. Most widgets are made without a parent and get
// one when a layout, the splitter or the tab widget takes them in.
void GrafonMainWindow::buildForm()
{
    setObjectName(QStringLiteral("GrafonMainWindowBase"));
    setWindowTitle(QStringLiteral("Grafon"));
    resize(899, 613);
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("widget"));
    auto* centralLayout = new QVBoxLayout(central);
    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setHandleWidth(15);
    centralLayout->addWidget(splitter_);

    auto* pane = new QWidget;
    // The fold-in check finds this pane by its name, so the two strings must agree.
    pane->setObjectName(QStringLiteral("layoutWidget"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 1, 4);
    auto* placeholder = new QFrame;
    // setDecorationShown looks this frame up by name and uses the result without a null test;
    // rename both together.
    placeholder->setObjectName(QStringLiteral("frameGrafPlaceholder"));
    // The bare view lowers this minimum to 1 and later puts the 250 back.
    placeholder->setMinimumHeight(250);
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    // Entry 9 matches the slider's start value below, so plot and slider begin with the same time
    // window; change both together.
    latestRunTime_ = kTimeWindows[9];
    plot_ = new DataPlot(this);
    plot_->setTimeWindow(runStartTime_, latestRunTime_);
    // canvas() is declared as a plain QWidget, so the frame is set only if it really is a QFrame.
    if (auto* canvas = qobject_cast<QFrame*>(plot_->canvas())) {
        canvas->setFrameStyle(QFrame::Box | QFrame::Sunken);
        canvas->setLineWidth(1);
    }
    plotCurves_ = std::make_unique<PlotCurves>(plot_);
    // A child of the canvas and in no layout, so it floats over the plot, and its position counts
    // from the canvas corner. That is what the drag code works with.
    pushButtonRestoreDecoration_ =
        new QPushButton(tr("Click or press F10 to restore window\nDrag to move"), plot_->canvas());
    pushButtonRestoreDecoration_->setObjectName(QStringLiteral("pushButtonRestoreDecoration"));
    // The text given at construction serves only as the tool tip; it is copied here and cleared in
    // the next step, which leaves a button with just an icon.
    pushButtonRestoreDecoration_->setToolTip(pushButtonRestoreDecoration_->text());
    pushButtonRestoreDecoration_->setText(QString());
    pushButtonRestoreDecoration_->setIcon(QIcon(QStringLiteral(":/MainWndPic/png/png-action/media-playback-stop.png")));
    // A click on the button leaves the keyboard focus where it was.
    pushButtonRestoreDecoration_->setFocusPolicy(Qt::NoFocus);
    pushButtonRestoreDecoration_->setMaximumSize(16, 16);
    pushButtonRestoreDecoration_->move(10, 10);
    pushButtonRestoreDecoration_->hide();
    // As a filter, the window gets the button's events first, which is what lets a drag be told
    // from a click.
    pushButtonRestoreDecoration_->installEventFilter(this);
    plot_->canvas()->installEventFilter(this);
    // The release that ends a drag is swallowed by filterRestoreButton, so no click arrives here
    // and the window stays bare.
    connect(pushButtonRestoreDecoration_, &QPushButton::clicked, this, [this] { setDecorationShown(true); });
    plot_->axisWidget(QwtPlot::xBottom)->installEventFilter(this);
    placeholderLayout->addWidget(plot_);
    paneLayout->addWidget(placeholder, 1);

    scrollBarTime_ = new QScrollBar(Qt::Horizontal);
    scrollBarTime_->setObjectName(QStringLiteral("scrollBarTime"));
    scrollBarTime_->setToolTip(tr("Time axis scroll bar"));
    // Minimum and maximum are equal, so there is nothing to scroll yet.
    scrollBarTime_->setRange(0, 0);
    scrollBarTime_->setSingleStep(1);
    scrollBarTime_->setPageStep(1000);
    auto* frameHorizontal = frameHorizontal_ = new QFrame;
    frameHorizontal->setObjectName(QStringLiteral("frameHorizontal"));
    frameHorizontal->setMinimumHeight(30);
    auto* controls = new QHBoxLayout(frameHorizontal);
    controls->setContentsMargins(0, 0, 0, 0);
    // Creates a button and appends it to the control row at once, so the order of the calls is the
    // order from left to right.
    const auto button = [&](const char* name, const QString& tip) {
        auto* b = new QPushButton(QStringLiteral("00000000.000 s"));
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        controls->addWidget(b);
        return b;
    };
    pushButtonMarker1_ = button("pushButtonMarker1", tr("Display left time marker"));
    pushButtonMarker2_ = button("pushButtonMarker2", tr("Display right time marker"));
    pushButtonDMarker_ = button("pushButtonDMarker", tr("Adjust time axis visible interval to marker range"));
    controls->addStretch();
    textLabelTimeBase_ = new QLabel(QStringLiteral("5000.000 s"));
    textLabelTimeBase_->setObjectName(QStringLiteral("textLabelTimeBase"));
    textLabelTimeBase_->setMinimumWidth(55);
    textLabelTimeBase_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    textLabelTimeBase_->setToolTip(
        tr("<html><head/><body><p>Info time axis visible  interval</p><p>Double click to reveal possibly hidden "
           "curve areas.</p></body></html>"));
    // A QLabel has no double click signal, so the window watches the label's events itself.
    textLabelTimeBase_->installEventFilter(this);
    controls->addWidget(textLabelTimeBase_);
    sliderTimeBase_ = new QSlider(Qt::Horizontal);
    sliderTimeBase_->setObjectName(QStringLiteral("sliderTimeBase"));
    sliderTimeBase_->setMaximumWidth(300);
    sliderTimeBase_->setPageStep(1);
    // The slider value is an index into kTimeWindows, so its maximum is the number of entries less
    // one.
    sliderTimeBase_->setRange(0, int(kTimeWindows.size()) - 1);
    sliderTimeBase_->setTickInterval(1);
    sliderTimeBase_->setTickPosition(QSlider::TicksBelow);
    sliderTimeBase_->setValue(9);
    sliderTimeBase_->setToolTip(tr("Time axis visible interval"));
    controls->addWidget(sliderTimeBase_, 1);
    pushButtonPause_ = new QPushButton(pauseIcon_, tr("Pause"));
    pushButtonPause_->setObjectName(QStringLiteral("pushButtonPause"));
    pushButtonPause_->setToolTip(tr("Pause online curves"));
    pushButtonPause_->setCheckable(true);
    // Starts disabled, unlike the start button beside it.
    pushButtonPause_->setEnabled(false);
    controls->addWidget(pushButtonPause_);
    pushButtonStartStop_ = new QPushButton(startIcon_, tr("Start"));
    pushButtonStartStop_->setObjectName(QStringLiteral("pushButtonStartStop"));
    pushButtonStartStop_->setToolTip(tr("Start / stop online curves"));
    pushButtonStartStop_->setCheckable(true);
    controls->addWidget(pushButtonStartStop_);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    grid->addWidget(scrollBarTime_, 0, 0);
    grid->addWidget(frameHorizontal, 1, 0);
    paneLayout->addLayout(grid);
    // The first widget added is pane 0 and the tabs added later are pane 1; setSizes and sizes()
    // elsewhere rely on this order.
    splitter_->addWidget(pane);

    // The description table is built on the configuration table, so this one has to exist first.
    configTable_ = new TablePlotConfig(config_, nets_, this);
    descriptionTable_ = new TablePlotDescription(configTable_);
    // A throwaway combo box is measured so that the rows follow the current style and font: a
    // minimum of 24 pixels gives rows of 26.
    const int rowHeight = QComboBox().minimumSizeHint().height() + 2;
    // The casts give both list entries one type; from two different pointer types the loop's list
    // could not be deduced.
    for (QTableView* table : {static_cast<QTableView*>(configTable_), static_cast<QTableView*>(descriptionTable_)}) {
        table->horizontalHeader()->setHighlightSections(false);
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
        table->setMinimumHeight(57);
    }
    tabWidgetPlot_ = new QTabWidget;
    tabWidgetPlot_->setObjectName(QStringLiteral("tabWidgetPlot"));
    tabWidgetPlot_->setTabPosition(QTabWidget::South);
    tabWidgetPlot_->addTab(configTable_, tr("Data Configuration"));
    tabWidgetPlot_->setTabToolTip(0, tr("Configure CAN data to curve data scaling"));
    // The doubled ampersand shows as a single one; alone it would mark a shortcut letter.
    tabWidgetPlot_->addTab(descriptionTable_, tr("Value && Style"));
    tabWidgetPlot_->setTabToolTip(1, tr("View online values, enable curves and set curve style"));
    splitter_->addWidget(tabWidgetPlot_);
    splitter_->setCollapsible(0, false);
    // Lets setSizes bring the tables to height 0 in spite of the minimum of 57 set on each table.
    splitter_->setCollapsible(1, true);
    // When the window is resized, the plot takes up the change and the tables keep their height.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // Has to follow the second addWidget, since it fills the handle that lies between the two
    // panes.
    buildSplitterButton();
    setCentralWidget(central);

    // With this policy a right click emits customContextMenuRequested, which is connected next.
    configTable_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(configTable_, &QWidget::customContextMenuRequested, this, &GrafonMainWindow::slotTablePlotConfigMenu);
    connect(configTable_, &TablePlotConfig::cellChanged, this, &GrafonMainWindow::slotValueChangedTablePlotConfig);
    connect(configTable_, &TablePlotConfig::cellClicked, this, &GrafonMainWindow::slotClickedTablePlotConfig);
    connect(configTable_, &TablePlotConfig::cellDoubleClicked, this,
            &GrafonMainWindow::slotDoubleClickedTablePlotConfig);
    connect(configTable_, &TablePlotConfig::itemSelectionChanged, this, &GrafonMainWindow::updateCurveActions);
    // Row moves in either table end in the same slot.
    connect(configTable_->verticalHeader(), &QHeaderView::sectionMoved, this, &GrafonMainWindow::slotTableRowMoved);
    connect(descriptionTable_->verticalHeader(), &QHeaderView::sectionMoved, this,
            &GrafonMainWindow::slotTableRowMoved);
    connect(descriptionTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &GrafonMainWindow::slotConfigHeaderSectionClicked);
    connect(descriptionTable_, &TablePlotDescription::cellChanged, this,
            &GrafonMainWindow::slotValueChangedTablePlotDescription);

    // The value axes have no click signal of their own here, so their mouse events come through
    // the event filter, as with the time axis above.
    for (int axis : {int(QwtPlot::yLeft), int(QwtPlot::yRight)}) {
        plot_->axisWidget(axis)->setToolTip(tr("Click to set viewport."));
        plot_->axisWidget(axis)->setCursor(Qt::PointingHandCursor);
        plot_->axisWidget(axis)->installEventFilter(this);
    }

    // The status bar.
    const auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto* projectHeader = label("textLabelProjectFileHeader", tr("Prj:"));
    textLabelProjectFile_ = label("textLabelProjectFile", QString());
    textLabelProjectFile_->setMinimumWidth(50);
    textLabelProjectFile_->setMaximumWidth(200);
    auto* dataHeader = label("textLabelDataFileHeader", tr("Data:"));
    textLabelDataFile_ = label("textLabelDataFile", QString());
    textLabelDataFile_->setMinimumWidth(50);
    textLabelDataFile_->setMaximumWidth(200);
    textLabelStartTime_ = label("textLabelStartTime", QString());
    textLabelRunTime_ = label("textLabelRunTime", QString());
    textLabelMode_ = label("textLabelMode", QString());
    textLabelMode_->setMinimumWidth(110);
    textLabelModePicture_ = label("textLabelModePicture", QString());
    textLabelModePicture_->setFixedSize(16, 16);
    // Paints the palette's background over the whole 16 by 16 square, even with no picture or
    // text.
    textLabelModePicture_->setAutoFillBackground(true);
    // Permanent widgets sit at the right and are not covered by temporary messages such as the
    // actions' status tips. The list gives their order from left to right.
    for (QLabel* l : {projectHeader, textLabelProjectFile_, dataHeader, textLabelDataFile_, textLabelStartTime_,
                      textLabelRunTime_, textLabelMode_, textLabelModePicture_})
        statusBar()->addPermanentWidget(l);
}

// Creates an action owned by the window and appends it to actions_. The name is the key for
// action(), so it must be unique: the search returns the first match. Without an icon name the
// action has only its text.
QAction* GrafonMainWindow::makeAction(const char* name, const QString& text, const QString& statusTip, const char* icon)
{
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setStatusTip(statusTip);
    if (icon)
        a->setIcon(actionIcon(icon));
    actions_.append(a);
    return a;
}

// Searches the list by object name and returns null for an unknown one. Callers such as
// setDecorationShown use the result at once, so a renamed action needs its callers changed too.
QAction* GrafonMainWindow::action(const QString& objectName) const
{
    for (QAction* a : actions_)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// Creates the actions first and then places the same objects in menus, tool bar and curve menu, so
// enabling or checking an action shows wherever it appears.
void GrafonMainWindow::buildActions()
{
    QAction* newAction = makeAction("projectNewAction", tr("&New"), tr("New Project"), "document-new.png");
    newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    QAction* open =
        makeAction("projectOpenAction", tr("&Open..."), tr("Open curve configuration"), "document-open.png");
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* save = makeAction("projectSaveAction", tr("&Save"), tr("Save curve configuration"), "document-save.png");
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* saveAs = makeAction("projectSaveAsAction", tr("Save &As..."), tr("Save curve configuration as..."),
                                 "document-save-as.png");
    QAction* print = makeAction("projectPrintAction", tr("&Print..."), tr("Print the plot"), "document-print.png");
    print->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    QAction* exit = makeAction("projectExitAction", tr("E&xit"), tr("Quit Grafon"), "system-log-out.png");
    QAction* contents = makeAction("helpContentsAction", tr("&Contents..."),
                                   tr("Open Grafon manual in default PDF viewer"), "help-browser.png");
    makeAction("helpIndexAction", tr("&Index..."), QString(), "help-browser.png");
    QAction* about = makeAction("helpAboutAction", tr("&About"), tr("About Grafon"));
    QAction* dataSaveAs =
        makeAction("dataSave_AsAction", tr("Save Plot Snapshot &As..."), tr("Save curve configutation and data as..."));
    // Without this the tool tip would be derived from the action's text; here it repeats the
    // longer status tip.
    dataSaveAs->setToolTip(dataSaveAs->statusTip());
    QAction* dataSave = makeAction("dataSaveAction", tr("&Save Plot Snapshot"), tr("Save curve configutation and data"),
                                   "media-floppy.png");
    dataSave->setToolTip(tr("Save curve configutation and data."));
    QAction* dataLoad = makeAction("dataLoadAction", tr("&Open Plot Snapshot..."),
                                   tr("Load curve configutation and data"), "go-up.png");
    dataLoad->setToolTip(tr("Load curve configutation and data."));
    QAction* import = makeAction("dataImportAction", tr("&Import Lumora Log File..."),
                                 tr("Import CAN data to exisiting curve configuration"), "go-jump.png");
    QAction* deleteCurve =
        makeAction("projectDelete_CurveAction", tr("Delete Curve"), tr("Delete curve from plot"), "remove_curve2.png");
    QAction* addCurve =
        makeAction("projectAdd_CurveAction", tr("Add Curve"), tr("Add curve to plot"), "add_curve2.png");
    QAction* options = makeAction("projectOptionsAction", tr("Plot View &Options..."), tr("Plot view options"),
                                  "preferences-system.png");
    QAction* scaling = makeAction("projectCalculateAction", tr("Curve Scaling..."),
                                  tr("Scale raw CAN data to curve values"), "config_curve2.png");
    QAction* axes = makeAction("projectCustom_AxisAction", tr("Value Axis &Viewport..."),
                               tr("Value axis viewport (Y-axes scaling)"), "scale.png");
    QAction* toolbarToggle = makeAction("actionToolbar", tr("&Toggle Toolbar"), tr("Show / hide toolbar"));
    QAction* bare =
        makeAction("actionHideDecoration", tr("&Bare Plot View"), tr("Show bare plot"), "view-fullscreen.png");
    bare->setToolTip(tr("Bare Plot View  F10"));
    // Shares its key with the restore shortcut of the bare view, where this action is disabled;
    // the tool tip above names the key as well.
    bare->setShortcut(QKeySequence(Qt::Key_F10));
    QAction* restore = makeAction("actionRestoreWindowDecoration", tr("RestoreWindowDecorationESCAPEHotkeyOnly"), {});
    restore->setShortcut(QKeySequence(Qt::Key_Escape));
    QAction* another =
        makeAction("actionStart_another_Grafon", tr("Start Another &Grafon"), tr("Start another program instance"));
    QAction* dockLeft = makeAction("actionDockToolbarLeft", tr("Dock Toolbar L&eft"), tr("Show toolbar and dock left"));
    QAction* dockTop = makeAction("actionDockToolbarTop", tr("Dock Toolbar To&p"), tr("Show toolbar and dock top"));
    QAction* legend = makeAction("actionLegend", tr("&Legend"), tr("Show / hide plot legend"));
    QAction* reset =
        makeAction("actionResetViewSettings", tr("Reset View Settings"), tr("Reset all view settings to default"));
    QAction* antialiasing =
        makeAction("actionAntiAliasing", tr("&Anti-Aliasing"), tr("Plot anti-aliasing on/off (offline only)"));
    QAction* continuous =
        makeAction("actionContinuousScrolling", tr("Continuous &Scrolling"), tr("Plot online scrolling mode"));
    // Must be checkable before the constructor sets their marks from the loaded view settings, as
    // setChecked has no effect on other actions.
    for (QAction* a : {legend, antialiasing, continuous})
        a->setCheckable(true);
    // Depends on the order of creation: the first 18 run from projectNewAction to
    // projectCustom_AxisAction. An action inserted among them would push the last one out, so new
    // ones belong after it.
    for (int i = 0; i < 18 && i < actions_.size(); ++i)
        actions_[i]->setProperty("name", actions_[i]->objectName());

    QMenu* project = menuBar()->addMenu(tr("&Project"));
    project->setObjectName(QStringLiteral("menuProject"));
    project->addActions({newAction, open, save, saveAs});
    project->addSeparator();
    project->addActions({addCurve, scaling, deleteCurve});
    project->addSeparator();
    project->addAction(axes);
    project->addSeparator();
    project->addAction(print);
    project->addSeparator();
    project->addAction(exit);
    QMenu* data = menuBar()->addMenu(tr("&Data"));
    data->setObjectName(QStringLiteral("Data"));
    data->addActions({dataLoad, dataSave, dataSaveAs});
    data->addSeparator();
    data->addAction(import);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("menu_View"));
    view->addAction(bare);
    view->addSeparator();
    view->addActions({toolbarToggle, dockLeft, dockTop});
    view->addSeparator();
    view->addActions({legend, continuous, antialiasing, options});
    view->addSeparator();
    view->addAction(reset);
    view->addSeparator();
    view->addAction(another);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(contents);
    help->addSeparator();
    help->addAction(about);

    toolBar_ = addToolBar(tr("Toolbar"));
    // QMainWindow::saveState and restoreState tell tool bars apart by object name, so it should
    // stay the same between versions.
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->addActions({newAction, open, save, print});
    toolBar_->addSeparator();
    toolBar_->addActions({addCurve, scaling});
    toolBar_->addSeparator();
    toolBar_->addActions({import, dataLoad});
    toolBar_->addSeparator();
    toolBar_->addActions({axes, options});
    toolBar_->addSeparator();
    toolBar_->addActions({bare, contents, about});

    // Owned by the configuration table's row header, so it goes when the destructor deletes the
    // central widget.
    curveMenu_ = new QMenu(configTable_->verticalHeader());
    curveMenu_->addActions({addCurve, scaling, deleteCurve});
}
