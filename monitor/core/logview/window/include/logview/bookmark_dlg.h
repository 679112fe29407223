#pragma once

// The "Bookmarks" window: the listed bookmarks with their frame, time,
// identifier, length and remark; jumping to them and editing remarks.

#include <QAbstractTableModel>
#include <QDialog>

#include <array>
#include <string>

#include "logview/bookmark_store.h"

class CVirtualListCtrl;
class QPushButton;

namespace logview {

// The window's list over the bookmark store: five columns, the remark
// editable, one row of texts cached at a time.
class BookmarkListModel final : public QAbstractTableModel {
public:
    static constexpr int kRemarkColumn = 4;

    explicit BookmarkListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) { }
    void SetStore(CBookmarkStore* store, bool linMode);
    CBookmarkStore* Store() const { return store_; }
    // Forgets the cached row and takes the store's count again.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::array<std::string, 5>& texts(int row) const;

    CBookmarkStore* store_ = nullptr;
    bool linMode_ = false;
    mutable int cachedRow_ = -1;
    mutable std::array<std::string, 5> cached_;
};

// Which buttons of the window are enabled.
struct BookmarkButtons {
    bool next = false;
    bool previous = false;
    bool remove = false;
    bool clearAll = false;
    bool save = false;
    bool load = false;
};
BookmarkButtons BookmarkButtonStates(CBookmarkStore* store, bool rowSelected);

// The row of the frame list that shows a listed bookmark (the one's
// complement for a hidden one), -1 for none.
int BookmarkFrameRow(CBookmarkStore* store, int listRow);

class CBookmarkDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CBookmarkDlg(QWidget* parent = nullptr);

    void SetStore(CBookmarkStore* store, bool linMode);
    void Refresh();
    void SelectBookmark(const Bookmark* bookmark);
    QWidget* Control(int id) const;

Q_SIGNALS:
    // WM_SELECT_BOOKMARK_ROW: the frame list selects this row.
    void selectBookmarkRow(int row);
    void windowHidden();
    void clearBookmarks();
    void bookmarksChanged();
    void loadBookmarks();
    void saveBookmarks();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void updateButtons();
    int selectedRow() const;
    void selectListRow(int row);
    void step(bool forward);
    void deleteSelected();

    BookmarkListModel model_;
    CVirtualListCtrl* list_ = nullptr;
    std::array<QPushButton*, 6> buttons_{};
    bool firstShow_ = true;
};

}  // namespace logview
