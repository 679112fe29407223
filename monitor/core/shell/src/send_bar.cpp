/*
 * Builds the row of controls for composing one frame and sends it or passes it to the send list.
 * Each text change runs through the rules in the sendbar namespace, and the corrected text is
 * written back by replaceText. Two flags steer the handlers: updating_ marks text written back by
 * the program, and filling_ marks a bulk change during which input must not jump to the next
 * field. On sending, the controls are read into a Fields value, from which BuildFrame makes the
 * frame. The hooks supply the number base, the event setting, the transmitter and the outlets for
 * results.
 */
#include "shell/send_bar.h"

#include "shell/control_ids.h"
#include "win/messagebox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

constexpr int kSmallButtonWidth = 56;
constexpr int kIdChars = 9;
constexpr int kMaxLength = 8;

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

std::string bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Input moves on as if the user had pressed Tab in the field.
void pressTab(QWidget* field)
{
    // Posting defers the key until the current text change has been handled, and Qt takes
    // ownership of the event.
    QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

}  // namespace

SendBar::SendBar(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Widgets appear from left to right in the order of these calls, and controls_ makes each one
    // reachable by its id later, as ApplyLinLayout does.
    const auto add = [&](int id, auto* widget) {
        widget->setObjectName(QStringLiteral("control%1").arg(id));
        controls_[id] = widget;
        layout->addWidget(widget);
        return widget;
    };
    add(ids::kSendIdLabel, new QLabel(QStringLiteral("ID:"), this));
    id_ = add(ids::kSendId, addField(kIdChars));
    lengthLabel_ = add(ids::kSendLengthLabel, new QLabel(QStringLiteral("Len:"), this));
    event_ = add(ids::kSendEvent, new QCheckBox(QStringLiteral("Evt"), this));
    event_->hide();
    length_ = add(ids::kSendLength, addField(1));
    add(ids::kSendDataLabel, new QLabel(QStringLiteral("Data$:"), this));
    for (int byte = 0; byte < sendbar::kDataBytes; ++byte)
        data_[std::size_t(byte)] = add(ids::kSendData1 + byte, addField(2));
    rtr_ = add(ids::kSendRtr, new QCheckBox(QStringLiteral("RTR"), this));
    is29_ = add(ids::kSend29Bit, new QCheckBox(QStringLiteral("29-Bit"), this));
    send_ = add(ids::kSend, new QPushButton(QStringLiteral("&Send"), this));
    send_->setMaximumWidth(kSmallButtonWidth);
    // The template's "^" is drawn as an arrow glyph.
    addToList_ = add(ids::kAddToSendList, new QPushButton(QStringLiteral("\u2191"), this));
    addToList_->setMaximumWidth(28);
    addToList_->setEnabled(bool(hooks_.addToSendList));
    auto* clear = add(ids::kClearSendBar, new QPushButton(QStringLiteral("Clear"), this));
    clear->setMaximumWidth(kSmallButtonWidth);
    layout->addStretch();
    // Return in a field sends; it must not press a default button of the window.
    for (QPushButton* button : {send_, addToList_, clear})
        button->setAutoDefault(false);

    connect(id_, &QLineEdit::textChanged, this, [this] { onIdFieldUpdate(); });
    // textChanged also fires when the program sets the text, textEdited only when the user types.
    // The limit check needs the first, the jump to the next field the second.
    connect(length_, &QLineEdit::textChanged, this, [this] { onLengthUpdate(false); });
    connect(length_, &QLineEdit::textEdited, this, [this] { onLengthUpdate(true); });
    for (int byte = 0; byte < sendbar::kDataBytes; ++byte)
        connect(data_[std::size_t(byte)], &QLineEdit::textChanged, this, [this, byte] { onDataByteUpdate(byte); });
    // clicked, unlike toggled, stays silent on setChecked, so Fill and onClear can set the boxes
    // without running these handlers; a saved RTR length is not overwritten that way.
    connect(is29_, &QCheckBox::clicked, this, [this] { onIdFieldUpdate(); });
    connect(rtr_, &QCheckBox::clicked, this, [this](bool checked) { onRtrClicked(checked); });
    connect(event_, &QCheckBox::clicked, this, [this] { UpdateEventCheckDependencies(); });
    connect(send_, &QPushButton::clicked, this, [this] { SendBarFrame(true); });
    connect(addToList_, &QPushButton::clicked, this, [this] { SendBarFrame(false); });
    connect(clear, &QPushButton::clicked, this, [this] { onClear(); });
}

