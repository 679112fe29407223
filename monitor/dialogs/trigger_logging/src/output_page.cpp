/*
 * Builds the file output page and carries its values between the widgets and the same field struct
 * the trigger pages use. Typing a file name selects logging, and typing a split value ticks its
 * box, unless filling is set. The split, date and circular boxes decide whether the circular and
 * append options are enabled; that rule runs on each toggle and at the end of a load.
 */
#include "trigger_logging_pages.h"

#include "dialogs/accepting_edit.h"
#include "dialogs/control_name.h"
#include "dialogs/log_file_dialog.h"
#include "dialogs/trigger_logging_input.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using dialogs::TriggerLoggingFields;

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

std::string text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

COutputPage::COutputPage(bool linMode, bool loggingOnly, QWidget* parent) : TriggerPage(parent), linMode_(linMode)
{
    // This button and the next stay children of the page, so Qt's auto-exclusion lets only one of
    // them be on.
    noOutput_ = Named(new QRadioButton(QStringLiteral("No file output"), this), 1116);
    logToFile_ = Named(new QRadioButton(QStringLiteral("Log to file:"), this), 1117);
    fileName_ = Named(new QLineEdit(this), 1153);
    auto* browse = Named(new QPushButton(QStringLiteral("..."), this), 1113);
    convert_ = check(1118, "Convert to text file");
    prependDate_ = check(1157, "Prepend date and time:");
    overwrite_ = check(1156, "Overwrite");
    // The hidden box is still loaded and stored, so the overwrite flag survives a pass through the
    // page unchanged.
    overwrite_->hide();
    append_ = check(1158, "Append");
    splitNumber_ = check(1120, "Split after number of frames:");
    splitNumberValue_ = numberEdit(1114, splitNumber_);
    splitSize_ = check(1121, "Split after file size (KB):");
    splitSizeValue_ = numberEdit(1115, splitSize_);
    splitDuration_ = check(1195, "Split after duration (h:mm:ss):");
    splitDurationValue_ = Named(
        new AcceptingEdit([](const QString& t) { return dialogs::IsValidDurationInput(t.toStdString()); }, this), 1196);
    circular_ = check(1197, "Circular overwrite, maximum files:");
    circularValue_ = numberEdit(1198, circular_);
    noOutput_->setVisible(!loggingOnly);

    // numberEdit makes a plain line edit, while the duration needs an input rule, so its link to
    // the box is made here.
    connect(splitDurationValue_, &QLineEdit::textChanged, this, [this](const QString& value) {
        if (!filling)
            splitDuration_->setChecked(!value.isEmpty());
    });
    // Any edit of the name selects logging, even one that empties it.
    connect(fileName_, &QLineEdit::textChanged, this, [this] {
        if (!filling)
            logToFile_->setChecked(true);
    });
    connect(browse, &QPushButton::clicked, this, &COutputPage::chooseFile);
    // append_ is not in the list because no other option depends on it.
    for (QCheckBox* box : {splitNumber_, splitSize_, splitDuration_, prependDate_, circular_})
        connect(box, &QCheckBox::toggled, this, &COutputPage::applyEnablingRules);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(logToFile_);
    fileRow->addWidget(fileName_, 1);
    fileRow->addWidget(browse);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionRows = new QVBoxLayout(options);
    optionRows->addWidget(convert_);
    optionRows->addWidget(prependDate_);
    optionRows->addWidget(append_);
    auto* split = new QGroupBox(QStringLiteral("Split files"), this);
    auto* grid = new QGridLayout(split);
    grid->addWidget(splitNumber_, 0, 0);
    grid->addWidget(splitNumberValue_, 0, 1);
    grid->addWidget(splitSize_, 1, 0);
    grid->addWidget(splitSizeValue_, 1, 1);
    grid->addWidget(splitDuration_, 2, 0);
    grid->addWidget(splitDurationValue_, 2, 1);
    grid->addWidget(circular_, 3, 0);
    grid->addWidget(circularValue_, 3, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(noOutput_);
    layout->addLayout(fileRow);
    layout->addWidget(options);
    layout->addWidget(split);
    layout->addStretch();
}

// Changes only what is enabled, not what is ticked: a disabled box keeps its tick, and Store reads
// it. The circular tick is itself an input for append_, so circular_ is among the boxes that
// trigger this method.
void COutputPage::applyEnablingRules()
{
    const bool number = splitNumber_->isChecked();
    const bool duration = splitDuration_->isChecked();
    const bool size = splitSize_->isChecked();
    const bool circular = dialogs::CircularOverwriteEnabled(number, duration, size);
    circular_->setEnabled(circular);
    circularValue_->setEnabled(circular);
    append_->setEnabled(
        dialogs::AppendEnabled(prependDate_->isChecked(), circular_->isChecked(), number, duration, size));
}

void COutputPage::chooseFile()
{
    CLogFileDialog chooser(this, linMode_, fileName_->text(), text(initialFolder));
    // Cancelling leaves the name as it was. A new name goes through the textChanged handler, which
    // selects logging.
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        fileName_->setText(chooser.selectedFiles().first());
}

// Needs filling set by the caller, or loaded texts would tick boxes and select logging against the
// stored flags.
void COutputPage::Load(const TriggerLoggingFields& fields)
{
    // When "No file output" is on and logging is loaded, Qt ignores this uncheck of an exclusive
    // button; checking logToFile_ next then switches it off.
    noOutput_->setChecked(!fields.logToFile);
    logToFile_->setChecked(fields.logToFile);
    fileName_->setText(text(fields.fileName));
    convert_->setChecked(fields.convert);
    prependDate_->setChecked(fields.prependDate);
    overwrite_->setChecked(fields.overwrite);
    append_->setChecked(fields.append);
    splitNumber_->setChecked(fields.splitNumberCheck);
    splitNumberValue_->setText(text(fields.splitNumber));
    splitSize_->setChecked(fields.splitSizeCheck);
    splitSizeValue_->setText(text(fields.splitSize));
    splitDuration_->setChecked(fields.splitDurationCheck);
    splitDurationValue_->Load(text(fields.splitDuration));
    circular_->setChecked(fields.splitCircularCheck);
    circularValue_->setText(text(fields.splitCircular));
    // Boxes that already had the loaded state emit no toggled, so the rule is applied once more on
    // the complete set.
    applyEnablingRules();
}

// Writes the output fields only and leaves the trigger fields in the struct untouched.
void COutputPage::Store(TriggerLoggingFields& fields) const
{
    // Taken from the "No file output" button, so logging is stored whenever that one is off, also
    // when it is hidden.
    fields.logToFile = !noOutput_->isChecked();
    fields.fileName = text(fileName_);
    fields.convert = convert_->isChecked();
    fields.prependDate = prependDate_->isChecked();
    fields.overwrite = overwrite_->isChecked();
    fields.append = append_->isChecked();
    fields.splitNumberCheck = splitNumber_->isChecked();
    fields.splitNumber = text(splitNumberValue_);
    fields.splitSizeCheck = splitSize_->isChecked();
    fields.splitSize = text(splitSizeValue_);
    fields.splitDurationCheck = splitDuration_->isChecked();
    fields.splitDuration = text(splitDurationValue_);
    fields.splitCircularCheck = circular_->isChecked();
    fields.splitCircular = text(circularValue_);
}
