#pragma once

#include "faultor/control_ids.h"
#include "faultor/error_events.h"
#include "faultor/pattern.h"
#include "vylan/eiu.h"
#include "vylan/vylan.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <map>
#include <set>

namespace faultor {

class SettingsReader;
class SettingsWriter;
class UserDialogs;
class VylanBinding;

enum class ControlKind { Label, Text, Button, Spin, Combo, EditableCombo, Check, Option, Image, List };

// What the window shows of one control; the engine is its only writer.
struct ControlState {
    ControlKind kind = ControlKind::Label;
    QString text;  // texts of fields and the editable combo box, labels of buttons and check boxes
    int value = 0;  // spin value, 0/1 of check boxes and options, combo row (-1: none)
    bool enabled = true;
    bool visible = true;
    QStringList items;  // combo rows
    QVector<qint64> itemValues;
    int minimum = 0;
    int maximum = 0;
};

enum class Lamp { Red, Grey, Green, Yellow, Blue };
QString lampName(Lamp lamp);

// Window placement kept in the settings file; state 0 normal,
// 0x1000000 maximised, 0x20000000 minimised.
struct WindowPlacement {
    int x = 50;
    int y = 50;
    int width = 1000;
    uint32_t state = 0;
};
constexpr uint32_t kWindowMaximised = 0x1000000;
constexpr uint32_t kWindowMinimised = 0x20000000;
constexpr int kMinimumWidth = 1000;
constexpr int kMaximumWidth = 1920;

using NetTable = std::array<QString, 256>;
// Opens every net briefly and names those that open; runs on a thread of
// its own with handles of its own.
NetTable EnumerateNets(const VylanBinding& binding);

constexpr int kStatusFields = 20;
constexpr int kStatusLampField = 18;
constexpr int kStatusTextField = 19;

// The error-injection tool without its window: the unit under control,
// both patterns, the settings files, the status poll and the event list,
// and the state of every control, menu item and status-bar field. The
// window mirrors the state and hands user actions to ControlDispatch and
// MenuDispatch. GUI thread only.
class FaultorEngine : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kDefaultSettingsFile = "tvx_default.ini";

    FaultorEngine(VylanBinding& binding, UserDialogs& dialogs, QObject* parent = nullptr);
    ~FaultorEngine() override;

    // Start-up, in this order around building the window.
    static WindowPlacement ReadWindowDefaults();
    void LoadDefaultSettings();
    void finishStartUp();

    // Controls: the user's edits change a value without side effects; the
    // dispatch then does what the control stands for.
    const ControlState& control(int id) const;
    void setControlText(int id, const QString& text);
    void setControlValue(int id, int value);
    void ControlDispatch(int id);
    void doubleClickWaveform(int id, MouseButton button, int x, int y);

    void MenuDispatch(int id);
    bool menuChecked(int id) const;
    QString saveMenuText() const;

    void FillNetList(const NetTable& nets);
    bool netListFilled() const { return netListFilled_; }

    // The status poll and one event record as the poll hands it on.
    void EiuPollStatus();
    void takeEventRecord(const CMSG_T& record);
    // The frequency the event times are measured in while no unit is open.
    void setFrequency(uint64_t frequency);

    QString statusField(int field) const { return statusFields_[size_t(field)]; }
    Lamp lamp() const { return lamp_; }
    const QStringList& eventLines() const { return events_.lines(); }
    const PatternRecord& pattern(int base) const { return base == id::kTxBase ? tx_ : trigger_; }
    const EIU_CONFIG& config() const { return config_; }
    bool triggerShadesStuffBits() const;

    // The window: placement from the settings, LayoutWindow on every move
    // and resize.
    const WindowPlacement& placement() const { return placement_; }
    int innerWidth() const { return innerWidth_; }
    void LayoutWindow(int x, int y, int width, uint32_t state);

    // The quit prompt of "Quit" and the close button; false: stay.
    bool QuitPrompt();
    bool running() const { return running_; }
    bool settingsModified() const { return settingsModified_; }

