/*
 * Declares the replay window together with the replaceable dialogs it uses. The window owns the
 * log, its identifier table, the play list and the sending thread, while the form's widgets hold
 * the settings the user chooses. Getters expose this state for reading, and changes go through the
 * operations and slots, which keep title, menu and start button in step. Requests made before the
 * window is shown, such as starting at once, take effect in showEvent.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QPointer>

#include "main_window_form.h"
#include "replay/bitrate_choices.h"
#include "replay/can_data_send_thread.h"
#include "replay/id_table.h"
#include "replay/log_import.h"
#include "replay/play_display.h"
#include "replay/play_list.h"
#include "replay/playback_start.h"
#include "replay/project_file.h"
#include "replay/replay_log.h"

class FormStatusBar;
class TableCanData;

// What the window asks of the user beyond its own widgets: message boxes
// and file dialogs. Tests replace them.
struct WindowDialogs {
    // Returns the button chosen (win::IDOK and the others).
    std::function<int(QWidget* parent, const QString& text, const QString& caption, unsigned flags)> messageBox;
    // Empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>
        openFileName;
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>
        saveFileName;
    static WindowDialogs standard();
};

// The replay tool's main window: a thin view over the engines that import
// a log, keep its identifier table and project, and play it.
class RewyndMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RewyndMainWindow(WindowDialogs dialogs = WindowDialogs::standard(), QWidget* parent = nullptr);
    ~RewyndMainWindow() override;

    Ui_RewyndMainWindowBase form;

    // Start-up: the project of the command line and the "--run" request.
    void loadProjectFile(const QString& path);
    // Must be called before the window is shown; the next show event uses the request up, whether
    // or not the start succeeds.
    void requestRunOnShow() { runFlag_ = true; }

    // Operations the tests and the commands share.
    void loadLogFile(const QString& path, const replay::ProjectValues* project = nullptr);
    bool saveProjectFile(const QString& path);
    bool askSaveProject(bool exiting);
    void setModified(bool modified);
    bool isModified() const { return modified_; }
    bool isProjectValid() const { return projectValid_; }
    const QString& projectPath() const { return projectPath_; }
    void updateStartEnabled();
    int selectedNet() const;
    BitrateSetting currentBitrate() const;
    bool bitrateAllowsFd() const;
    // The reason given by the last start decision, kept even if no tooltip was shown. Empty when
    // that decision gave none.
    const QString& startTooltipText() const { return startTooltipText_; }
    TableCanData* table() const { return table_; }
    const replay::IdTable& idTable() const { return idTable_; }
    const replay::ReplayLog& replayLog() const { return log_; }
    const replay::PlayDisplayState& playState() const { return display_.state(); }
    bool isPlaying() const;
    FormStatusBar* statusBarForm() const { return statusForm_; }
    // Without the CAN FD entry points of the VYLAN library (tests).
    void setFdEntriesAvailable(bool available) { fdEntries_ = available; }

public slots:
    void projectOpen();
    void projectSave();
    bool projectSaveAs();
    void projectLoadLog();
    void projectInfo();
    void projectExit();
    void helpContents();
    void helpAbout();
    void slotStartStop();
    void slotPause();
    void slotProjectMenuAboutToShow();
    void slotCellChanged(int row, int column);
    void slotHeaderSectionClicked(int column);
    void slotStartTooltip();
    // The slots from here on are connected by their names: "on_", the widget's object name, then
    // the signal. Renaming a widget or a slot breaks the link without a compile error.
    void on_comboBoxNet_currentIndexChanged(int index);
    void on_comboBoxBaudrate_currentIndexChanged(int index);
    void on_pushButtonRepeat_toggled(bool on);
    void on_doubleSpinBoxBaudCalc_valueChanged(double value);
    void on_doubleSpinBoxBaudCalcCanFdDataPhase_valueChanged(double value);
    void on_checkBoxBackCalculation_toggled(bool on);
    void on_checkBoxHWSendSchedule_toggled(bool on);
    void on_spinBoxRepeatAfter_valueChanged(int value);
    void on_spinBoxRepeatTimes_valueChanged(int value);
    void on_lineEditBTR_textChanged(const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // With the default of 0 only the icon flag is passed on. The result is the button chosen.
    int message(const replay::ImportMessage& m, unsigned buttons = 0);
    void setDataFile(const QString& path);
    void setProjectFile(const QString& path, bool valid);
    void updateTitle();
    void saveRecentFolder(const QString& filePath);
    QString recentFolder() const;
    void updateBitratePage();
    void updateBackCalcControls(bool enable);
    void updateFramesTotal();
    void refreshNetsAndBitrates();
    void refreshEnableSummaries();
    void applyPresets(const replay::LogPresets& presets);
    void discardLog();

    void startPlayback();
    void setPlayMode(int mode);
    void showDisplay();
    void updateBusLabel(bool final);
    void abortStart();

    WindowDialogs dialogs_;
    std::array<QPixmap, 3> pictures_;  // event, 29-bit, 11-bit
    // Becomes null if the widget is destroyed before the delayed tooltip fires.
    QPointer<QWidget> startTooltipAnchor_;
    QString startTooltipText_;
    // A child of the window, deleted by Qt and not by hand.
    FormStatusBar* statusForm_ = nullptr;
    TableCanData* table_ = nullptr;
    QString projectPath_;
    // An empty dataFilePath in it means that no log is loaded, which disables Save As and Info.
    replay::ReplayLog log_;
    // Keeps its own row order; a row of the sorted widget must go through TableCanData::tableRow
    // first.
    replay::IdTable idTable_;
    replay::BitrateChoiceList choices_;
    // Net number to position in the net box, counted from 1.
    QMap<int, int> netMap_;
    // Feature bits by net number; 0 for a net that was not found.
    std::array<std::uint32_t, 256> netFeatures_{};
    bool fdEntries_ = false;
    replay::PlayList playList_;
    // Null while there is no thread, so test it before use. Being declared after playList_, it is
    // destroyed before it.
    std::unique_ptr<replay::CanDataSendThread> thread_;
    replay::PlayDisplay display_;
    int playTimerId_ = 0;
    bool runFlag_ = false;
    // Starts as true, so handlers that run during construction do not count as user edits.
    bool loading_ = true;
    // While false, setModified cannot set modified_.
    bool projectValid_ = false;
    bool modified_ = false;
};
