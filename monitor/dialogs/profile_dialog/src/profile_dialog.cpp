/*
 * Extends Qt's own file dialog with a row of controls and sets it up for loading or saving, as
 * fixed by load_ at construction. The check box is the one added control the user can change, and
 * only when loading; each toggle renames the accept button, and callers read StartChosen and
 * ChosenPath afterwards.
 */
#include "dialogs/profile_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

CProfileDialog::CProfileDialog(bool load, const QString& initialName, const QString& folder, const QString& filter,
                               QWidget* parent)
    : QFileDialog(parent), load_(load)
{
    // The group needs the dialog's own layout.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(load ? QStringLiteral("Load Lumora profile") : QStringLiteral("Save Lumora profile"));
    // A filter such as "Lumora Profiles (*.qrmini);;All (*.*)" becomes two entries.
    setNameFilters(filter.split(QStringLiteral(";;")));
    if (!folder.isEmpty())
        setDirectory(folder);
    if (!initialName.isEmpty())
        selectFile(initialName);
    setAcceptMode(load ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(load ? QFileDialog::ExistingFile : QFileDialog::AnyFile);

    auto* group = new QGroupBox(QStringLiteral("Action"), this);
    auto* row = new QHBoxLayout(group);
    loadButton_ = new QRadioButton(QStringLiteral("Load"), group);
    saveButton_ = new QRadioButton(QStringLiteral("Save (as)"), group);
    start_ = new QCheckBox(QStringLiteral("start"), group);
    row->addWidget(loadButton_);
    row->addWidget(saveButton_);
    row->addWidget(start_);
    row->addStretch();
    loadButton_->setChecked(load);
    saveButton_->setChecked(!load);
    loadButton_->setEnabled(load);
    saveButton_->setEnabled(!load);
    // It is checked when saving too, which is why StartChosen also tests load_.
    start_->setChecked(true);
    start_->setEnabled(load);
    // rowCount is the index just past the last row, so the group goes below the existing rows,
    // across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(group, grid->rowCount(), 0, 1, grid->columnCount());
    connect(start_, &QCheckBox::toggled, this, &CProfileDialog::updateAcceptText);
    // The box was set before the connection, so the first label needs this call.
    updateAcceptText();
}

bool CProfileDialog::StartChosen() const
{
    return load_ && start_->isChecked();
}

QString CProfileDialog::ChosenPath() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

void CProfileDialog::updateAcceptText()
{
    // A double ampersand is shown as one; a single one would mark a shortcut key.
    setLabelText(QFileDialog::Accept, !load_          ? QStringLiteral("Save")
                                      : StartChosen() ? QStringLiteral("Load && Start")
                                                      : QStringLiteral("Load"));
}
