/*
 * Lets the user edit a 29-bit acceptance code and mask as hexadecimal text. The caller sets the
 * public code and mask before exec, which fills the edits from them; accept reads the edits back,
 * and Cancel leaves the members alone. ShowAcceptanceFilterDialog wraps that order and changes the
 * caller's values only after OK.
 */
#include "dialogs/acceptance_filter_dlg.h"

#include "dialogs/accepting_edit.h"
#include "dialogs/control_name.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kCodeEdit = 1317;
constexpr int kMaskEdit = 1318;
// Eight digits hold any 29-bit value. This is tighter than the ten characters the text rule
// allows, so a typed "0x" uses up two of the eight places.
constexpr int kEditLength = 8;

AcceptingEdit* hexEdit(int id, QWidget* parent)
{
    // The edit is given the rule as a function, so the widget itself knows nothing about
    // hexadecimal or 29 bits.
    auto* edit =
        Named(new AcceptingEdit([](const QString& text) { return acceptance_edit::IsAcceptable(text.toStdString()); },
                                parent),
              id);
    edit->SetUpperCase(true);
    edit->setMaxLength(kEditLength);
    return edit;
}
}  // namespace

CAcceptanceFilterDlg::CAcceptanceFilterDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Acceptance Filter for 29-Bit IDs"));
    codeEdit_ = hexEdit(kCodeEdit, this);
    maskEdit_ = hexEdit(kMaskEdit, this);

    auto* grid = new QGridLayout;
    auto* codeLabel = new QLabel(QStringLiteral("CAN-ID (hex):"), this);
    auto* maskLabel = new QLabel(QStringLiteral("Mask (hex):"), this);
    codeLabel->setBuddy(codeEdit_);
    maskLabel->setBuddy(maskEdit_);
    grid->addWidget(codeLabel, 0, 0);
    grid->addWidget(codeEdit_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Acceptance code"), this), 0, 2);
    grid->addWidget(maskLabel, 1, 0);
    grid->addWidget(maskEdit_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Inverted acceptance mask"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("0:Bit don't care"), this), 2, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(ControlName(1));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(ControlName(2));
    // QDialog::accept is virtual, so this connection reaches the override below, which reads the
    // edits.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int CAcceptanceFilterDlg::exec()
{
    // Bits above 28 are dropped before display: 0xE0000123 is shown as 00000123.
    code &= acceptance_edit::kIdMask;
    mask &= acceptance_edit::kIdMask;
    // The edits are filled here and not in the constructor, because the caller sets code and mask
    // only after construction.
    codeEdit_->Load(QString::fromStdString(acceptance_edit::Text(code)));
    maskEdit_->Load(QString::fromStdString(acceptance_edit::Text(mask)));
    return QDialog::exec();
}

void CAcceptanceFilterDlg::accept()
{
    // An empty edit reads as 0. Both values must be stored before the base call, which closes the
    // dialog and ends exec.
    code = acceptance_edit::Value(codeEdit_->text().toStdString());
    mask = acceptance_edit::Value(maskEdit_->text().toStdString());
    QDialog::accept();
}

bool ShowAcceptanceFilterDialog(QWidget* parent, std::uint32_t& code, std::uint32_t& mask)
{
    CAcceptanceFilterDlg dialog(parent);
    dialog.code = code;
    dialog.mask = mask;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    code = dialog.code;
    mask = dialog.mask;
    return true;
}
