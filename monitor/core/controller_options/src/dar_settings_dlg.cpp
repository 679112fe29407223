/*
 * Shows the retransmission options as five check boxes and a line about what the interface can do.
 * SetOptions loads them and keeps a copy, whose capability fields decide which boxes may be used.
 * Each toggle runs updateEnabling again, and GetOptions hands back the five choices without
 * touching the capability fields.
 */
#include "controller_options/dar_settings_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CDarSettingsDlg::CDarSettingsDlg(QWidget* parent)
    : QDialog(parent), capability_(new QLabel(this)),
      modify_(new QCheckBox(QStringLiteral("Modify DAR settings"), this)),
      disable_(new QCheckBox(QStringLiteral("Disable automatic retransmission (DAR)"), this)),
      frameBased_(new QCheckBox(QStringLiteral("Frame-based DAR"), this)),
      arbitration_(new QCheckBox(QStringLiteral("No DAR on arbitration"), this)),
      errorFrame_(new QCheckBox(QStringLiteral("No DAR on error frame"), this))
{
    setWindowTitle(QStringLiteral("Disable retransmission (DAR)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(capability_);
    // The list gives the display order. The dialog is the parent of every box and deletes them
    // with itself.
    for (QCheckBox* box : {modify_, disable_, frameBased_, arbitration_, errorFrame_}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &CDarSettingsDlg::updateEnabling);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDarSettingsDlg::SetOptions(const DarOptions& options)
{
    // Must come before the setChecked calls, since a box that changes emits toggled and
    // updateEnabling then reads options_.
    options_ = options;
    capability_->setText(!options.darCapable       ? QStringLiteral("The interface has no DAR support.")
                         : options.frameDarCapable ? QStringLiteral("The interface has global and frame-based DAR.")
                                                   : QStringLiteral("The interface has global DAR only."));
    modify_->setChecked(options.modify);
    disable_->setChecked(options.disableRetransmission);
    frameBased_->setChecked(options.frameBased);
    arbitration_->setChecked(options.noDarOnArbitration);
    errorFrame_->setChecked(options.noDarOnErrorFrame);
    // Called directly because toggled is not emitted for boxes that already had the right state.
    updateEnabling();
}

void CDarSettingsDlg::GetOptions(DarOptions& options) const
{
    // A greyed box still reports its check mark, so choices that are currently disabled are
    // returned too.
    options.modify = modify_->isChecked();
    options.disableRetransmission = disable_->isChecked();
    options.frameBased = frameBased_->isChecked();
    options.noDarOnArbitration = arbitration_->isChecked();
    options.noDarOnErrorFrame = errorFrame_->isChecked();
}

void CDarSettingsDlg::updateEnabling()
{
    // The boxes depend on each other from top to bottom: modify needs DAR support, disable needs
    // modify, frame-based needs disable and its own feature, and the last two need frame-based. On
    // an interface with global DAR only, frames is false and the last three stay grey.
    const bool modify = modify_->isChecked() && options_.darCapable;
    modify_->setEnabled(options_.darCapable);
    disable_->setEnabled(modify);
    const bool frames = modify && disable_->isChecked() && options_.frameDarCapable;
    frameBased_->setEnabled(frames);
    arbitration_->setEnabled(frames && frameBased_->isChecked());
    errorFrame_->setEnabled(frames && frameBased_->isChecked());
}
