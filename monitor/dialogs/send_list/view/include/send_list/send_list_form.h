#pragma once

#include "send_engine/send_engine.h"
#include "send_list/cell_rules.h"
#include "send_list/send_list_entry.h"
#include "send_list/send_list_host.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolButton;

namespace processing {
struct ConversionPlugin;
}

namespace sendlist {

class CSendAttrBar;
class CSendListButton;

// Context-menu and toolbar commands.
enum SendListCommand : int {
    kCommandInsertNew = 32822,
    kCommandDeleteSelected = 32823,
    kCommandDuplicate = 32824,
    kCommandCopyToSendBar = 32825,
    kCommandSendSelected = 32826,
    kCommandEnableId = 32912,
    kCommandDisableId = 32913,
    kCommandShowInSignalView = 32960,
};

// The send list, the lower pane of the monitor's main window: row 0 the
// batch row, one row per entry with its Send button, Cyclic toggle and
// batch check, in-place editing of every cell, a toolbar, a context menu
// and the columns of the active plug-in. It owns the send engine and keeps
// the engine's slots equal to its rows.
class CSendlistForm : public QWidget {
    Q_OBJECT

public:
    CSendlistForm(bool lin, const sendengine::SendEntryPoints& vylan, QWidget* parent = nullptr);
    ~CSendlistForm() override;

    void SetHost(SendListHost host) { host_ = std::move(host); }
    void SetGridLines(bool on);
    void SetOnline(bool online);
    void ToggleStart();
    void SetNet(std::int32_t net);
    // Bit 0 hardware send schedule, bit 1 CAN FD, bit 2 keep the DAR mark.
    void SetTimingOptions(std::uint32_t bits, std::uint64_t timestampFrequency);
    void SetBitrate(double bitsPerSecond);
    std::uint32_t GetLinSpacing() const;
    void SetHexDisplay(bool on);
    void SetCellTips(bool on) { cellTips_ = on; }
    void SetSignalViewAvailable(bool available) { signalViewAvailable_ = available; }
    void OnSysColorChange();

    // Returns the new row, -1 when the list is full.
    int InsertFrame(const CapturedFrame& frame, std::uint16_t lengthFlags, int position, bool darMark);
    int InsertFrameAtSelection(const CapturedFrame& frame, std::uint16_t lengthFlags, bool darMark);

    void AddPluginColumns(const processing::ConversionPlugin* plugin);
    void RemovePluginColumns();
    void UpdatePluginCells(int row);

    // Files.
    bool LoadFile(const std::string& path);
    void LoadFromCommandLine(const std::string& path);
    bool OnOpen();
    bool SaveAs();
    bool Save() { return SaveAs(); }
    bool WriteFile(const std::string& path);
    bool QuerySaveModified(std::string& path);
    void SetFile(const std::string& name, const std::string& folder);
    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }
    const std::string& FilePath() const { return filePath_; }
    bool IsModified() const { return modified_; }

    // For the window's commands and for tests.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const SendListEntry& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    QTableWidget* List() const { return list_; }
    sendengine::CSendEngine* Engine() const { return engine_.get(); }
    bool IsSending() const;
    void OnCommand(int command);
    // The context menu for the current selection, its items greyed as they
    // apply (the caller runs or inspects it).
    std::unique_ptr<QMenu> BuildContextMenu();

    // Editing.
    void BeginEdit(int row, int column);
    void EndEdit(bool cancel);
    bool CommitEdit(int move);
    bool IsEditing() const { return editing_; }
    QLineEdit* ActiveEdit() const { return activeEdit_; }
    CSendAttrBar* AttrBar() const { return attrBar_; }

    // The Cyclic toggle and the Send button of a row, the check of a row.
    CSendListButton* CyclicButton(int row) const;
    CSendListButton* SendButton(int row) const;
    void SetRowChecked(int row, bool checked);
    void ClickHeader(int column);

Q_SIGNALS:
    void modifiedChanged(bool modified);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SendListFormTestAccess;

    void BuildToolbar();
    void BuildList();
    sendengine::CSendEngine& EnsureEngine();
    void UpdateControls();
    int InsertRow(int after, bool renumber);
    void DeleteRow(int row);
    void DeleteSelected();
    void MoveSelection(bool up);
    void MoveRow(int from, int to);
    void ClearAll();
    void RenumberFrom(int row);
    void WriteCells(int row);
    void WriteCell(int row, int column, const std::string& text);
    void UpdateButtonStates(int row);
    void SyncRowToEngine(int row, bool resetCounter);
    void OnListButton(int code, CSendListButton* button);
    void OnCheckChanged(int row, bool checked);
    void SetBatchRepeat(bool on);
    void OnCyclicToggled(int row, bool on);
    void SetModified(bool modified = true);
    void ApplyReadRows(std::vector<SendListEntry> rows);
    bool ReadFile(const std::string& path, bool& imported);
    void ShowFileTips(const std::string& text);
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);
    void OnCellClicked(int row, int column);
    void OnEditKey(int key, Qt::KeyboardModifiers modifiers);
    void OnAttrBarDone(int code);
    void ScheduleMove(int move);
    void RunMove(int move);
    void EditPluginCell(int row, int column);
    void SendSelected();
    void CopyToSendBar();
    void HandOverIds(bool enable);
    void ShowInSignalView();
    void OnSelectionChanged();
    std::string CellTip(int row, int column);
    std::string HeaderTip(int column) const;
    // The plug-in's send-list editor exists and the plug-in did not decline it.
    bool PluginEditorUsable() const;
    EditContext Context() const { return {hexIds_, lin_}; }

    const bool lin_;
    const sendengine::SendEntryPoints vylan_;
    SendListHost host_;
    std::unique_ptr<sendengine::CSendEngine> engine_;
    std::vector<SendListEntry> rows_;

    QTableWidget* list_ = nullptr;
    QLabel* sendListLabel_ = nullptr;
    CSendListButton* startButton_ = nullptr;
    std::vector<CSendListButton*> toolbarButtons_;
    QLineEdit* textEdit_ = nullptr;  // description
    QLineEdit* numberEdit_ = nullptr;  // cycle, length
    QLineEdit* idEdit_ = nullptr;  // identifier, data bytes
    QLineEdit* activeEdit_ = nullptr;
    CSendAttrBar* attrBar_ = nullptr;

    bool online_ = false;
    bool hexIds_ = true;
    bool modified_ = false;
    bool cellTips_ = true;
    bool signalViewAvailable_ = false;
    bool wasSending_ = false;
    bool suppressChecks_ = false;
    bool settingText_ = false;
    bool navigating_ = false;
    bool editing_ = false;
    int editRow_ = -1;
    int editColumn_ = -1;
    std::string fileName_;
    std::string folder_;
    std::string filePath_;
    std::int32_t net_ = 0;
    double bitrate_ = 0;
    std::uint32_t timingBits_ = 0;
    std::uint64_t timestampFrequency_ = 0;

    const processing::ConversionPlugin* plugin_ = nullptr;
    int pluginColumnCount_ = 0;
    bool signalViewHolds_ = false;  // the signal view shows frames of this list
};

}  // namespace sendlist
