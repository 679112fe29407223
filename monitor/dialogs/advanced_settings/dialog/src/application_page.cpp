/*
 * Builds and runs the page for the Id description file, the frame count and the process priority.
 * Load fills the controls, and the three getters read them back without keeping a copy. Typed and
 * stepped frame counts both pass through the shared clamping rules, with a message when finished
 * typing had to be corrected. The two file buttons put a chosen or newly written path into the
 * file field, and a cancelled or failed attempt leaves that field alone.
 */
#include "advanced_settings_pages.h"

#include "dialogs/advanced_settings_edit.h"
#include "dialogs/control_name.h"
#include "win/messagebox.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr const char* kTextFilter = "Text files (*.txt);;All files (*)";
constexpr const char* kPatternCaption = "Generate Id description pattern file";
}  // namespace

CApplicationPage::CApplicationPage(bool showPriority, bool linMode, QWidget* parent)
    : QWidget(parent), linMode_(linMode)
{
    auto* mapping = new QGroupBox(QStringLiteral("Text description mapping for identifiers:"), this);
    file_ = Named(new QLineEdit(mapping), 1163);
    auto* fileLabel = new QLabel(QStringLiteral("&File:"), mapping);
    fileLabel->setBuddy(file_);
    auto* browse = Named(new QPushButton(QStringLiteral("..."), mapping), 1164);
    auto* generate = Named(new QPushButton(QStringLiteral("&Generate pattern file ..."), mapping), 1165);
    auto* mappingGrid = new QGridLayout(mapping);
    mappingGrid->addWidget(fileLabel, 0, 0);
    mappingGrid->addWidget(file_, 0, 1);
    mappingGrid->addWidget(browse, 0, 2);
    mappingGrid->addWidget(generate, 1, 1, 1, 2, Qt::AlignRight);

    auto* memory = new QGroupBox(QStringLiteral("Memory allocation for scroll back and trigger:"), this);
    frames_ = Named(new QLineEdit(memory), 1167);
    // Digits or nothing at all are accepted, so editingFinished also arrives for an empty field.
    // Empty text reads as 0 and is then raised to the minimum.
    frames_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), frames_));
    auto* framesLabel = new QLabel(QStringLiteral("&Maximum number of frames:"), memory);
    framesLabel->setBuddy(frames_);
    // The up-down control: its arrows step the edit's value; its own
    // position plays no part.
    auto* upDown = Named(new QScrollBar(Qt::Vertical, memory), 1168);
    // Resting in the middle of 0 to 2 leaves the bar room to move both ways, so neither arrow is
    // at its end.
    upDown->setRange(0, 2);
    upDown->setValue(1);
    upDown->setFixedHeight(frames_->sizeHint().height());
    // Without focus of its own, the bar does not take it from the edit when clicked, which would
    // end the editing and start the range check in the middle of stepping.
    upDown->setFocusPolicy(Qt::NoFocus);
    connect(upDown, &QScrollBar::actionTriggered, this, [this, upDown](int action) {
        // On a vertical bar the upper arrow is the subtracting action, so it is the one that
        // raises the count. Page clicks and dragging are ignored.
        if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderSingleStepAdd)
            step(action == QAbstractSlider::SliderSingleStepSub);
        // Puts the bar back in the middle after whatever action moved it, ready for the next click
        // in either direction.
        upDown->setSliderPosition(1);
    });
    auto* memoryRow = new QHBoxLayout(memory);
    memoryRow->addWidget(framesLabel);
    memoryRow->addWidget(frames_);
    memoryRow->addWidget(upDown);

    auto* priorityGroup =
        Named(new QGroupBox(QStringLiteral("&Application priority (temporary setting only):"), this), 1192);
    // Needs as many entries as priority_, in the order of the priority values.
    const char* names[] = {"Normal (recommended)", "Raised", "High"};
    auto* priorityRows = new QVBoxLayout(priorityGroup);
    for (std::size_t i = 0; i < priority_.size(); ++i) {
        priority_[i] = Named(new QRadioButton(QString::fromLatin1(names[i]), priorityGroup), 1169 + int(i));
        priorityRows->addWidget(priority_[i]);
    }
    // The buttons exist even when the group is hidden, so a loaded priority still comes back from
    // Priority unchanged.
    priorityGroup->setVisible(showPriority);

    connect(frames_, &QLineEdit::editingFinished, this, &CApplicationPage::checkFrames);
    connect(browse, &QPushButton::clicked, this, &CApplicationPage::browse);
    connect(generate, &QPushButton::clicked, this, &CApplicationPage::generatePattern);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mapping);
    layout->addWidget(memory);
    layout->addWidget(priorityGroup);
    layout->addStretch();
}

