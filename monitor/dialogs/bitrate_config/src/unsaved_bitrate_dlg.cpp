/*
 * Asks what to do with unsaved bitrate changes: store them, save them to a profile, go on without
 * saving, or cancel. The two saving buttons run the callbacks storeSettings and saveProfile, and
 * the dialog closes as accepted only if the callback reports success. Continuing also accepts, so
 * an accepted result means the caller may proceed, not that something was saved.
 */
#include "dialogs/unsaved_bitrate_dlg.h"

#include "dialogs/control_name.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kText = 1676;
constexpr int kStore = 1677;
constexpr int kSaveProfile = 1678;
constexpr int kContinue = 1;
constexpr int kCancel = 2;
constexpr int kIcon = 1675;
constexpr int kIconSize = 32;

QPushButton* button(const QString& text, int id)
{
    auto* button = Named(new QPushButton(text), id);
    // Push buttons in a dialog are otherwise auto-default, and Enter would press whichever has the
    // focus. With this off Enter goes to the default button, Cancel, so nothing is saved or
    // dropped by a stray key.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CUnsavedBitrateDlg::CUnsavedBitrateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Unsaved Bitrate Configurator Changes"));
    auto* layout = new QGridLayout(this);
    auto* icon = Named(new QLabel, kIcon);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(kIconSize, kIconSize));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(Named(new QLabel(QStringLiteral("Save changes from the bitrate configurator:")), kText), 0, 1);
    auto* column = new QVBoxLayout;
    store_ = button(QStringLiteral("Store current settings (default profile)"), kStore);
    QPushButton* save = button(QStringLiteral("Select profile to save settings..."), kSaveProfile);
    QPushButton* go = button(QStringLiteral("Continue without saving"), kContinue);
    QPushButton* cancel = button(QStringLiteral("Cancel"), kCancel);
    cancel->setDefault(true);
    for (QPushButton* b : {store_, save, go, cancel})
        column->addWidget(b);
    layout->addLayout(column, 1, 1);

    // The lambdas read the callbacks when clicked, so these can be assigned after the dialog is
    // constructed.
    connect(store_, &QPushButton::clicked, this, [this] { closeWhenSaved(storeSettings); });
    connect(save, &QPushButton::clicked, this, [this] { closeWhenSaved(saveProfile); });
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CUnsavedBitrateDlg::showEvent(QShowEvent* event)
{
    // storeAllowed is read on showing, so it has to be set before then.
    store_->setEnabled(storeAllowed);
    QDialog::showEvent(event);
}

// A missing callback, or one that returns false because saving failed or was called off, leaves
// the dialog open for another choice.
void CUnsavedBitrateDlg::closeWhenSaved(const std::function<bool()>& save)
{
    if (save && save())
        accept();
}
