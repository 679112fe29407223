/*
 * Asks for the mode, CAN FD choice and name of a new bitrate, or only for the name when renaming.
 * The fields name, mode, canFdTicked, canFdAllowed and rename carry the data: they are set before
 * the dialog is shown, showEvent copies them into the controls, and onOk copies the answers back
 * before accepting. Cancel does not copy anything back. Which modes exist and when FD can be
 * ticked is decided by the NewBitrate functions of the model.
 */
#include "dialogs/new_bitrate_dlg.h"

#include "dialogs/bitrate_config_model.h"
#include "dialogs/control_name.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These numbers identify the controls through Named, so each must stay unique within the dialog.
constexpr int kCanFd = 1079;
constexpr int kMode = 1610;
constexpr int kName = 1669;
constexpr int kOk = 1;
constexpr int kCancel = 2;

}  // namespace

CNewBitrateDlg::CNewBitrateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Bitrate"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    mode_ = Named(new QComboBox, kMode);
    // The order of these texts must match kModeOfItem in the model, since only the item number
    // passes between them.
    mode_->addItems({QStringLiteral("Index  (idx) (recommended, card independent bitrate selection)"),
                     QStringLiteral("Numerical  (num) (card independent bitrates)"),
                     QStringLiteral("Bit timing details  (btd) (controller independent, frequency dependent)"),
                     QStringLiteral("Controller BTR  (controller and frequency dependent, no CAN-FD)")});
    form->addRow(QStringLiteral("Configuration mode:"), mode_);
    canFd_ = Named(new QCheckBox(QStringLiteral("CAN-FD enabled")), kCanFd);
    form->addRow(QString(), canFd_);
    name_ = Named(new QLineEdit, kName);
    form->addRow(QStringLiteral("Name (optional):"), name_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    Named(buttons->button(QDialogButtonBox::Ok), kOk);
    Named(buttons->button(QDialogButtonBox::Cancel), kCancel);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CNewBitrateDlg::onOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated comes only from the user's choice, while currentIndexChanged also comes from code.
    // Setting the combo from code therefore leaves the FD tick alone.
    connect(mode_, qOverload<int>(&QComboBox::activated), this, &CNewBitrateDlg::onModeChosen);
    connect(mode_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CNewBitrateDlg::updateEnables);
    connect(name_, &QLineEdit::textChanged, this, &CNewBitrateDlg::updateEnables);
}

void CNewBitrateDlg::showEvent(QShowEvent* event)
{
    // A tick left from a net with FD would otherwise show in a box the user cannot clear.
    if (!canFdAllowed)
        canFdTicked = false;
    if (rename)
        setWindowTitle(QStringLiteral("Rename bitrate"));
    name_->setText(name);
    canFd_->setChecked(canFdTicked);
    {
        // Keeps updateEnables from running on the index change; it is called once below, when the
        // controls are filled. A mode without a combo item gives -1 and leaves the combo blank.
        const QSignalBlocker blocker(mode_);
        mode_->setCurrentIndex(bitrateconfig::NewBitrateItemOfMode(mode));
    }
    updateEnables();
    // Renaming leaves only the name to change.
    if (rename) {
        name_->selectAll();
        name_->setFocus();
    } else {
        mode_->setFocus();
    }
    QDialog::showEvent(event);
}

// The FD box depends on the current combo item, so this must run after each change of the mode.
void CNewBitrateDlg::updateEnables()
{
    mode_->setEnabled(!rename);
    canFd_->setEnabled(bitrateconfig::NewBitrateFdEnabled(rename, canFdAllowed, mode_->currentIndex()));
}

void CNewBitrateDlg::onModeChosen(int item)
{
    // The tick is settled before the box is enabled or disabled, because choosing the register
    // mode must both clear and lock it.
    canFd_->setChecked(bitrateconfig::NewBitrateFdAfterModeChange(item, canFdAllowed, canFd_->isChecked()));
    updateEnables();
}

void CNewBitrateDlg::onOk()
{
    name = name_->text();
    canFdTicked = canFd_->isChecked();
    const std::int16_t chosen = bitrateconfig::NewBitrateModeOfItem(mode_->currentIndex());
    // With no item selected the mode keeps its value, so renaming an entry whose mode the combo
    // does not offer does not alter that mode.
    if (chosen != VYLAN_BITRATE_MODE_NONE)
        mode = chosen;
    accept();
}
