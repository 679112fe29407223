/*
 * Declares the dialog that ties the engine, the recent indexes and the Qt controls together, so
 * that buttons, menus and list handlers work on one shared state. Actions on the list and the Goto
 * menu end in a read, a scan, a write or the start of a further viewer copy. Events are still
 * delivered while a scan runs, so those handlers test busy_ or ask the engine before they begin
 * something new.
 */
#pragma once

#include "dictora/command_line.h"
#include "dictora/viewer_engine.h"
#include "recent_indexes.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

// The viewer's one window: net and bit rate, node and NMT, the index
// controls and the object list, every action routed to the engine.
class CDictoraDlg : public QDialog {
    Q_OBJECT
public:
    CDictoraDlg(const dictora::CommandLineSettings& settings, int32_t net, int32_t node, QWidget* parent = nullptr);
    ~CDictoraDlg() override;

    dictora::ViewerEngine& engine() { return engine_; }
    // Looks a control up by its numeric id. The tests expect its object name to be "control"
    // followed by the same number.
    QWidget* Control(int id) const;
    RecentIndexes& recent() { return recent_; }

    // How a further copy is started; QProcess::startDetached unless replaced.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // The launcher must not be empty, because LaunchViewerCopy calls it without a check. The tests
    // put in a lambda that records the arguments.
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    // Commands, also for the tests.
    void OnRead();
    void OnScan();
    void OnUp();
    void OnDown();
    void OnFindModules();
    void OnWrite();
    void OnSaveList();
    void SaveList(const QString& path);
    void GotoIndex(int32_t index);
    // With full false the menu offers the 4096 indexes of the current block, with true the range
    // from that block's start up to FFFF.
    void ScanIndexRange(bool full);
    // Also called by the context menu, which passes kColSub to reach the same path as a double
    // click there.
    void OnListDoubleClick(int row, int column);
    void OnRefreshSubindex(int sub, const dictora::WrittenSubindexRecord* written);
    void ShowBitrate();
    QMenu* BuildGotoMenu();
    void OnAbout();
    void OnBitrate();
    bool WriteDialogCanOpen(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void MoveToCursor();
    QWidget* BuildCanGroup();
    QWidget* BuildModuleGroup();
    QWidget* BuildNmtGroup();
    QLayout* BuildIndexRow();
    template <typename Widget>
    Widget* AddControl(int id, Widget* widget);
    void Connect();

    void OnNetEntered();
    void OnNodeEntered();
    void OnIndexEdited();
    void OnStructureChanged();
    void OnTypeChanged();
    void OnSelectionChanged();
    void OnContextMenu(const QPoint& position);
    void OnDescriptionButton();
    void SendNmt(uint8_t command);
    void UpdateControlsFromEngine();
    void UpdateColors();
    bool ConfirmDropScan();
    // The defaults read the whole index. The context menu instead passes one row and sets
    // keepTypes when that row's type is not 0.
    bool ReadIndex(int mode, int row = dictora::kWholeIndex, bool keepTypes = false,
                   const dictora::WrittenSubindexRecord* written = nullptr);
    void ReadTypedIndex(bool addRecent);
    int SelectedRow() const;
    void SelectRow(int row);
    void ShowMessages(const std::vector<dictora::Message>& messages);
    void LaunchViewerCopy(uint32_t index);

    dictora::CommandLineSettings settings_;
    dictora::ViewerEngine engine_;
    RecentIndexes recent_;
    // Holds plain pointers, so the map itself deletes no widget.
    std::map<int, QWidget*> controls_;
    QLineEdit* netEdit_ = nullptr;
    QLineEdit* nodeEdit_ = nullptr;
    QLineEdit* indexEdit_ = nullptr;
    QPushButton* bitrateButton_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    QCheckBox* allNodes_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QComboBox* structureCombo_ = nullptr;
    QPushButton* descriptionButton_ = nullptr;
    QTableView* list_ = nullptr;
    Launcher launcher_;
    bool readBack_ = true;
    // While set, double click and context menu do nothing, and the description button can only
    // stop a running scan.
    bool busy_ = false;
    bool closeAfterScan_ = false;
    bool updatingControls_ = false;
    bool openedFromCommandLine_ = false;
};
