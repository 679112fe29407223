/*
 * Holds one plotting session together: the curve configuration, the curves and tables built from
 * it, the run state and the files it came from. The program start constructs the window, restores
 * its placement, loads a project or a snapshot and then shows it. Slots and private helpers share
 * the run mode, the run times and the modified flag. A log import works on a copy of the
 * configuration and reports back on the GUI thread. Widgets are held as plain pointers that start
 * null.
 */
#pragma once

#include <qwt_plot_curve.h>

#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QSet>
#include <QStringList>

#include <array>
#include <memory>

#include "acquisition/can_net_info.h"
#include "config/curve_config.h"
#include "dialogs/form_config.h"
#include "files/snapshot_file.h"
#include "window/log_import_job.h"

class DataPlot;
class MFormAbout;
class MFormConfig;
class PlotCurves;
class QAction;
class QFileSystemWatcher;
class QFrame;
class QShortcut;
class QLabel;
class QMenu;
class QMimeData;
class QPrinter;
class QPushButton;
class QScrollBar;
class QSlider;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class TablePlotConfig;
class TablePlotDescription;

// Counting starts at 1 and runs on to 6 for ModeOfflineData, so 0 is none of these modes. A mode
// inserted in the middle shifts the numbers after it, and runMode() hands them out as plain int.
enum GrafonRunMode {
    ModeIdle = 1,
    ModeOnlineRun,
    ModeOnlineStopped,
    ModeOnlinePause,
    ModeOfflineImport,
    ModeOfflineData,
};

// The plotter's one window: the plot over the two curve tables, run control
// and refresh, time base and markers, files, view settings and the window's
// own handling.
class GrafonMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GrafonMainWindow(const QString& dataFolder, QWidget* parent = nullptr);
    // Defined outside the header because PlotCurves is just declared here: the unique_ptr member
    // needs the complete type where it is destroyed.
    ~GrafonMainWindow() override;

    // Placement from the program's settings; 20 pixels lower right for an
    // instance started by another.
    void restoreWindowSettings(bool launchedFromOther);
    void saveWindowSettings(bool geometryOnly);

    // automaticStart carries the command line's "-start": acquisition begins once the project is
    // loaded.
    bool loadProject(const QString& path, bool automaticStart);
    // Writes the configuration; the project path becomes path only when the
    // file was written.
    bool saveProject(const QString& path);
    bool loadSnapshot(const QString& path);
    bool saveSnapshot(const QString& path);
    // The save question of New, Open, loading and closing: false when the
    // user cancelled or the save failed, so that nothing is discarded.
    bool maybeSaveProject();
    void printPlot(QPrinter& printer);

    // For tests and the program start.
    TablePlotConfig* configTable() const { return configTable_; }
    TablePlotDescription* descriptionTable() const { return descriptionTable_; }
    DataPlot* plot() const { return plot_; }
    // A writable reference: a change made through it does not pass setModified(), so modified_
    // stays as it was.
    CurveConfig& config() { return config_; }
    const CurveList& curves() const { return curves_; }
    bool isRunning() const { return running_; }
    bool isModified() const { return modified_; }
    int runMode() const { return runMode_; }
    double latestRunTime() const { return latestRunTime_; }
    const PlotViewOptions& viewOptions() const { return view_; }
    QAction* action(const QString& objectName) const;
    QPushButton* startStopButton() const { return pushButtonStartStop_; }
    QString projectPath() const { return projectPath_; }
    QString snapshotPath() const { return snapshotPath_; }
    int dropFileKind(const QMimeData* data, QString* path = nullptr) const;
    void addCurve();
    // Imports a monitor log into offline curves on a worker thread; the
    // curves show once it has ended (a second import meanwhile is refused).
    // An aborted import changes nothing.
    void importLogFile(const QString& path, LogImportJob::Importer importer = importLog);
    // True as long as the job object exists, which includes the time between the worker's end and
    // the release of importJob_.
    bool isImporting() const { return importJob_ != nullptr; }
    // The bare plot view: no menus, bars or tables, a restore button on the plot.
    void setDecorationShown(bool shown);
    bool decorationShown() const { return decorationShown_; }
    void rescanNets();

