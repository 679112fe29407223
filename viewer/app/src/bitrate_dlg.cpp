/*
 * Offers the table rates in an editable combo box and hands the chosen one to a replaceable setter
 * as a table index. The constructor fills the box from the current rate; accept() turns the text
 * back into an index, and only text that yields one closes the dialog through OK.
 */
#include "bitrate_dlg.h"

#include "dictora/bitrate.h"
#include "obexa/obexa.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CBitrateDlg::CBitrateDlg(int32_t net, int kbit, QWidget* parent, Setter setter)
    : QDialog(parent), net_(net), setter_(std::move(setter))
{
    setWindowTitle(QStringLiteral("Initialize Bitrate"));
    // An empty std::function would throw when called, so the default is put in before accept() can
    // run.
    if (!setter_) {
        setter_ = [](int32_t net, uint32_t index) { return canCalSetBaudrate(net, index); };
    }
    rate_ = new QComboBox(this);
    rate_->setObjectName(QStringLiteral("control1048"));
    rate_->setEditable(true);
    rate_->addItems(dictora::bitrateChoices());
    // Choosing an entry overwrites the edit text, so the exact text of the current rate is set
    // afterwards. It also shows when no entry matches.
    rate_->setCurrentIndex(rate_->findText(dictora::bitrateDialogText(kbit), Qt::MatchStartsWith));
    rate_->setEditText(dictora::bitrateDialogText(kbit));
    auto* row = new QHBoxLayout;
    row->addWidget(rate_, 1);
    row->addWidget(new QLabel(QStringLiteral("kbit/s"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("control1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("control2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CBitrateDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBitrateDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

QString CBitrateDlg::text() const
{
    return rate_->currentText();
}

void CBitrateDlg::setText(const QString& text)
{
    rate_->setEditText(text);
}

void CBitrateDlg::accept()
{
    const auto index = dictora::bitrateIndexFromText(text());
    if (!index) {
        return;
    }
    const int32_t result = setter_(net_, *index);
    // A non-zero result is reported only by the text "-1"; the dialog closes as accepted either
    // way, so a caller must look at text() to tell.
    rate_->setEditText(result == 0 ? rate_->currentText() : QStringLiteral("-1"));
    QDialog::accept();
}
