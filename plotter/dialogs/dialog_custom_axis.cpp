/*
 * Lets the user set range, step, visibility and grid of the left and right value axis on two tabs.
 * The constructor fills the pages from the caller's settings, prepare applies the flags, and OK or
 * Apply checks both pages, writes the values back through the caller's pointers and then emits
 * signalApplyAxisSettings. The rules for numbers and grid boxes come from axis_rules; the slots
 * here only carry their results to the widgets.
 */
#include "dialogs/dialog_custom_axis.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cfloat>

#include "dialogs/axis_rules.h"

void Ui_ValueAxisTabPage::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("ValueAxisTabPage"));
    page->setWindowTitle(QStringLiteral("Value Axis Tab Page"));
    page->resize(296, 123);
    lineEditMin = new QLineEdit(QStringLiteral("-100"), page);
    lineEditMin->setObjectName(QStringLiteral("lineEditMin"));
    lineEditMax = new QLineEdit(QStringLiteral("+100"), page);
    lineEditMax->setObjectName(QStringLiteral("lineEditMax"));
    lineEditStep = new QLineEdit(QStringLiteral("10"), page);
    lineEditStep->setObjectName(QStringLiteral("lineEditStep"));
    checkBoxAxisVisible = new QCheckBox(QStringLiteral("Axis visible"), page);
    checkBoxAxisVisible->setObjectName(QStringLiteral("checkBoxAxisVisible"));
    checkBoxAxisVisible->setChecked(true);
    // Locked as checked by default, which suits the left axis; the dialog unlocks the box on the
    // right page.
    checkBoxAxisVisible->setEnabled(false);
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    checkBoxGrid = new QCheckBox(QStringLiteral("Grid && Cross line"), page);
    checkBoxGrid->setObjectName(QStringLiteral("checkBoxGrid"));

    auto* grid = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Minimum:", lineEditMin}, {"Maximum:", lineEditMax}, {"Scale Step:", lineEditStep}};
    int row = 0;
    for (const auto& [text, edit] : rows) {
        auto* label = new QLabel(QLatin1String(text), page);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(checkBoxAxisVisible);
    boxes->addWidget(checkBoxGrid);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addLayout(boxes);
    layout->addStretch();
    // An axis that is not shown can't carry the grid. on_checkBoxAxisVisible_toggled also clears
    // the box, so it is never left checked but greyed out after a switch.
    QObject::connect(checkBoxAxisVisible, &QCheckBox::toggled, checkBoxGrid, &QWidget::setEnabled);
}

ValueAxisTabPage::ValueAxisTabPage(QWidget* parent) : QWidget(parent)
{
    form.setupUi(this);
    // The validators only limit typing. Whether the minimum lies below the maximum and the step
    // fits is decided by checkAxisPage when the values are stored.
    auto* any = new QDoubleValidator(-DBL_MAX, DBL_MAX, 16, this);
    auto* positive = new QDoubleValidator(0, DBL_MAX, 16, this);
    form.lineEditMin->setValidator(any);
    form.lineEditMax->setValidator(any);
    form.lineEditStep->setValidator(positive);
    for (QLineEdit* edit : {form.lineEditMin, form.lineEditMax, form.lineEditStep})
        edit->installEventFilter(this);
    connect(form.checkBoxAxisVisible, &QCheckBox::toggled, this, &ValueAxisTabPage::on_checkBoxAxisVisible_toggled);
}

void ValueAxisTabPage::on_checkBoxAxisVisible_toggled(bool on)
{
    if (!on)
        form.checkBoxGrid->setChecked(false);
}

// Makes a mouse click into a number field select its whole text, so that typing replaces it.
// selecting_ is shared by the three fields and holds from the focus change until the button is
// released.
bool ValueAxisTabPage::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
        // Delayed by one turn of the event loop: the press that gave the focus is still to be
        // handled and would set the cursor and drop the selection.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        selecting_ = true;
    } else if (selecting_ && event->type() == QEvent::MouseMove) {
        // Swallowed, since even a small movement with the button down would start a new selection.
        return true;
    } else if (selecting_ && event->type() == QEvent::MouseButtonRelease) {
        // The release itself still reaches the field; from here on, dragging selects text as
        // usual.
        selecting_ = false;
    }
    return QObject::eventFilter(watched, event);
}