QLineEdit* SendBar::addField(int limit)
{
    auto* field = new QLineEdit(this);
    field->setMaxLength(limit);
    field->setFixedWidth(16 + 7 * limit);
    // The filter lets eventFilter catch Return in the field.
    field->installEventFilter(this);
    return field;
}

sendbar::Fields SendBar::fields() const
{
    sendbar::Fields fields;
    fields.id = bytes(id_->text());
    fields.length = bytes(length_->text());
    for (int byte = 0; byte < sendbar::kDataBytes; ++byte)
        fields.data[std::size_t(byte)] = bytes(data_[std::size_t(byte)]->text());
    fields.rtr = rtr_->isChecked();
    fields.is29 = is29_->isChecked();
    fields.event = event_->isChecked();
    return fields;
}

// The flag's former value is restored rather than cleared, so a nested call does not end an outer
// fill.
void SendBar::Fill(const sendbar::Fields& fields)
{
    const bool wasFilling = filling_;
    filling_ = true;
    // The 29-bit box must be set before the identifier, because setText runs the identifier filter
    // against it: "12345678" would lose its last digit if the box were still off.
    is29_->setChecked(fields.is29);
    rtr_->setChecked(fields.rtr);
    event_->setChecked(fields.event);
    id_->setText(latin1(fields.id));
    length_->setText(latin1(fields.length));
    for (int byte = 0; byte < sendbar::kDataBytes; ++byte)
        data_[std::size_t(byte)]->setText(latin1(fields.data[std::size_t(byte)]));
    filling_ = wasFilling;
    // setChecked emits no clicked signal, so the controls that depend on the event box are brought
    // up to date by hand.
    UpdateEventCheckDependencies();
}

// Equal text is left alone, since setText would move the cursor to the end. While updating_ is
// set, the identifier and length handlers return at once, and a data byte handler still filters
// but leaves the length as it is.
void SendBar::replaceText(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    const bool wasUpdating = updating_;
    updating_ = true;
    field->setText(text);
    updating_ = wasUpdating;
}

void SendBar::onDataByteUpdate(int index)
{
    QLineEdit* field = data_[std::size_t(index)];
    const QString kept = latin1(sendbar::FilterDataByte(bytes(field->text())));
    replaceText(field, kept);
    // Input moves on only after the second digit and only from the field that has the focus, so
    // text set from elsewhere does not move the user's cursor.
    if (kept.size() == 2 && !filling_ && window()->focusWidget() == field)
        pressTab(field);
    // A remote request keeps its own length; otherwise the length grows to cover the edited byte.
    // An entry in the third byte turns a length of "1" into "3" but leaves "5" alone.
    if (updating_ || rtr_->isChecked())
        return;
    std::string length;
    if (sendbar::LengthToCover(index, bytes(length_->text()), length))
        replaceText(length_, latin1(length));
}

void SendBar::onIdFieldUpdate()
{
    if (updating_)
        return;
    replaceText(id_, latin1(sendbar::FilterIdentifier(bytes(id_->text()), hooks_.decimalIds(), is29_->isChecked())));
}

void SendBar::onLengthUpdate(bool edited)
{
    if (updating_)
        return;
    // A typed 9 empties the field and returns before the jump, so the user can type another digit
    // in place. Text that is no number counts as 0 here.
    if (length_->text().toInt() > kMaxLength) {
        replaceText(length_, QString());
        return;
    }
    // Only the user's typing moves on; the program sets the length itself.
    if (edited && length_->text().size() == 1 && !filling_)
        pressTab(length_);
}

// The length is set aside while RTR is on and put back when it goes off: 8 becomes 0, then 8
// again. The data bytes stay untouched.
void SendBar::onRtrClicked(bool checked)
{
    if (checked) {
        savedLength_ = sendbar::SaveLengthForRtr(bytes(length_->text()));
        replaceText(length_, QStringLiteral("0"));
    } else {
        replaceText(length_, latin1(sendbar::RestoreLengthAfterRtr(savedLength_)));
    }
}

