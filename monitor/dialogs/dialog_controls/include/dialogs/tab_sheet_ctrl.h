#pragma once

#include <QTabWidget>

#include <vector>

// A tab control that hosts child page dialogs: pages are added with their
// template id, created hidden, and one is shown at a time. Enter in a page
// confirms the dialog that owns the tab control, Escape leaves it.
class CTabSheetCtrl final : public QTabWidget {
    Q_OBJECT

public:
    explicit CTabSheetCtrl(QWidget* parent = nullptr);

    // Appends a page; the tab sheet owns it from now on.
    void AddPage(int templateId, QWidget* page, const QString& tabText);
    // Shows the first page and hides the others.
    void CreatePages();
    void ShowPage(int index);
    QWidget* GetPageItem(int page, int controlId) const;
    QWidget* Page(int index) const;
    int PageCount() const { return int(pages_.size()); }
    int ShownPage() const { return shown_; }

private:
    std::vector<QWidget*> pages_;
    std::vector<int> templateIds_;
    int shown_ = 0;
};
