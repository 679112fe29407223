#pragma once

#include "processing/bitrate_table.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QToolButton;
class QWidget;

// "Order Bitrate List" moves entries up and down; as "Remove Bitrates"
// (remove mode) it picks entries to remove. It never frees an entry: the
// caller takes the removed ones out of its list.
class COrderBitrateDlg : public QDialog {
    Q_OBJECT

public:
    explicit COrderBitrateDlg(QWidget* parent = nullptr);

    void SetEntries(std::vector<processing::BitrateEntry*>* entries, processing::BitrateEntry* current);
    processing::BitrateEntry* GetCurrentEntry() const { return current_; }
    const std::vector<processing::BitrateEntry*>& GetRemovedEntries() const { return removed_; }

    // Set by the caller before the dialog runs.
    bool removeMode = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillList(int selected);
    void move(int delta);
    void removeSelected();
    void onOk();

    QListWidget* list_ = nullptr;
    QWidget* upDown_ = nullptr;
    QToolButton* remove_ = nullptr;
    std::vector<processing::BitrateEntry*>* entries_ = nullptr;
    std::vector<processing::BitrateEntry*> lines_;
    processing::BitrateEntry* current_ = nullptr;
    std::vector<processing::BitrateEntry*> removed_;
};
