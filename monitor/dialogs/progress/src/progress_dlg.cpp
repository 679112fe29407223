/*
 * Shows the progress of work on the GUI thread between Show and Close. SetProgress has an effect
 * only in that span; Cancel sets the flag and closes the window, so later progress calls do
 * nothing, and the work has to poll the flag itself.
 */
#include "dialogs/progress_dlg.h"

#include "dialogs/control_name.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum ControlId { kOk = 1, kCancel = 2, kBar = 1247, kText = 1248 };

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Progress"));
    auto* layout = new QVBoxLayout(this);
    text_ = Named(new QLabel(this), kText);
    bar_ = Named(new QProgressBar(this), kBar);
    bar_->setTextVisible(false);
    auto* cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), kCancel);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), kOk);
    ok->hide();
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(330);
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::OnCancel);
}

void CProgressDlg::Show(QWidget* owner, const QString& caption, const QString& text, std::int32_t position,
                        std::int32_t minimum, std::int32_t maximum)
{
    // Window modality blocks the owner as disabling it would, without
    // disabling this window too when the owner is its parent.
    owner_ = owner;
    // Passing the flags keeps this a window; setParent without them would make it an embedded
    // child.
    if (owner_ && parentWidget() != owner_)
        setParent(owner_, windowFlags());
    setWindowModality(owner_ ? Qt::WindowModal : Qt::NonModal);
    setWindowTitle(caption);
    text_->setText(text);
    // The range comes first, since setValue ignores a position outside it.
    bar_->setRange(minimum, maximum);
    bar_->setValue(position);
    adjustSize();
    // An owner centred at (500, 400) and a size of 330 by 100 give the corner (336, 351).
    if (owner_)
        move(owner_->geometry().center() - rect().center());
    show();
    // Paints at once, as the work may not return to the event loop soon.
    repaint();
    shown_ = true;
}

void CProgressDlg::SetProgress(std::int32_t position, const QString& text)
{
    if (!shown_)
        return;
    text_->setText(text);
    bar_->setValue(position);
}

void CProgressDlg::Close()
{
    // Read before hide, which takes the activation away; the owner is activated only if this
    // window had it.
    const bool wasActive = isActiveWindow();
    hide();
    shown_ = false;
    if (owner_ && wasActive)
        owner_->activateWindow();
    owner_ = nullptr;
}

void CProgressDlg::OnCancel()
{
    cancelled = true;
    Close();
    setResult(QDialog::Rejected);
}
