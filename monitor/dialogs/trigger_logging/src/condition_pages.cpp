/*
 * Builds the start and end trigger pages and carries their values between the widgets and a struct
 * of strings and flags. Load fills the widgets, and Store reads them back as typed, without
 * checking them. Both pages share one base with a frame condition (ID range, length, data, mask,
 * differ) and an event condition. Typing into a field ticks the box of its condition; the filling
 * flag holds this back while code, not the user, changes the fields.
 */
#include "trigger_logging_pages.h"

#include "dialogs/accepting_edit.h"
#include "dialogs/control_name.h"
#include "dialogs/event_trigger_dlg.h"
#include "dialogs/trigger_logging_input.h"
#include "processing/cell_detail_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using dialogs::FrameBlockFields;
using dialogs::TriggerLoggingFields;

namespace {

constexpr int kBit29 = 1147, kRtr = 1148, kFrom = 1127, kTo = 1128, kLen = 1129, kClearFields = 1146;
// Each of the three rows takes eight consecutive ids: data 1130 to 1137, mask 1138 to 1145, differ
// 1463 to 1470.
constexpr int kFirstData = 1130, kFirstMask = 1138, kFirstDiffer = 1463;
constexpr int kLastMask = 1145;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

std::string text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// A complete field moves the focus on as a Tab key would.
void advanceFocus(QWidget* field)
{
    // sendEvent delivers the key before it returns and takes no ownership, so the event can live
    // on the stack.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &tab);
}

}  // namespace

// Fixes the width at the given number of zeros in the current font plus 14 pixels. It limits the
// width only, not the number of characters, and a later font change does not adjust it.
void fitDigits(QLineEdit* edit, int digits)
{
    constexpr int kFrame = 14;
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + kFrame);
}

QCheckBox* TriggerPage::check(int id, const char* label)
{
    return Named(new QCheckBox(QString::fromLatin1(label), this), id);
}

// Ties a number field to its box: any text ticks the box and emptying the field unticks it. No
// input rule is set here, so letters are taken too and reach Store as typed.
QLineEdit* TriggerPage::numberEdit(int id, QCheckBox* box)
{
    auto* edit = Named(new QLineEdit(this), id);
    fitDigits(edit, 11);
    connect(edit, &QLineEdit::textChanged, this, [this, box](const QString& value) {
        if (!filling)
            box->setChecked(!value.isEmpty());
    });
    return edit;
}

CConditionPage::CConditionPage(int frameBoxId, int eventBoxId, bool linMode, QWidget* parent)
    : TriggerPage(parent), linMode_(linMode)
{
    frameBox_ = check(frameBoxId, "Frame:");
    eventBox_ = check(eventBoxId, "VYLAN event ...");
    frameBlock_ = buildFrameBlock();
    // clicked is not emitted by setChecked, so loading a page neither opens the event editor nor
    // runs conditionBoxClicked.
    connect(frameBox_, &QCheckBox::clicked, this, [this] { conditionBoxClicked(); });
    connect(eventBox_, &QCheckBox::clicked, this, [this] {
        EditEventCondition(eventBox_, this, event, linMode_);
        // Runs after the editor, which is handed the box, so that the state it leaves there is the
        // one read.
        conditionBoxClicked();
    });
}

// Makes a field for one hex byte. Each accepted change ticks the frame box; with advance set, "1"
// keeps the focus and "1F" passes it on.
AcceptingEdit* CConditionPage::byteEdit(int id, bool advance)
{
    auto* edit = Named(
        new AcceptingEdit([](const QString& t) { return dialogs::IsValidHexByteInput(t.toStdString()); }, this), id);
    edit->setMaxLength(2);
    fitDigits(edit, 3);
    connect(edit, &AcceptingEdit::accepted, this, [this, edit, advance](const QString& value) {
        if (filling)
            return;
        frameEdited();
        // Two digits move on to the next field, as a Tab would.
        if (advance && value.size() == 2)
            advanceFocus(edit);
    });
    return edit;
}

