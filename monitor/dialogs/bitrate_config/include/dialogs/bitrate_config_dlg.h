#pragma once

#include "dialogs/bit_timing.h"
#include "dialogs/bitrate_config_model.h"
#include "dialogs/bitrate_test.h"
#include "processing/bitrate_table.h"

#include <QDialog>

#include <functional>
#include <memory>

class CNewBitrateDlg;
class COrderBitrateDlg;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

// "Bitrate Configurator": the user bit rates usable on the selected net,
// edited in the form of their mode, with the computed rates, warnings about
// their values, the list's commands and a test on the net. It edits the
// main window's list in place.
class CBitrateConfigDlg : public QDialog {
    Q_OBJECT

public:
    explicit CBitrateConfigDlg(QWidget* parent = nullptr);
    ~CBitrateConfigDlg() override;

    void SetBitrateSelection(std::int32_t net, const bitrateconfig::NetRecord& record);
    void SetBitrateList(processing::BitrateTable* list, const processing::BitrateEntry* preselect);
    // The list or an entry was changed.
    bool IsChanged() const;
    // The dialog was closed by "Restore default bitrates".
    bool IsDefaultsRestored() const { return defaultsRestored_; }

    // The folder the import chooser starts in (the profile folder).
    QString importFolder;
    // What "Test bitrate..." calls.
    bitrateconfig::BitrateTestCalls vylan;

    // How the dialog asks and what runs its own dialogs and the file
    // chooser; tests answer in their place.
    std::function<int(const QString& text, unsigned flags)> messageBox;
    std::function<bool(CNewBitrateDlg& dialog)> runNewBitrate;
    std::function<bool(COrderBitrateDlg& dialog)> runOrderBitrate;
    std::function<QString(const QString& folder)> chooseImportFile;

    // The entry shown (none when the list is empty).
    processing::BitrateEntry* CurrentEntry() const { return current_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window commits and closes like "Close".
    void reject() override;

private:
    void build();
    void buildMenu();
    QLineEdit* numberEdit(int id, int length, const char* pattern);
    QComboBox* indexCombo(int id);

    void fillNameCombo();
    void selectItem(int item);
    void showEntry(processing::BitrateEntry* entry);
    void fillIndexCombo(QComboBox* combo, bool data, bool canFd, std::uint32_t index);
    void commitEntry();
    void startEditTimer();
    void onEditTimer();
    void refreshEntryText();
    void checkEntry();
    void calcPhase(bool data);
    void updateNameControls();

    void onAdd();
    void onRename();
    void onRemove();
    void onRemoveAll();
    void onRemoveEntries();
    void onOrder();
    void onImport();
    void onRestoreDefaults();
    void onTest();
    void onClose();
    void showMenuPopup();
    int ask(const QString& text, unsigned flags);

    std::int32_t net_ = 0;
    bitrateconfig::NetRecord record_;
    processing::BitrateTable* list_ = nullptr;
    const processing::BitrateEntry* preselect_ = nullptr;
    std::unique_ptr<bitrateconfig::BitrateConfigModel> model_;
    processing::BitrateEntry* current_ = nullptr;
    bool changed_ = false;
    bool defaultsRestored_ = false;
    int tracking_ = 0;
    bool editPending_ = false;
    bool filling_ = false;

    QLabel* netText_ = nullptr;
    QComboBox* names_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QComboBox* modes_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QLabel* scope_ = nullptr;
    QCheckBox* canFd_ = nullptr;
    QLabel* dataHeading_ = nullptr;
    QComboBox* nominalIndex_ = nullptr;
    QComboBox* dataIndex_ = nullptr;
    QLineEdit* nominalRate_ = nullptr;
    QLineEdit* dataRate_ = nullptr;
    QLineEdit* brp_ = nullptr;
    QLineEdit* tseg1_ = nullptr;
    QLineEdit* tseg2_ = nullptr;
    QLineEdit* sjw_ = nullptr;
    QLabel* dataBrp_ = nullptr;
    QLineEdit* dataTseg1_ = nullptr;
    QLineEdit* dataTseg2_ = nullptr;
    QLineEdit* dataSjw_ = nullptr;
    QLabel* nominalResult_ = nullptr;
    QLabel* dataResult_ = nullptr;
    QLineEdit* btr_ = nullptr;
    QLabel* warningIcon_ = nullptr;
    QLabel* warning_ = nullptr;
    // The label in front of each row of values, by the row's first control.
    std::vector<std::pair<QWidget*, QLabel*>> rowLabels_;
    QTimer* editTimer_ = nullptr;
    QMetaObject::Connection focusWatch_;

    QMenu* editMenu_ = nullptr;
    QAction* add_ = nullptr;
    QAction* rename_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* removeEntries_ = nullptr;
    QAction* removeAll_ = nullptr;
    QAction* restore_ = nullptr;
    QAction* order_ = nullptr;
    QAction* import_ = nullptr;
    QAction* test_ = nullptr;
    QAction* close_ = nullptr;
};