    static QString AboutText();
    static QString QuickHelpText();

signals:
    void controlChanged(int id);
    void patternChanged(int base);
    void statusChanged();
    void eventsChanged();
    void menuChanged();
    void placementRequested();
    void aboutRequested();
    void helpRequested();
    void quitRequested();

private:
    // Controls written by the engine itself (the window dispatches nothing for these).
    ControlState& state(int id);
    void setText(int id, const QString& text);
    void setValue(int id, int value);
    void setEnabled(int id, bool enabled);
    void setVisible(int id, bool visible);
    void setStatus(int field, const QString& text);
    void setLamp(Lamp lamp);
    void buildControls();
    void setMenuChecked(int id, bool checked);

    // The unit.
    void EiuOpen();
    int EiuClose();
    void SetBitrateFromSelection(VYLAN_HANDLE handle);
    void CollectTriggerSettings();
    void EiuConfigure();
    void EiuStartStop();
    void EiuNamedIoctl(uint32_t code, const QString& name);
    void SetTimestampFromOffset();
    void FromStartChanged();
    void UpdateTriggerOptionLabel();
    void StopAndCloseUnit();
    void markConfigurationChanged();
    void setConfigureMark(bool changed);
    int selectedMode() const;
    void selectMode(int option);
    QString timestampText() const;
    void setTimestampText(const QString& text);
    bool checkedRequest(VYLAN_RESULT result, const QString& what);

    // The patterns.
    PatternRecord& patternOf(int base) { return base == id::kTxBase ? tx_ : trigger_; }
    void ReadFrameFields(int base);
    void generate(int base);
    void RedrawPattern(int base);
    void renderBoth();
    void showWindowSpins(int base);
    void CopyOrSwapPatterns(int command);
    void ApplyPreset(int row);
    bool applyExample(int row);
    void ExportTxPattern();

    // The settings files.
    void ApplySettings(const SettingsReader& file, bool withWindow);
    void RestoreFactorySettings(bool withWindow);
    void OpenSettings(QString name);
    void SaveSettingsAs(QString name);
    bool SaveSettings(const QString& name);
    void setCurrentSettingsFile(const QString& name);
    void ReadPatternGroup(const SettingsReader& file, const QString& group, int base);
    void ReadModeGroup(const SettingsReader& file);
    void ReadOptionsGroup(const SettingsReader& file);
    void ReadMenuGroup(const SettingsReader& file);
    void ReadWindowGroup(const SettingsReader& file);
    void WritePatternGroup(SettingsWriter& file, const QString& group, int base) const;
    void WriteModeGroup(SettingsWriter& file);
    void WriteOptionsGroup(SettingsWriter& file) const;
    void WriteMenuGroup(SettingsWriter& file) const;
    void WriteWindowGroup(SettingsWriter& file) const;
    void setSettingsModified() { settingsModified_ = true; }
    void SetRepeatEnabled();

    // Status and events.
    void ShowBitrateDetails();
    void AddErrorEvent(const CMSG_T* record);
    void RefreshErrorEvents();
    EventViewOptions viewOptions() const;
    void resetStatusFields();

    VylanBinding& binding_;
    UserDialogs& dialogs_;
    std::map<int, ControlState> controls_;
    std::map<int, bool> menuChecks_;
    int timeFormat_ = 0;

    EIU_CONFIG config_{};
    EIU_STATUS status_{};
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    int net_ = -1;
    bool started_ = false;
    uint64_t frequency_ = 0;
    bool configChanged_ = false;
    QString savedTimestampText_;
    std::set<QString> failingRequests_;

    PatternRecord trigger_;
    PatternRecord tx_;
    int tqCount_ = 1;
    QString lastExportFile_;

    std::array<QString, kStatusFields> statusFields_;
    Lamp lamp_ = Lamp::Red;
    ErrorEventList events_;

    std::vector<int> netRows_;
    bool netListFilled_ = false;

    QString currentSettingsFile_;
    bool settingsModified_ = false;
    WindowPlacement placement_;
    int innerWidth_ = kMinimumWidth;
    bool running_ = true;
};

}  // namespace faultor
