/*
 * Builds a modal dialog that turns two points, a raw range and the scaled range it maps to, into a
 * scale and an offset. The caller stores a row and six texts, then calls prepareAndExec, which
 * fills missing ranges before the dialog opens. Calc and OK both run slotCalculate, which reads
 * the line edits, computes and writes the texts back. OK closes the dialog only after a usable
 * calculation and then emits the row, and the receiver fetches the results through fields(). The
 * line edits are the only store of the texts.
 */
#include "tables/dialog_scale_offset.h"

#include <QDoubleValidator>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "win/messagebox.h"

namespace {

// Every range field starts at "0.0", so until other texts are set the raw range is empty and OK is
// refused.
QLineEdit* rangeField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(QStringLiteral("0.0"), parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(50);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Must run before any member is used, because the pointers hold no value until then. The widgets
// become children of dialog, which deletes them, so the pointers must not outlive it.
void Ui_DialogScaleOffset::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("DialogScaleOffset"));
    dialog->resize(492, 112);
    dialog->setWindowTitle(QStringLiteral("MyDialog"));
    lineEditRawMin = rangeField(dialog, "lineEditRawMin");
    lineEditRawMax = rangeField(dialog, "lineEditRawMax");
    lineEditMin = rangeField(dialog, "lineEditMin");
    lineEditMax = rangeField(dialog, "lineEditMax");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Raw Value:"), dialog), 0, 0);
    grid->addWidget(buddyLabel(QStringLiteral("Min"), lineEditRawMin, dialog), 0, 1);
    grid->addWidget(lineEditRawMin, 0, 2);
    grid->addWidget(buddyLabel(QStringLiteral("Max"), lineEditRawMax, dialog), 0, 3);
    grid->addWidget(lineEditRawMax, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Scaled Value:"), dialog), 1, 0);
    grid->addWidget(buddyLabel(QStringLiteral("Min"), lineEditMin, dialog), 1, 1);
    grid->addWidget(lineEditMin, 1, 2);
    grid->addWidget(buddyLabel(QStringLiteral("Max"), lineEditMax, dialog), 1, 3);
    grid->addWidget(lineEditMax, 1, 4);

    lineEditScale = new QLineEdit(dialog);
    lineEditScale->setObjectName(QStringLiteral("lineEditScale"));
    lineEditOffset = new QLineEdit(dialog);
    lineEditOffset->setObjectName(QStringLiteral("lineEditOffset"));
    for (QLineEdit* edit : {lineEditScale, lineEditOffset}) {
        edit->setReadOnly(true);
        QPalette palette = edit->palette();
        // palette is a copy, so the grey that marks these computed fields shows only after
        // setPalette hands it back.
        palette.setColor(QPalette::Active, QPalette::Base, QColor(197, 197, 197));
        palette.setColor(QPalette::Inactive, QPalette::Base, QColor(197, 197, 197));
        palette.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
        edit->setPalette(palette);
    }
    auto* line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* result = new QHBoxLayout;
    result->addWidget(buddyLabel(QStringLiteral("Scale"), lineEditScale, dialog));
    result->addWidget(lineEditScale);
    result->addWidget(buddyLabel(QStringLiteral("Offset"), lineEditOffset, dialog));
    result->addWidget(lineEditOffset);

    auto* fields = new QVBoxLayout;
    fields->addLayout(grid);
    fields->addWidget(line);
    fields->addLayout(result);

    buttonOk = new QPushButton(QStringLiteral("&OK"), dialog);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setDefault(true);
    buttonOk->setAutoDefault(true);
    buttonCancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttonCalc = new QPushButton(QStringLiteral("Ca&lc"), dialog);
    buttonCalc->setObjectName(QStringLiteral("buttonCalc"));
    buttonCalc->setAutoDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    buttons->addWidget(buttonCalc);

    auto* top = new QHBoxLayout(dialog);
    top->addLayout(fields);
    top->addLayout(buttons);
    // accept is virtual, so this connection reaches MDialogScaleOffset::accept and its checks
    // although it names the base class.
    QObject::connect(buttonOk, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    QWidget::setTabOrder(lineEditRawMin, lineEditRawMax);
    QWidget::setTabOrder(lineEditRawMax, lineEditMin);
    QWidget::setTabOrder(lineEditMin, lineEditMax);
    QWidget::setTabOrder(lineEditMax, lineEditScale);
    QWidget::setTabOrder(lineEditScale, lineEditOffset);
    QWidget::setTabOrder(lineEditOffset, buttonOk);
    QWidget::setTabOrder(buttonOk, buttonCancel);
    QWidget::setTabOrder(buttonCancel, buttonCalc);
}

MDialogScaleOffset::MDialogScaleOffset(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    form_.setupUi(this);
    // The size hint depends on the finished layout, so this follows setupUi. The width stays
    // adjustable.
    setFixedHeight(sizeHint().height());
    // The validator only limits typing: an empty text or a lone minus sign can remain, and setText
    // bypasses it. That is why slotCalculate still reports whether the texts were numbers.
    auto* validator = new QDoubleValidator(this);
    for (QLineEdit* edit : {form_.lineEditRawMin, form_.lineEditRawMax, form_.lineEditMin, form_.lineEditMax}) {
        edit->setValidator(validator);
        edit->installEventFilter(this);
    }
    connect(form_.buttonCalc, &QPushButton::clicked, this, &MDialogScaleOffset::slotCalculate);
    // Deferred to the event loop, because a setText made right after construction would clear a
    // selection made here.
    QTimer::singleShot(0, form_.lineEditRawMin, &QLineEdit::selectAll);
}

void MDialogScaleOffset::setFields(const ScalingFields& f)
{
    form_.lineEditOffset->setText(f.offset);
    form_.lineEditScale->setText(f.scale);
    form_.lineEditMin->setText(f.valueMin);
    form_.lineEditMax->setText(f.valueMax);
    form_.lineEditRawMin->setText(f.rawMin);
    form_.lineEditRawMax->setText(f.rawMax);
}

ScalingFields MDialogScaleOffset::fields() const
{
    // The order must match the members of ScalingFields. All six are strings, so a swapped pair
    // would compile unnoticed.
    return {form_.lineEditRawMin->text(), form_.lineEditRawMax->text(), form_.lineEditMin->text(),
            form_.lineEditMax->text(),    form_.lineEditScale->text(),  form_.lineEditOffset->text()};
}

// Cancel leaves the edited texts in the fields but emits no signal, so nothing reaches the table.
int MDialogScaleOffset::prepareAndExec()
{
    ScalingFields f = fields();
    completeScalingRanges(f);
    setFields(f);
    return exec();
}

// Returns whether the range texts were numbers, not whether the scale is usable: equal raw ends
// also return true and are kept in rawRangeEmpty_ for accept. The fields are rewritten even on
// failure.
bool MDialogScaleOffset::slotCalculate()
{
    ScalingFields f = fields();
    const ScalingResult result = calculateScaling(f);
    setFields(f);
    rawRangeEmpty_ = result.rawRangeEmpty;
    return result.allNumbers;
}

void MDialogScaleOffset::accept()
{
    if (!slotCalculate())
        return;
    if (rawRangeEmpty_) {
        win::MessageBox(this, tr("Raw Value Min and Max must differ."), windowTitle(),
                        win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    // Emitted before the dialog closes, so a directly connected slot has read the fields by the
    // time exec returns.
    emit signalCalcAccept(row_);
    QDialog::accept();
}

bool MDialogScaleOffset::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
        // Focus arrives before the mouse press, and the press would place the cursor and drop the
        // selection, so selecting waits until the press is handled.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        selectPending_ = true;
    } else if (selectPending_ && event->type() == QEvent::MouseMove) {
        // Moves are swallowed until the button is released, as even a slight drag would replace
        // the full selection.
        return true;
    } else if (selectPending_ && event->type() == QEvent::MouseButtonRelease) {
        selectPending_ = false;
    }
    return QDialog::eventFilter(watched, event);
}
