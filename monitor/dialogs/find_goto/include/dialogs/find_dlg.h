#pragma once

// The modeless "Find" dialog over the frame list and the modal "Go to"
// dialog. Their rules live in find_criteria_fields.h; the windows only
// bind controls to them.

#include "dialogs/find_criteria_fields.h"

#include <QDialog>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace finddlg {
// Command ids the dialog's buttons stand for.
constexpr int kFindNextCommand = 32818;
constexpr int kFindBookmarksCommand = 32939;
constexpr int kClearBookmarksCommand = 32934;
constexpr int kNoBookmarksWindowCommand = 32955;
}  // namespace finddlg

class CFindDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CFindDlg(QWidget* parent = nullptr);

    // The frame list's column titles in list order; the first fixedColumns
    // are the standard ones.
    void SetColumns(const QStringList& titles, int fixedColumns);
    void SetContext(bool logView, bool linMode, bool noBookmarksWindow);
    // A plug-in change may drop text rows on its columns.
    void SetPlugin(const void* plugin);
    bool PluginReset() const { return pluginReset_; }

    // At the start of each search: true when the criteria changed since the
    // previous one. With the window closed, the change seen when it closed.
    bool UpdateCriteria();
    const logview::FindCriteria& Criteria() const { return model_.Criteria(); }
    const finddlg::FindFields& Fields() const { return fields_; }

Q_SIGNALS:
    // The main window runs the command (find next, toggle bookmarks, clear
    // bookmarks, the bookmark window's mode changed).
    void command(int id, bool noBookmarksWindow);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void readFields();
    void showFields();
    void refreshEnabling();
    void recolourIds();
    void onFindNext();

    finddlg::FindCriteriaModel model_;
    finddlg::FindFields fields_;
    QStringList columns_;
    int fixedColumns_ = 0;
    const void* plugin_ = nullptr;
    bool pluginReset_ = false;
    bool changed_ = false;
    bool linMode_ = false;
    bool defaultUp_ = false;

    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* idMask_ = nullptr;
    QLineEdit* length_ = nullptr;
    std::array<QLineEdit*, finddlg::kDataBytes> data_{};
    std::array<QLineEdit*, finddlg::kDataBytes> dataMask_{};
    QCheckBox* findFrames_ = nullptr;
    QCheckBox* findEvents_ = nullptr;
    QCheckBox* is29_ = nullptr;
    QCheckBox* rtr_ = nullptr;
    QCheckBox* findText_ = nullptr;
    QCheckBox* wildcards_ = nullptr;
    QCheckBox* noBookmarksWindow_ = nullptr;
    QAbstractButton* up_ = nullptr;
    QAbstractButton* down_ = nullptr;
    QAbstractButton* and_ = nullptr;
    QAbstractButton* or_ = nullptr;
    QAbstractButton* findNext_ = nullptr;
    QAbstractButton* toggleBookmarks_ = nullptr;
    std::array<QComboBox*, finddlg::kTextRows> columnBoxes_{};
    std::array<QComboBox*, finddlg::kTextRows> containsBoxes_{};
    bool showing_ = false;
};

class CGotoDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CGotoDlg(QWidget* parent = nullptr);

    void SetMode(bool frameNumbersAvailable);
    logview::GoToMode Mode() const { return mode_; }
    std::uint64_t Value() const { return value_; }

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void refreshEnabling();

    QListWidget* modes_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QAbstractButton* goTo_ = nullptr;
    logview::GoToMode mode_ = logview::GoToMode::FrameNumber;
    std::uint64_t value_ = 1;
    bool frameNumbersAvailable_ = true;
};