void Ui_formCustomAxis::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("formCustomAxis"));
    dialog->setWindowTitle(QStringLiteral("Value Axis Viewport"));
    tabWidget = new QTabWidget(dialog);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    checkBoxFitScaleToViewport =
        new QCheckBox(QStringLiteral("Recalculate scaling of all curves to fit the entire axis viewport"), dialog);
    checkBoxFitScaleToViewport->setObjectName(QStringLiteral("checkBoxFitScaleToViewport"));
    buttonOk = new QPushButton(QStringLiteral("&OK"), dialog);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    pushButtonApply = new QPushButton(QStringLiteral("Apply"), dialog);
    pushButtonApply->setObjectName(QStringLiteral("pushButtonApply"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    buttons->addWidget(pushButtonApply);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(tabWidget);
    layout->addWidget(checkBoxFitScaleToViewport);
    layout->addLayout(buttons);
    QObject::connect(buttonOk, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Both pointers are kept and written on OK and Apply, so their targets must outlive the dialog.
// Either may be null: the pages then start with their built-in texts, or the rescale choice is not
// passed back.
MDialogCustomAxis::MDialogCustomAxis(QWidget* parent, std::array<CustomAxisSetting, 2>* settings, bool* fitScales)
    : QDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint), settings_(settings),
      fitScales_(fitScales)
{
    form_.setupUi(this);
    // Created without a parent; addTab hands them to the tab widget, which deletes them.
    left_ = new ValueAxisTabPage;
    right_ = new ValueAxisTabPage;
    form_.tabWidget->addTab(left_, tr("Left"));
    form_.tabWidget->addTab(right_, tr("Right"));
    right_->form.checkBoxAxisVisible->setEnabled(true);
    right_->form.checkBoxAxisVisible->setChecked(false);
    if (settings_) {
        ValueAxisTabPage* pages[2] = {left_, right_};
        for (int i = 0; i < 2; ++i) {
            const CustomAxisSetting& s = (*settings_)[std::size_t(i)];
            pages[i]->form.lineEditMin->setText(axisNumberText(s.min));
            pages[i]->form.lineEditMax->setText(axisNumberText(s.max));
            pages[i]->form.lineEditStep->setText(axisNumberText(s.step));
            // The left axis is shown whatever its stored flag says.
            pages[i]->form.checkBoxAxisVisible->setChecked(i == 0 || s.show);
            pages[i]->form.checkBoxGrid->setChecked(s.grid);
        }
    }
    // Connected only after the pages are filled, so that the two grid boxes don't switch each
    // other halfway through loading. The direct call of slotGridCheckRight then brings them into
    // line once.
    connect(left_->form.checkBoxGrid, &QCheckBox::stateChanged, this, &MDialogCustomAxis::slotGridCheckLeft);
    connect(right_->form.checkBoxGrid, &QCheckBox::stateChanged, this, &MDialogCustomAxis::slotGridCheckRight);
    connect(right_->form.checkBoxAxisVisible, &QCheckBox::stateChanged, this, &MDialogCustomAxis::slotGridCheckRight);
    connect(form_.pushButtonApply, &QPushButton::clicked, this, &MDialogCustomAxis::on_pushButtonApply_clicked);
    slotGridCheckRight();
    // Only the height is fixed; the width can still be changed.
    setFixedHeight(sizeHint().height());
}

// Applies the start tab and the flags, which execDialog does just before showing the dialog. A
// plain exec() would skip them.
void MDialogCustomAxis::prepare()
{
    if (initialTab_ > 0)
        form_.tabWidget->setCurrentWidget(right_);
    if (flags_ & RightAxisInUse) {
        // A right axis in use must stay visible, so the box is checked and locked. Checking it
        // also frees the right grid box through the connected slots.
        right_->form.checkBoxAxisVisible->setChecked(true);
        right_->form.checkBoxAxisVisible->setEnabled(false);
    }
    if (flags_ & NoRescaling) {
        // Cleared as well as locked, so that storeSettings passes back false.
        form_.checkBoxFitScaleToViewport->setChecked(false);
        form_.checkBoxFitScaleToViewport->setEnabled(false);
    }
}

int MDialogCustomAxis::execDialog()
{
    prepare();
    return exec();
}

// Keeps the grid on one side: clearing the left box checks the right one. That calls
// slotGridCheckRight, which finds the left box already clear; as setChecked signals only real
// changes, the two slots come to rest.
void MDialogCustomAxis::slotGridCheckLeft()
{
    const GridBoxes boxes =
        gridAfterLeftChange(left_->form.checkBoxGrid->isChecked(), right_->form.checkBoxAxisVisible->isChecked());
    right_->form.checkBoxGrid->setChecked(boxes.rightChecked);
}

// With the right axis hidden the left box is checked and locked, so the grid can't be lost. With
// it visible and its grid on, the left box is cleared but can be clicked.
void MDialogCustomAxis::slotGridCheckRight()
{
    const GridBoxes boxes =
        gridAfterRightChange(right_->form.checkBoxGrid->isChecked(), right_->form.checkBoxAxisVisible->isChecked());
    left_->form.checkBoxGrid->setChecked(boxes.leftChecked);
    left_->form.checkBoxGrid->setEnabled(boxes.leftEnabled);
}

// Reads both pages into local copies first and writes to the caller only when both are valid, so a
// mistake on the right page doesn't leave the left axis changed. Returns false if nothing was
// stored.
bool MDialogCustomAxis::storeSettings()
{
    ValueAxisTabPage* pages[2] = {left_, right_};
    CustomAxisSetting read[2];
    bool failed = false;
    for (int i = 0; i < 2; ++i) {
        Ui_ValueAxisTabPage& f = pages[i]->form;
        AxisPageTexts texts{f.lineEditMin->text(), f.lineEditMax->text(), f.lineEditStep->text()};
        // After the first failure the other page is not judged, only its commas become points, so
        // its step is not replaced.
        const AxisPageCheck check = failed ? AxisPageCheck::Valid : checkAxisPage(texts, &read[i]);
        if (failed)
            for (QString* text : {&texts.min, &texts.max, &texts.step})
                text->replace(QLatin1Char(','), QLatin1Char('.'));
        // Written back even on failure, which shows the user the suggested step.
        f.lineEditMin->setText(texts.min);
        f.lineEditMax->setText(texts.max);
        f.lineEditStep->setText(texts.step);
        if (failed || check == AxisPageCheck::Valid)
            continue;
        failed = true;
        if (check == AxisPageCheck::StepTooLarge) {
            // The suggested step is shown selected, ready to be confirmed with OK or typed over.
            form_.tabWidget->setCurrentWidget(pages[i]);
            f.lineEditStep->setFocus();
            f.lineEditStep->selectAll();
        }
    }
    if (failed)
        return false;
    if (settings_) {
        for (int i = 0; i < 2; ++i) {
            // checkAxisPage fills only the three numbers, so both flags must be added before the
            // copy.
            read[i].show = pages[i]->form.checkBoxAxisVisible->isChecked();
            read[i].grid = pages[i]->form.checkBoxGrid->isChecked();
            (*settings_)[std::size_t(i)] = read[i];
        }
    }
    if (fitScales_)
        *fitScales_ = form_.checkBoxFitScaleToViewport->isChecked();
    return true;
}

void MDialogCustomAxis::accept()
{
    if (!storeSettings())
        return;
    // Sent after storing, so a receiver that reads the settings finds the new values. When storing
    // fails, the dialog stays open and nothing is sent.
    emit signalApplyAxisSettings();
    QDialog::accept();
}

void MDialogCustomAxis::on_pushButtonApply_clicked()
{
    if (storeSettings())
        emit signalApplyAxisSettings();
}