void CApplicationPage::Load(std::uint32_t frames, std::int32_t priority, const std::string& id2description)
{
    frames_->setText(QString::number(ClampBackBuffer(frames)));
    // A value outside 0 to 2 checks no button. On a fresh page Priority then reports 0, the normal
    // setting.
    if (priority >= 0 && priority < int(priority_.size()))
        priority_[std::size_t(priority)]->setChecked(true);
    file_->setText(QString::fromStdString(id2description));
}

std::uint32_t CApplicationPage::Frames() const
{
    // Clamps silently, so a caller gets a usable count even if the field still holds unfinished or
    // out-of-range text. A number too large for 64 bits reads as 0 and gives the minimum.
    return advanced_edit::CheckFrames(frames_->text().toLongLong()).frames;
}

std::int32_t CApplicationPage::Priority() const
{
    for (std::size_t i = 0; i < priority_.size(); ++i)
        if (priority_[i]->isChecked())
            return std::int32_t(i);
    return 0;
}

std::string CApplicationPage::IdDescription() const
{
    return file_->text().toStdString();
}

void CApplicationPage::step(bool up)
{
    // Stepping starts from the clamped value: with 500 typed, the up arrow counts from 1000 and
    // shows 5000.
    frames_->setText(QString::number(advanced_edit::StepFrames(Frames(), up)));
}

void CApplicationPage::checkFrames()
{
    const advanced_edit::FramesCheck check = advanced_edit::CheckFrames(frames_->text().toLongLong());
    if (!check.adjustedTo)
        return;
    // The corrected number goes in before the message opens. If the field finishes editing again
    // because focus moves, the check finds a valid value and stays quiet.
    frames_->setText(QString::number(check.frames));
    frames_->setFocus();
    win::MessageBox(
        this,
        QStringLiteral("Memory allocation for scroll back and trigger:\n\nInput value has been adjusted to ") +
            QString::fromLatin1(check.adjustedTo),
        QStringLiteral("Advanced settings"), win::MB_OK);
}

void CApplicationPage::browse()
{
    QFileDialog chooser(this);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setDefaultSuffix(QStringLiteral("txt"));
    chooser.setNameFilter(QString::fromLatin1(kTextFilter));
    // Starts from the file already named in the field.
    chooser.selectFile(file_->text());
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        file_->setText(chooser.selectedFiles().first());
}

void CApplicationPage::generatePattern()
{
    QFileDialog chooser(this, QString::fromLatin1(kPatternCaption));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(QStringLiteral("txt"));
    chooser.setNameFilter(QString::fromLatin1(kTextFilter));
    // The same flag picks the suggested name here and the table layout in WritePatternFile, so the
    // two match.
    chooser.selectFile(linMode_ ? QStringLiteral("Id2DescriptionLin.txt") : QStringLiteral("Id2Description.txt"));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString path = chooser.selectedFiles().first();
    // Writing comes before the field is changed, so a failure keeps the earlier path selected.
    if (!advanced_edit::WritePatternFile(path.toStdString(), linMode_)) {
        win::MessageBox(this, QStringLiteral("An error occurred during creation of the file."),
                        QString::fromLatin1(kPatternCaption), win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    file_->setText(path);
    // The desktop's opener takes the path as one argument; no shell sees it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    win::MessageBox(this, QStringLiteral("A pattern file was created and selected."),
                    QString::fromLatin1(kPatternCaption), win::MB_OK | win::MB_ICONINFORMATION);
}
