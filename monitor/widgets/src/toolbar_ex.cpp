/*
 * Builds a tool bar whose command buttons can give their places to other widgets. Commands are
 * registered by id first; a control inserted under a known id then takes the position of that
 * button, which is hidden. The map from control to its action is shared by insertion, the font
 * setter and the orientation handler, which hides the controls when the bar turns vertical if the
 * flag asks for it.
 */
#include "widgets/toolbar_ex.h"

#include <QWidgetAction>

#include <atomic>

namespace {

std::atomic<int> toolbarsMade{0};
const QSize kSmallIcons(16, 15);
const QSize kLargeIcons(24, 24);

}  // namespace

CToolBarEx::CToolBarEx(QWidget* parent) : QToolBar(parent), number_(++toolbarsMade)
{
    connect(this, &QToolBar::orientationChanged, this, &CToolBarEx::onOrientation);
}

QAction* CToolBarEx::AddCommand(int commandId, const QString& text, const QIcon& icon)
{
    QAction* action = addAction(icon, text);
    action->setData(commandId);
    commands_[commandId] = action;
    return action;
}

QWidget* CToolBarEx::InsertControl(QWidget* control, int commandId)
{
    const auto command = commands_.find(commandId);
    // Without a button to replace, the control becomes a hidden child. Its null action makes the
    // font and orientation loops skip it.
    if (command == commands_.end()) {
        control->setParent(this);
        control->hide();
        controls_[control] = nullptr;
        return control;
    }
    control->setFont(font());
    QAction* placed = insertWidget(command->second, control);
    command->second->setVisible(false);
    controls_[control] = placed;
    // The bar may already be vertical, and no orientation signal would follow to hide the new
    // control.
    placed->setVisible(!(orientation() == Qt::Vertical && m_bHideControlsOnVertical));
    return control;
}

void CToolBarEx::SetToolBarControlsFont(const QFont& font)
{
    for (const auto& [control, action] : controls_)
        if (action)
            control->setFont(font);
}

void CToolBarEx::AutoSize()
{
    adjustSize();
}

void CToolBarEx::SetTextOptions(int option)
{
    textOption_ = option;
    setToolButtonStyle(option == 0   ? Qt::ToolButtonTextUnderIcon
                       : option == 1 ? Qt::ToolButtonTextBesideIcon
                                     : Qt::ToolButtonIconOnly);
}

void CToolBarEx::SetIconOptions(int option)
{
    iconOption_ = option;
    setIconSize(option == 1 ? kLargeIcons : kSmallIcons);
}

void CToolBarEx::onOrientation(Qt::Orientation orientation)
{
    const bool hide = orientation == Qt::Vertical && m_bHideControlsOnVertical;
    for (const auto& [control, action] : controls_)
        if (action)
            action->setVisible(!hide);
}
