/*
 * Edits a trigger condition with twelve check boxes, two of which are masters that enable a group
 * of constraint boxes. exec loads condition_ into the boxes and accept builds it anew from them,
 * so the mode and the condition must be set before exec. ShowEventTriggerDialog wraps that
 * sequence, and EditEventCondition carries its outcome to the owner's check box. Marks and
 * enabling are separate: a disabled box keeps its mark, and that mark still goes into the result.
 */
#include "dialogs/event_trigger_dlg.h"

#include "dialogs/control_name.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using event_trigger::kBoxes;
using event_trigger::kEventBoxes;

namespace {
// Indices into the boxes (the condition's byte numbers).
constexpr std::size_t kBitrate = 0, kControllerState = 1, kSingleError = 7;
// Boxes 2 to 6 depend on box 1 and boxes 8 to 11 on box 7; box 0 has no master. The numbers must
// match the order of kEventBoxes.
constexpr std::size_t kStateBoxes[] = {2, 3, 4, 5, 6};
constexpr std::size_t kErrorBoxes[] = {8, 9, 10, 11};
constexpr int kClearButton = 1290;
}  // namespace

CEventTriggerDlg::CEventTriggerDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("VYLAN Event Trigger"));
    for (std::size_t i = 0; i < kEventBoxes.size(); ++i)
        boxes_[i] = Named(new QCheckBox(QString::fromLatin1(kEventBoxes[i].text), this), kEventBoxes[i].id);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Event"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Constraints"), this), 0, 1, 1, 5);
    grid->addWidget(boxes_[kControllerState], 1, 0);
    int column = 1;
    for (const std::size_t i : kStateBoxes)
        grid->addWidget(boxes_[i], 1, column++);
    grid->addWidget(boxes_[kSingleError], 2, 0);
    column = 1;
    for (const std::size_t i : kErrorBoxes)
        grid->addWidget(boxes_[i], 2, column++);
    grid->addWidget(boxes_[kBitrate], 3, 0, 1, 6);

    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    auto* clear = Named(new QPushButton(QStringLiteral("Clear dialog"), this), kClearButton);
    ok->setDefault(true);
    // accept is virtual, so this connection still runs the override that collects the marks.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, &CEventTriggerDlg::clearDialog);
    // clicked is emitted for user clicks but not for setChecked, which is why exec and clearDialog
    // apply the rules themselves.
    connect(boxes_[kControllerState], &QCheckBox::clicked, this, &CEventTriggerDlg::applyMasterRules);
    connect(boxes_[kSingleError], &QCheckBox::clicked, this, &CEventTriggerDlg::applyMasterRules);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

int CEventTriggerDlg::exec()
{
    for (std::size_t i = 0; i < kEventBoxes.size(); ++i)
        boxes_[i]->setChecked(condition_.*kEventBoxes[i].flag);
    // Needs the marks loaded above, because it reads the masters.
    applyMasterRules();
    // Only the bit-rate change can be newly chosen for LIN.
    if (linMode_) {
        // applyMasterRules leaves the masters' own enabling alone, so they stay disabled even
        // after "Clear dialog". Constraints below a master that was loaded as checked remain
        // editable.
        boxes_[kControllerState]->setEnabled(false);
        boxes_[kSingleError]->setEnabled(false);
    }
    return QDialog::exec();
}

void CEventTriggerDlg::applyMasterRules()
{
    for (const std::size_t i : kStateBoxes)
        boxes_[i]->setEnabled(boxes_[kControllerState]->isChecked());
    for (const std::size_t i : kErrorBoxes)
        boxes_[i]->setEnabled(boxes_[kSingleError]->isChecked());
}

void CEventTriggerDlg::clearDialog()
{
    // Reaches disabled boxes as well. condition_ is not touched, so Cancel after clearing keeps
    // the old choice.
    for (QCheckBox* box : boxes_)
        box->setChecked(false);
    applyMasterRules();
}

void CEventTriggerDlg::accept()
{
    std::array<bool, kBoxes> checked{};
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        checked[i] = boxes_[i]->isChecked();
    // Replaces the whole condition before the dialog closes, so Condition() is current when exec
    // returns.
    condition_ = event_trigger::FromBoxes(checked);
    QDialog::accept();
}

bool ShowEventTriggerDialog(QWidget* parent, processing::TriggerEventCondition& condition, bool linMode)
{
    CEventTriggerDlg dialog(parent);
    dialog.SetLinMode(linMode);
    dialog.SetCondition(condition);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    condition = dialog.Condition();
    return true;
}

void EditEventCondition(QAbstractButton* ownerBox, QWidget* parent, processing::TriggerEventCondition& block,
                        bool linMode)
{
    if (!ownerBox->isChecked())
        return;
    const bool confirmed = ShowEventTriggerDialog(parent, block, linMode);
    // The box is unchecked in two cases: after Cancel, even if the block selects events, and after
    // OK with nothing selected, for example when only "Off" is marked without its master.
    ownerBox->setChecked(confirmed && event_trigger::SelectsEvents(block));
}
