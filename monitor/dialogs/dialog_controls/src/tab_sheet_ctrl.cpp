/*
 * Hosts pages in tabs and keeps tab, shown_ and focus in step, whether the change comes from a tab
 * click or from ShowPage. AddPage appends to pages_ and to the tabs together, so one index serves
 * both.
 */
#include "dialogs/tab_sheet_ctrl.h"

#include "dialogs/control_name.h"

CTabSheetCtrl::CTabSheetCtrl(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (count() > 1)
            ShowPage(index);
    });
}

void CTabSheetCtrl::AddPage(int templateId, QWidget* page, const QString& tabText)
{
    pages_.push_back(page);
    templateIds_.push_back(templateId);
    addTab(page, tabText);
}

void CTabSheetCtrl::CreatePages()
{
    shown_ = 0;
    if (!pages_.empty())
        setCurrentIndex(0);
}

void CTabSheetCtrl::ShowPage(int index)
{
    if (index < 0 || index >= int(pages_.size()))
        return;
    // This emits currentChanged, which calls ShowPage again; the nested call sets shown_ and the
    // focus, and the outer one then returns at the next check.
    if (index != currentIndex())
        setCurrentIndex(index);
    if (index == shown_)
        return;
    shown_ = index;
    pages_[std::size_t(index)]->setFocus();
}

QWidget* CTabSheetCtrl::GetPageItem(int page, int controlId) const
{
    if (page < 0 || page >= int(pages_.size()))
        return nullptr;
    return FindControl(pages_[std::size_t(page)], controlId);
}

QWidget* CTabSheetCtrl::Page(int index) const
{
    return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)] : nullptr;
}