public slots:
    void slotStartStop();
    void slotPause();
    void slotTimeout();
    void slotTimeBaseChanged(int index);
    void slotScrollTimeChanged(int value);
    void slotUpdateShowMarker1Pos(double x);
    void slotUpdateShowMarker2Pos(double x);
    void slotValueChangedTablePlotConfig(int row, int column);
    void slotValueChangedTablePlotDescription(int row, int column);
    void slotClickedTablePlotConfig(int row, int column);
    void slotDoubleClickedTablePlotConfig(int row, int column);
    void slotTablePlotConfigMenu();
    void slotAxisSettingsUpdated();
    void slotLegendClicked(QwtPlotCurve* curve);
    // The logical index stays with the row while visual positions change. Dragging the first of
    // three rows to the bottom gives (0, 0, 2), and the two others move up by one visual position.
    void slotTableRowMoved(int logical, int oldVisual, int newVisual);
    void slotConfigHeaderSectionClicked(int column);
    void slotFormConfigApplyClicked();
    void slotFormConfigCancelClicked();
    // RestoreHintSize divides in integers: a text 80 pixels wide gives 120 by 32, one of 81 gives
    // 121 by 32.
    void slotPopRestoreDecorationHint();
    void slotTimerFoldInTimeControls();
    void slotSplitterCollapse();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Qt delivers a drop after a drag enter that was accepted, so both handlers must agree on
    // which files are welcome.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Returning true stops the event before the watched object sees it, the same meaning as the
    // result of filterRestoreButton.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void buildActions();
    QAction* makeAction(const char* name, const QString& text, const QString& statusTip, const char* icon = nullptr);
    void connectActions();

    // Run control.
    void startRun();
    void stopRun();
    void setRunMode(int mode);
    void updateActions();
    void updateCurveActions();
    void createCurve(int row);
    void removeCurve(int row);
    void resetCurveData();
    void restartRunClock();
    double currentRunTime() const;
    void showStartTime(double t);
    void showRunTime(double t);
    void resetMarkerButtonTexts();
    void placeMarkersQuietly();
    void showOfflineRun();
    int scrollMaximumFor(double width) const;
    void updateMarkerReadout(double x, bool first);
    void revealLatestData();

    // Curve tables.
    void deleteSelectedCurves();
    void openCurveScaling();
    void openCustomAxisDialog(int tab);
    void expandCollapsedSplitterPane();

    // The bare plot view.
    void buildSplitterButton();
    void setTimeControlsShown(bool shown);
    void setTimeControlsCompact(bool compact);
    void restartFoldInTimer();
    // Drags of the restore button; true when the event is consumed.
    bool filterRestoreButton(QEvent* event);
    // A canvas that shrinks can leave the button outside. By ClampRestoreButton, a 100 by 32
    // button on a 400 by 300 canvas may reach (300, 268) at most; a canvas smaller than the button
    // gives 0 for that axis.
    void keepRestoreButtonOnCanvas();
    void renumberRowHeaders();
    void applyRowToCurve(int row);

    // View settings.
    void loadViewSettings();
    // writeViewSettings replaces the whole file, so the options passed must be complete, not just
    // the changed ones.
    void saveViewSettings();
    void applyViewOptions(const PlotViewOptions& options, bool write);
    MFormConfig* optionsDialog();
    void setViewSwitch(int which, bool on);

    // Files and window.
    bool saveProjectAs(bool* cancelled);
    bool saveProjectUnderNewName(bool* cancelled);
    void newProject();
    void openProject();
    void openSnapshotFromDialog();
    void saveSnapshotAs();
    void showImportedLog();
    void setModified();
    void clearModified();
    void updateWindowTitle();
    void setProjectFileLabel(const QString& path);
    void setDataFileLabel(const QString& path);
    void critical(const QString& text);
    void showFileMessage(const FileMessage& message);
    QStringList deviceSockets() const;

    CurveConfig config_;
    // Also a QObject child of the window. The member is destroyed before the base class deletes
    // its children, and the job then leaves the child list, so it is deleted once. Destroying it
    // waits for the worker, so closing during an import can block until the importer returns.
    std::unique_ptr<LogImportJob> importJob_;
    CanNetTable nets_{};
    CurveList curves_;
    DataPlot* plot_ = nullptr;
    // Declared after curves_ and therefore destroyed before it.
    std::unique_ptr<PlotCurves> plotCurves_;
    QTimer* refreshTimer_ = nullptr;
    TablePlotConfig* configTable_ = nullptr;
    TablePlotDescription* descriptionTable_ = nullptr;
    MFormConfig* options_ = nullptr;
    QString dataFolder_;
    // 0 is no GrafonRunMode, so the first mode set, even ModeIdle, differs from this value.
    int runMode_ = 0;
    double runStartTime_ = 0.0;
    // Starts at 10, not 0: a positive value is no sign that data has arrived.
    double latestRunTime_ = 10.0;
    double pageEnd_ = 0.0;
    PlotViewOptions view_;
    bool running_ = false;
    bool markersPlaced_ = false;
    bool markerReadoutOn_ = false;
    bool viewSettingsChanged_ = false;
    bool tableEditHandling_ = true;
    bool fitCurvesToViewport_ = false;
    int changeTracking_ = 0;
    bool modified_ = false;
    bool snapshotLoaded_ = false;
    QString projectPath_;
    QString snapshotPath_;
    QIcon startIcon_;
    QIcon stopIcon_;
    QIcon pauseIcon_;
    // Reports that a watched folder changed but not which entry, so finding what is new takes a
    // comparison with an earlier list.
    QFileSystemWatcher* netWatcher_ = nullptr;
    QStringList knownSockets_;

    QSplitter* splitter_ = nullptr;
    QTabWidget* tabWidgetPlot_ = nullptr;
    QScrollBar* scrollBarTime_ = nullptr;
    QFrame* frameHorizontal_ = nullptr;
    QPushButton* pushButtonRestoreDecoration_ = nullptr;
    QShortcut* restoreShortcut_ = nullptr;
    bool decorationShown_ = true;
    bool toolbarWasVisible_ = false;
    bool timeControlsShown_ = false;
    int timeControlsExtraHeight_ = 0;
    int plotFrameMinimumHeight_ = 0;
    bool restoreHintShown_ = false;
    QTimer* restoreHintTimer_ = nullptr;
    QTimer* foldInTimer_ = nullptr;
    QPushButton* splitterButton_ = nullptr;
    // IsRestoreButtonDrag measures from start: from (100, 100), a move to (102, 98) is still a
    // click, one to (103, 100) a drag. With the button at (40, 30) and the press at (52, 41),
    // offset is (12, 11); taking it off the pointer position keeps the grip under the mouse.
    struct RestoreDrag {
        QPoint start;
        QPoint offset;  // of the press from the button's position
        bool dragged = false;
    } restoreDrag_;
    QSlider* sliderTimeBase_ = nullptr;
    QLabel* textLabelTimeBase_ = nullptr;
    QPushButton* pushButtonMarker1_ = nullptr;
    QPushButton* pushButtonMarker2_ = nullptr;
    QPushButton* pushButtonDMarker_ = nullptr;
    QPushButton* pushButtonPause_ = nullptr;
    QPushButton* pushButtonStartStop_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* curveMenu_ = nullptr;
    QLabel* textLabelModePicture_ = nullptr;
    QLabel* textLabelMode_ = nullptr;
    QLabel* textLabelRunTime_ = nullptr;
    QLabel* textLabelStartTime_ = nullptr;
    QLabel* textLabelProjectFile_ = nullptr;
    QLabel* textLabelDataFile_ = nullptr;
    QList<QAction*> actions_;
};