void SendBar::onClear()
{
    // sendbar::Clear works on a copy and decides how much goes: the first press empties data and
    // length, and a press with the data already empty also resets identifier and RTR.
    sendbar::Fields cleared = fields();
    sendbar::Clear(cleared);
    const bool wasFilling = filling_;
    filling_ = true;
    for (int byte = 0; byte < sendbar::kDataBytes; ++byte)
        replaceText(data_[std::size_t(byte)], QString());
    replaceText(length_, QString());
    replaceText(id_, latin1(cleared.id));
    rtr_->setChecked(cleared.rtr);
    filling_ = wasFilling;
}

void SendBar::SendBarFrame(bool sendNow)
{
    const sendbar::Frame frame = sendbar::BuildFrame(fields(), hooks_.decimalIds(), hooks_.customEvents());
    if (!sendNow) {
        // Event frames are dropped here without a message; the send list takes ordinary frames
        // only.
        if (!frame.event && hooks_.addToSendList)
            hooks_.addToSendList(frame.msg);
        return;
    }
    const sendbar::SendResult result = sendbar::Send(frame, hooks_.transmitter());
    const QString failure = latin1(sendbar::FailureText(result));
    switch (result.outcome) {
    case sendbar::SendOutcome::Sent:
        break;
    // A missing handle or a failed event interrupts with a message box, whereas a failed frame
    // only changes the status text.
    case sendbar::SendOutcome::NoTxHandle:
    case sendbar::SendOutcome::EventFailed:
        win::MessageBox(window(), failure, QStringLiteral("Lumora"), win::MB_OK);
        break;
    case sendbar::SendOutcome::FrameFailed:
        hooks_.showStatus(failure);
        break;
    }
}

// The field must still hold text in the old base when this is called: with wasDecimal, "2047"
// becomes "7ff". replaceText keeps the identifier filter from running on the result.
void SendBar::ConvertIdBase(bool wasDecimal)
{
    replaceText(id_, latin1(sendbar::ConvertIdentifierBase(bytes(id_->text()), wasDecimal)));
}

// The event box takes the place of the length label. The dependencies are worked out from
// hooks_.customEvents(), not from the argument, so the setting must already have its new value.
void SendBar::SetCustomEvents(bool on)
{
    lengthLabel_->setVisible(!on);
    event_->setVisible(on);
    UpdateEventCheckDependencies();
}

void SendBar::UpdateEventCheckDependencies()
{
    // An event frame cannot be 29-bit and cannot enter the send list. The 29-bit tick is removed
    // for good: unticking the event box enables it again but does not restore it.
    const bool eventFrame = hooks_.customEvents() && event_->isChecked();
    if (eventFrame)
        is29_->setChecked(false);
    is29_->setEnabled(!eventFrame);
    addToList_->setEnabled(!eventFrame && bool(hooks_.addToSendList));
}

void SendBar::ApplyLinLayout()
{
    // The hidden controls still feed fields(), so their states matter: an empty length with RTR
    // ticked makes BuildFrame produce a length byte of 0x10 and no data.
    is29_->setChecked(false);
    rtr_->setChecked(true);
    replaceText(length_, QString());
    for (QWidget* control :
         {static_cast<QWidget*>(is29_), static_cast<QWidget*>(rtr_), static_cast<QWidget*>(length_),
          controls_.at(ids::kClearSendBar), controls_.at(ids::kSendDataLabel), static_cast<QWidget*>(lengthLabel_)})
        control->hide();
    for (QLineEdit* byte : data_)
        byte->hide();
}

// Sends after an optional question. Once the user chooses not to be asked again, the answer given
// with that choice stays in lastConfirmAnswer_ and decides each later Return while confirmSend_ is
// off, a refusal included. The Send button does not pass through here.
void SendBar::onReturn()
{
    if (confirmSend_) {
        bool dontAskAgain = false;
        lastConfirmAnswer_ = hooks_.confirm(dontAskAgain);
        if (dontAskAgain)
            confirmSend_ = false;
    }
    if (lastConfirmAnswer_)
        SendBarFrame(true);
}

bool SendBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is consumed only while sending is possible; with the Send button disabled it goes
        // on to the normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && send_->isEnabled()) {
            onReturn();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