QWidget* CConditionPage::buildFrameBlock()
{
    auto* block = new QWidget(this);
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto idRule = [](const QString& t) { return dialogs::IsValidIdInput(t.toStdString()); };
    from_ = Named(new AcceptingEdit(idRule, block), kFrom);
    to_ = Named(new AcceptingEdit(idRule, block), kTo);
    len_ = Named(new QLineEdit(block), kLen);
    len_->setMaxLength(1);
    fitDigits(from_, 11);
    fitDigits(to_, 11);
    fitDigits(len_, 2);
    bit29_ = Named(new QCheckBox(QStringLiteral("29-Bit"), block), kBit29);
    rtr_ = Named(new QCheckBox(linMode_ ? QStringLiteral("Header") : QStringLiteral("RTR"), block), kRtr);
    bit29_->setVisible(!linMode_);
    auto* clear = Named(new QPushButton(QStringLiteral("Clear fields"), block), kClearFields);

    grid->addWidget(new QLabel(QStringLiteral("ID from:"), block), 0, 0);
    grid->addWidget(from_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("to:"), block), 0, 4);
    grid->addWidget(to_, 0, 5, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Len:"), block), 0, 8);
    grid->addWidget(len_, 0, 9);
    grid->addWidget(bit29_, 1, 1, 1, 3);
    grid->addWidget(rtr_, 1, 4, 1, 3);
    grid->addWidget(clear, 1, 7, 1, 3);
    const char* rows[] = {"Data:", "Mask:", "Differ:"};
    for (int row = 0; row < 3; ++row)
        grid->addWidget(new QLabel(QString::fromLatin1(rows[row]), block), row + 2, 0);
    // Added row by row so that the tab order follows the fields.
    for (int i = 0; i < 8; ++i)
        grid->addWidget(data_[std::size_t(i)] = byteEdit(kFirstData + i, true), 2, i + 1);
    // The last mask field, at i = 7 with id 1145, keeps the focus when it is full; all data and
    // differ fields pass it on. The grid makes the fields children of the block, although byteEdit
    // creates them on the page.
    for (int i = 0; i < 8; ++i)
        grid->addWidget(mask_[std::size_t(i)] = byteEdit(kFirstMask + i, kFirstMask + i != kLastMask), 3, i + 1);
    for (int i = 0; i < 8; ++i)
        grid->addWidget(differ_[std::size_t(i)] = byteEdit(kFirstDiffer + i, true), 4, i + 1);
    for (auto* edit : {from_, to_})
        connect(edit, &AcceptingEdit::accepted, this, [this] {
            // The colour is refreshed even while filling; only the ticking of the frame box is
            // held back.
            recolourIds();
            if (!filling)
                frameEdited();
        });
    connect(len_, &QLineEdit::textChanged, this, [this](const QString& value) {
        // Eight is the longest data of a classic frame; the change to it
        // reacts as typed.
        if (value == QLatin1String("9")) {
            // setText enters this handler again with "8", and that inner call ticks the frame box
            // and moves the focus, so the outer one must return without doing so twice. The test
            // stands before the filling check, so a loaded "9" becomes "8" as well.
            len_->setText(QStringLiteral("8"));
            len_->selectAll();
            return;
        }
        if (filling)
            return;
        frameEdited();
        // Emptying the field still counts as an edit of the frame, but the focus stays for the
        // next digit.
        if (!value.isEmpty())
            advanceFocus(len_);
    });
    for (auto* box : {bit29_, rtr_})
        connect(box, &QCheckBox::clicked, this, [this] {
            // The 29-bit choice is part of the ID check, so an ID can turn valid or invalid
            // without its text changing.
            recolourIds();
            if (!filling)
                frameEdited();
        });
    grid->setColumnStretch(10, 1);
    connect(clear, &QPushButton::clicked, this, &CConditionPage::clearFields);
    return block;
}

// Shows an ID that fails validation in red and leaves its text alone, so Store still passes it on.
// The two IDs are judged separately; their order is not compared here.
void CConditionPage::recolourIds()
{
    for (QLineEdit* edit : {static_cast<QLineEdit*>(from_), static_cast<QLineEdit*>(to_)}) {
        const bool valid =
            processing::ValidateIdText(text(edit), bit29_->isChecked(), linMode_) == processing::kIdTextValid;
        QPalette palette = edit->palette();
        // The normal colour is taken from the page, because the edit's own palette may still hold
        // the red of an earlier pass.
        palette.setColor(QPalette::Text, valid ? this->palette().color(QPalette::Text) : QColor(Qt::red));
        edit->setPalette(palette);
    }
}

void CConditionPage::frameEdited()
{
    frameBox_->setChecked(true);
}

// Empties the frame block but leaves the frame box as it is: filling keeps the len_ handler and
// the others from ticking it. The flag is false afterwards whatever it was before, so a call in
// the middle of a load would end the protection early.
void CConditionPage::clearFields()
{
    filling = true;
    from_->Load({});
    to_->Load({});
    len_->clear();
    for (std::size_t i = 0; i < 8; ++i) {
        data_[i]->Load({});
        mask_[i]->Load({});
        differ_[i]->Load({});
    }
    bit29_->setChecked(false);
    rtr_->setChecked(false);
    recolourIds();
    filling = false;
}

