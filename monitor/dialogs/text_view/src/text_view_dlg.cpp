/*
 * Shows a text in a read-only edit with a Close button below it. The public caption and text are
 * copied into the widgets on each show event, so a value set while the dialog is visible appears
 * only at the next show. The show and resize handlers place both widgets through the same layout
 * function.
 */
#include "dialogs/text_view_dlg.h"

#include "dialogs/control_name.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

enum ControlId { kClose = 1, kEdit = 1462 };

constexpr int kMargin = 10;
constexpr int kGap = 50;
constexpr int kButtonDrop = 16;
constexpr QSize kButtonSize(100, 25);
constexpr QSize kMinimumSize(600, 300);
constexpr QSize kInitialSize(668, 484);

}  // namespace

TextViewLayout LayOutTextView(const QSize& client, int left, int top, int gap)
{
    // With a client of 668 x 484, margins of 10 and a gap of 50, the edit ends at 434 and is 424
    // high; the button starts at 450.
    const int editBottom = client.height() - gap;
    return {QRect(left, top, client.width() - 2 * left, editBottom - top),
            QRect(QPoint(left, editBottom + kButtonDrop), kButtonSize)};
}

CTextViewDlg::CTextViewDlg(QWidget* parent) : QDialog(parent)
{
    edit_ = Named(new QPlainTextEdit(this), kEdit);
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"), edit_->font().pointSize());
    font.setStyleHint(QFont::TypeWriter);
    edit_->setFont(font);
    close_ = Named(new QPushButton(QStringLiteral("&Close"), this), kClose);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);
}

void CTextViewDlg::showEvent(QShowEvent* event)
{
    setWindowTitle(caption);
    edit_->setPlainText(text);
    layOut();
    QDialog::showEvent(event);
}

void CTextViewDlg::resizeEvent(QResizeEvent* event)
{
    layOut();
    QDialog::resizeEvent(event);
}

void CTextViewDlg::layOut()
{
    const TextViewLayout layout = LayOutTextView(size(), kMargin, kMargin, kGap);
    edit_->setGeometry(layout.edit);
    close_->setGeometry(layout.button);
}
