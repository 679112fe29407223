/*
 * Builds the retransmission dialog and ties its controls to a private copy of the options. A click
 * changes that copy, directly or through the rule functions, and Show then writes the whole copy
 * back to the widgets, so a rule that clears another box becomes visible at once. The caller fills
 * the dialog with SetOptions first and fetches the result with GetOptions; neither button writes
 * anything to the caller's options.
 */
#include "send_list/send_controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>

namespace sendlist {

// Each widget gets the dialog as parent, which deletes it, so the raw pointers need no cleanup.
CDarSettingsDlg::CDarSettingsDlg(QWidget* parent)
    : QDialog(parent), modify_(new QCheckBox(QStringLiteral("Modify DAR settings"), this)),
      dar_(new QCheckBox(QStringLiteral("Disable automatic retransmission (DAR)"), this)),
      darNote_(new QLabel(QStringLiteral("on CAN interface ( = Enable DAR)"), this)),
      selectiveLabel_(new QLabel(QStringLiteral("Selective DAR (Nuvicore)"), this)),
      frameBased_(new QCheckBox(QStringLiteral("Frame-based DAR"), this)),
      noArbitration_(new QCheckBox(QStringLiteral("No DAR on arbitration"), this)),
      noErrorFrame_(new QCheckBox(QStringLiteral("No DAR on error frame"), this)),
      unavailable_(new QLabel(QStringLiteral("DAR is not available on this CAN interface"), this)),
      default_(new QPushButton(QStringLiteral("Default"), this))
{
    setWindowTitle(QStringLiteral("Disable Retransmission Settings"));
    // box() finds the check boxes by these names, so a changed name makes its lookup return null.
    modify_->setObjectName(QStringLiteral("control1688"));
    dar_->setObjectName(QStringLiteral("control1079"));
    darNote_->setObjectName(QStringLiteral("control1689"));
    selectiveLabel_->setObjectName(QStringLiteral("control1691"));
    frameBased_->setObjectName(QStringLiteral("control1684"));
    noArbitration_->setObjectName(QStringLiteral("control1685"));
    noErrorFrame_->setObjectName(QStringLiteral("control1686"));
    unavailable_->setObjectName(QStringLiteral("control1690"));
    unavailable_->setAlignment(Qt::AlignCenter);
    default_->setObjectName(QStringLiteral("control1680"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("control1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("control2"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(modify_, 0, 0, 1, 2);
    layout->addWidget(dar_, 1, 0, 1, 2);
    layout->addWidget(darNote_, 2, 0, 1, 2);
    layout->addWidget(selectiveLabel_, 3, 0, 1, 2);
    layout->addWidget(frameBased_, 4, 0, 1, 2);
    layout->addWidget(noArbitration_, 5, 0);
    layout->addWidget(noErrorFrame_, 5, 1);
    // This label shares rows 3 to 5 with the selective controls. SetOptions shows either the label
    // or those controls, which keeps them from overlapping.
    layout->addWidget(unavailable_, 3, 0, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(default_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 6, 0, 1, 2);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The handlers use clicked, which setChecked does not emit, so Show can set the boxes without
    // running them again.
    connect(modify_, &QCheckBox::clicked, this, [this](bool on) {
        options_.modify = on;
        Show();
    });
    connect(frameBased_, &QCheckBox::clicked, this, [this](bool on) {
        options_.frameBased = on;
        Show();
    });
    // The new check state is ignored here because ToggleDar flips the stored option itself. Box
    // and option stay in step because Show runs after each change.
    connect(dar_, &QCheckBox::clicked, this, [this] {
        ToggleDar(options_);
        Show();
    });
    connect(noArbitration_, &QCheckBox::clicked, this, [this] {
        ToggleNoDarOnArbitration(options_);
        Show();
    });
    connect(noErrorFrame_, &QCheckBox::clicked, this, [this] {
        ToggleNoDarOnErrorFrame(options_);
        Show();
    });
    connect(default_, &QPushButton::clicked, this, [this] {
        ResetDarToDefault(options_);
        Show();
    });
}

void CDarSettingsDlg::SetOptions(const DarOptions& options)
{
    options_ = options;
    // Has to run before Show, or a conflicting pair would appear ticked.
    NormaliseDarOptions(options_);
    // Support decides visibility, set once here; the enabled state changes with each click and
    // belongs to Show.
    const bool available = options_.supportsDar != 0;
    unavailable_->setVisible(!available);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* selective : {static_cast<QWidget*>(frameBased_), static_cast<QWidget*>(noErrorFrame_),
                               static_cast<QWidget*>(noArbitration_), static_cast<QWidget*>(selectiveLabel_)})
        selective->setVisible(available);
    Show();
}

// The support flags are not copied, so the caller's struct keeps its own values for them.
void CDarSettingsDlg::GetOptions(DarOptions& options) const
{
    options.modify = options_.modify;
    options.disableRetransmission = options_.disableRetransmission;
    options.frameBased = options_.frameBased;
    options.noRetryOnArbitration = options_.noRetryOnArbitration;
    options.noRetryOnError = options_.noRetryOnError;
}

// An id of 1685 looks up "control1685". The result is null when no check box has that name, as
// with 1680, which is a push button.
QCheckBox* CDarSettingsDlg::box(int id) const
{
    return findChild<QCheckBox*>(QStringLiteral("control%1").arg(id));
}

// Not QWidget::show: this only refreshes check marks and enabled states from options_, and has to
// follow every change to it.
void CDarSettingsDlg::Show()
{
    modify_->setChecked(options_.modify);
    dar_->setChecked(options_.disableRetransmission);
    frameBased_->setChecked(options_.frameBased);
    noArbitration_->setChecked(options_.noRetryOnArbitration);
    noErrorFrame_->setChecked(options_.noRetryOnError);
    const DarControlStates states = DarControls(options_);
    dar_->setEnabled(states.darEnabled);
    darNote_->setEnabled(states.darEnabled);
    // Disabled boxes keep their check marks, so the stored choices stay readable while they have
    // no effect.
    for (QWidget* selective : {static_cast<QWidget*>(frameBased_), static_cast<QWidget*>(noErrorFrame_),
                               static_cast<QWidget*>(noArbitration_), static_cast<QWidget*>(selectiveLabel_)})
        selective->setEnabled(states.selective);
    default_->setEnabled(states.defaultButton);
}

}  // namespace sendlist