// Expects filling to be set by the caller; otherwise the change of len_ would tick the frame box
// and move the focus.
void CConditionPage::LoadFrameBlock(const FrameBlockFields& block)
{
    bit29_->setChecked(block.bit29);
    rtr_->setChecked(block.rtr);
    from_->Load(text(block.from));
    to_->Load(text(block.to));
    len_->setText(text(block.len));
    for (std::size_t i = 0; i < 8; ++i) {
        data_[i]->Load(text(block.data[i]));
        mask_[i]->Load(text(block.mask[i]));
        differ_[i]->Load(text(block.differ[i]));
    }
    // setChecked emits no clicked, so a changed 29-bit flag with unchanged IDs would keep the old
    // colours without this call.
    recolourIds();
}

// Returns the texts as they stand, including IDs shown in red.
FrameBlockFields CConditionPage::FrameBlock() const
{
    FrameBlockFields block;
    block.bit29 = bit29_->isChecked();
    block.rtr = rtr_->isChecked();
    block.from = text(from_);
    block.to = text(to_);
    block.len = text(len_);
    for (std::size_t i = 0; i < 8; ++i) {
        block.data[i] = text(data_[i]);
        block.mask[i] = text(mask_[i]);
        block.differ[i] = text(differ_[i]);
    }
    return block;
}

