/*
 * Builds the button row and ties it to the dialog's accept and reject; the buttons get no parent
 * here, because the widget that carries the layout becomes their owner, including of the returned
 * pointer.
 */
#include "widgets/ok_cancel_row.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QPushButton* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout, const QString& cancelText)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("control1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText);
    cancel->setObjectName(QStringLiteral("control2"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return ok;
}
