/*
 * Shows a modeless notice and paints it at once, before control returns to the event loop.
 */
#include "widgets/wait_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

CLoadingSendListDlg::CLoadingSendListDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Loading Send List ..."), this));
}

void CLoadingSendListDlg::ShowNow()
{
    show();
    repaint();
    // User input stays queued, so no click or key is handled in here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