CStartTriggerPage::CStartTriggerPage(bool linMode, QWidget* parent) : CConditionPage(1105, 1079, linMode, parent)
{
    preceding_ = check(1102, "Number of frames:");
    precedingValue_ = numberEdit(1103, preceding_);
    immediately_ = Named(new QRadioButton(QStringLiteral("Start immediately"), this), 1104);
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so setChecked(false) in
    // the other methods would have no effect without this.
    immediately_->setAutoExclusive(false);
    connect(immediately_, &QRadioButton::clicked, this, [this] {
        // Without auto-exclusion a click on the checked button switches it off; setting it again
        // makes a click always select the immediate start.
        immediately_->setChecked(true);
        frameBox()->setChecked(false);
        eventBox()->setChecked(false);
    });

    auto* precedingGroup = new QGroupBox(QStringLiteral("Frames preceding trigger"), this);
    auto* precedingRow = new QGridLayout(precedingGroup);
    precedingRow->addWidget(preceding_, 0, 0);
    precedingRow->addWidget(precedingValue_, 0, 1);
    precedingRow->setColumnStretch(2, 1);
    auto* triggerGroup = new QGroupBox(QStringLiteral("Start trigger"), this);
    auto* trigger = new QGridLayout(triggerGroup);
    trigger->addWidget(immediately_, 0, 0);
    trigger->addWidget(frameBox(), 1, 0);
    trigger->addWidget(frameBlockWidget(), 2, 0);
    trigger->addWidget(eventBox(), 3, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(precedingGroup);
    layout->addWidget(triggerGroup);
    layout->addStretch();
}

// An edit in the frame block selects the frame condition, which rules out the immediate start. The
// event box is left alone, since both conditions may be on together.
void CStartTriggerPage::frameEdited()
{
    CConditionPage::frameEdited();
    immediately_->setChecked(false);
}

// Keeps at least one way to start after a click: with only the frame box ticked, unticking it
// brings "Start immediately" back; with the event box still ticked it stays off.
void CStartTriggerPage::conditionBoxClicked()
{
    immediately_->setChecked(!frameBox()->isChecked() && !eventBox()->isChecked());
}

// Needs filling set by the caller. Otherwise a stored count of "5" with its box off would tick the
// box again, and a stored length would tick the frame box and clear the immediate start.
void CStartTriggerPage::Load(const TriggerLoggingFields& fields)
{
    preceding_->setChecked(fields.precedingCheck);
    precedingValue_->setText(text(fields.preceding));
    immediately_->setChecked(fields.startImmediately);
    frameBox()->setChecked(fields.startFrameCheck);
    LoadFrameBlock(fields.startFrame);
    event = fields.startEvent;
    eventBox()->setChecked(fields.startEventCheck);
}

// Writes the start trigger's fields only, so several pages can store into the same struct one
// after another. Texts are kept even when their box is off.
void CStartTriggerPage::Store(TriggerLoggingFields& fields) const
{
    fields.precedingCheck = preceding_->isChecked();
    fields.preceding = text(precedingValue_);
    fields.startImmediately = immediately_->isChecked();
    fields.startFrameCheck = frameBox()->isChecked();
    fields.startFrame = FrameBlock();
    fields.startEvent = event;
    fields.startEventCheck = eventBox()->isChecked();
}

// Control ids are unique only within a page: 1104 and 1105 also occur on the start page with other
// widgets. A lookup by object name must therefore begin at the page, not at the dialog.
CEndTriggerPage::CEndTriggerPage(bool linMode, QWidget* parent) : CConditionPage(1122, 1291, linMode, parent)
{
    number_ = check(1123, "Number of frames:");
    numberValue_ = numberEdit(1124, number_);
    time_ = check(1104, "Time period (msec):");
    timeValue_ = numberEdit(1105, time_);
    buffer_ = check(1111, "Stop when display buffer full");
    endWithoutStart_ = check(1112, "End condition without start trigger");
    autoRestart_ = check(1113, "Auto restart trigger");
    framesTrail_ = check(1107, "Trailing frames:");
    framesTrailValue_ = numberEdit(1108, framesTrail_);
    timeTrail_ = check(1109, "Trailing time (msec):");
    timeTrailValue_ = numberEdit(1110, timeTrail_);
    // toggled also reports changes made by setChecked, so the rule follows a load as well as a
    // click.
    connect(autoRestart_, &QCheckBox::toggled, this, &CEndTriggerPage::applyAutoRestart);

    auto* conditions = new QGroupBox(QStringLiteral("Combinable trigger conditions"), this);
    auto* grid = new QGridLayout(conditions);
    grid->addWidget(number_, 0, 0);
    grid->addWidget(numberValue_, 0, 1);
    grid->addWidget(time_, 1, 0);
    grid->addWidget(timeValue_, 1, 1);
    grid->addWidget(buffer_, 2, 0, 1, 2);
    grid->addWidget(frameBox(), 3, 0, 1, 2);
    grid->addWidget(frameBlockWidget(), 4, 0, 1, 2);
    grid->addWidget(eventBox(), 5, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    auto* trailing = new QGroupBox(QStringLiteral("Trailing"), this);
    auto* trailGrid = new QGridLayout(trailing);
    trailGrid->addWidget(framesTrail_, 0, 0);
    trailGrid->addWidget(framesTrailValue_, 0, 1);
    trailGrid->addWidget(timeTrail_, 1, 0);
    trailGrid->addWidget(timeTrailValue_, 1, 1);
    trailGrid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(trailing);
    layout->addWidget(endWithoutStart_);
    layout->addWidget(autoRestart_);
    layout->addStretch();
}

// Auto restart excludes stopping on a full display buffer. Switching it off enables the buffer box
// again but does not bring back a tick that was removed.
void CEndTriggerPage::applyAutoRestart()
{
    if (autoRestart_->isChecked())
        buffer_->setChecked(false);
    buffer_->setEnabled(!autoRestart_->isChecked());
}

// Like the start page, needs filling set by the caller, or each non-empty number would tick its
// box over the stored flag.
void CEndTriggerPage::Load(const TriggerLoggingFields& fields)
{
    number_->setChecked(fields.numberCheck);
    numberValue_->setText(text(fields.number));
    time_->setChecked(fields.timeCheck);
    timeValue_->setText(text(fields.time));
    buffer_->setChecked(fields.bufferCheck);
    endWithoutStart_->setChecked(fields.endWithoutStart);
    // Comes after the buffer box, so when the fields hold both flags, auto restart wins and the
    // buffer tick is removed.
    autoRestart_->setChecked(fields.autoRestart);
    framesTrail_->setChecked(fields.framesTrailCheck);
    framesTrailValue_->setText(text(fields.framesTrail));
    timeTrail_->setChecked(fields.timeTrailCheck);
    timeTrailValue_->setText(text(fields.timeTrail));
    frameBox()->setChecked(fields.endFrameCheck);
    LoadFrameBlock(fields.endFrame);
    event = fields.endEvent;
    eventBox()->setChecked(fields.endEventCheck);
    // No toggled is emitted when auto restart already had the loaded state, so the rule is applied
    // here in any case.
    applyAutoRestart();
}

// Writes the end trigger's fields only. After applyAutoRestart the buffer flag is false whenever
// auto restart is on.
void CEndTriggerPage::Store(TriggerLoggingFields& fields) const
{
    fields.numberCheck = number_->isChecked();
    fields.number = text(numberValue_);
    fields.timeCheck = time_->isChecked();
    fields.time = text(timeValue_);
    fields.bufferCheck = buffer_->isChecked();
    fields.endWithoutStart = endWithoutStart_->isChecked();
    fields.autoRestart = autoRestart_->isChecked();
    fields.framesTrailCheck = framesTrail_->isChecked();
    fields.framesTrail = text(framesTrailValue_);
    fields.timeTrailCheck = timeTrail_->isChecked();
    fields.timeTrail = text(timeTrailValue_);
    fields.endFrameCheck = frameBox()->isChecked();
    fields.endFrame = FrameBlock();
    fields.endEvent = event;
    fields.endEventCheck = eventBox()->isChecked();
}
