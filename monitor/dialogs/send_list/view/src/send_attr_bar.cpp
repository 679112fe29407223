/*
 * Builds a small bar of controls for a frame's attributes and converts between their state and an
 * AttributeValues. SetValues loads the controls before an edit, GetValues reads them back, and
 * neither touches the frame list itself. The bar never hides itself: it emits done with a key-like
 * code (13 for apply, 14 for backwards, 27 for cancel) and leaves the owner to act on it. The
 * closing flag is raised before the apply and backwards codes go out, so a slot that runs during
 * the signal can already read it.
 */
#include "send_list/send_attr_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace sendlist {

namespace {

// The values are the combo box indexes, so they must keep the order in which the constructor adds
// the items.
enum FrameType { kStd = 0, kRtr = 1, kFd = 2, kFdNoBrs = 3 };

const char* const kTypeTip =
    "STD\tClassic CAN frame (11/29-Bit, max. 8 byte data)\nRTR\tRTR frame (classic, no data, Attr. \"R\")\n"
    "FD\tCAN FD frame (max. 64 byte data, Attr. \"F\")\nFD-B\tCAN FD without bitrate switch (no BRS, Attr. \"-B\")";
const char* const kLinTypeTip =
    "Responder (slave) emulation data response frame\nHeader/Controller (master) transmit frame header";
const char* const kCounterTip =
    "Data counter with cyclic or batch send\nFirst \"N\" bits up counter for testing purposes\n"
    "Attr. \"-c N LE|BE\"\n\nCount size \"N\":\n Byte\t\t  8 Bit (1 Byte)\n Word\t\t16 Bit (2 Bytes)\n"
    " Double Word\t32 Bit (4 Bytes)\n Quad Word\t64 Bit (8 Bytes)\n\nBE:\tBig Endian\nLE:\tLittle Endian, CANopen "
    "Integer\n";
const char* const kDarTip =
    "Disable automatic retransmission (Attr. \"d\")\n - DAR frame-based with Nuvicore controller\n"
    " - DAR settings menu: CAN -> \"Disable retransmission\"\n - ignored if unavailable";

}  // namespace

CSendAttrBar::CSendAttrBar(QWidget* parent, bool lin)
    : QWidget(parent), lin_(lin), ext29_(new QCheckBox(QStringLiteral("29-Bit"), this)), type_(new QComboBox(this)),
      apply_(new QToolButton(this)), counter_(new QComboBox(this)), dar_(new QCheckBox(QStringLiteral("DAR"), this))
{
    setObjectName(QStringLiteral("sendAttrBar"));
    setAutoFillBackground(true);
    ext29_->setObjectName(QStringLiteral("control1223"));
    type_->setObjectName(QStringLiteral("control1479"));
    apply_->setObjectName(QStringLiteral("control1"));
    counter_->setObjectName(QStringLiteral("control1243"));
    dar_->setObjectName(QStringLiteral("control1079"));
    // The LIN list has two items, and its second one shares index 1 with kRtr. That is why
    // GetValues and OnTypeChosen treat a LIN header as a remote frame without a separate case.
    if (lin)
        type_->addItems({QStringLiteral("Responder"), QStringLiteral("Head/Controller")});
    else
        type_->addItems({QStringLiteral("STD"), QStringLiteral("RTR"), QStringLiteral("FD"), QStringLiteral("FD-B")});
    counter_->addItems({QStringLiteral("Count OFF"), QStringLiteral("Count 8 Bit"), QStringLiteral("Count 16 BE"),
                        QStringLiteral("Count 16 LE"), QStringLiteral("Count 32 BE"), QStringLiteral("Count 32 LE"),
                        QStringLiteral("Count 64 BE"), QStringLiteral("Count 64 LE")});
    apply_->setText(QString(QChar(0x2714)));
    apply_->setToolTip(QStringLiteral("Apply and hide (Enter)"));
    ext29_->setToolTip(QStringLiteral("29-Bit CAN ID (Attr. \"L\")"));
    type_->setToolTip(QString::fromLatin1(lin ? kLinTypeTip : kTypeTip));
    counter_->setToolTip(QString::fromLatin1(kCounterTip));
    dar_->setToolTip(QString::fromLatin1(kDarTip));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(3);
    layout->addWidget(ext29_);
    layout->addWidget(type_);
    layout->addWidget(apply_);
    layout->addWidget(counter_);
    layout->addWidget(dar_);
    if (lin) {
        ext29_->hide();
        dar_->hide();
    }
    setTabOrder(ext29_, type_);
    setTabOrder(type_, apply_);
    setTabOrder(apply_, counter_);
    setTabOrder(counter_, dar_);

    // The activated signal fires for a user's choice but not for setCurrentIndex, so SetValues has
    // to set the enabled state of the counter itself.
    connect(type_, qOverload<int>(&QComboBox::activated), this, &CSendAttrBar::OnTypeChosen);
    connect(apply_, &QToolButton::clicked, this, [this] {
        closing_ = true;
        Q_EMIT done(13);
    });
    // Key presses go to the child that has the focus, so the bar watches each child to catch
    // Enter, Escape and Tab before the child uses them.
    for (QWidget* child : {static_cast<QWidget*>(ext29_), static_cast<QWidget*>(type_), static_cast<QWidget*>(apply_),
                           static_cast<QWidget*>(counter_), static_cast<QWidget*>(dar_)})
        child->installEventFilter(this);
    adjustSize();
}

void CSendAttrBar::SetValues(const AttributeValues& values)
{
    ext29_->setFocus();
    ext29_->setChecked(values.is29Bit);
    dar_->setChecked(values.darMark);
    // A remote frame wins over FD, and noBrs counts only together with isFd. For example isFd with
    // noBrs gives index 3, while noBrs alone gives index 0.
    int type = kStd;
    if (values.isRtr)
        type = kRtr;
    else if (values.isFd)
        type = values.noBrs ? kFdNoBrs : kFd;
    // Index 2 or 3 does not exist in the LIN list, so the choice is reduced to header (1) or
    // responder (0).
    if (lin_)
        type = values.isRtr ? 1 : 0;
    type_->setCurrentIndex(type);
    counter_->setCurrentIndex(values.isRtr ? 0 : values.counterMode);
    counter_->setEnabled(!values.isRtr);
    // The bar is reused for later edits, so the flag of the previous one is dropped here.
    closing_ = false;
}

AttributeValues CSendAttrBar::GetValues() const
{
    AttributeValues values;
    values.is29Bit = ext29_->isChecked();
    values.darMark = dar_->isChecked();
    const int type = type_->currentIndex();
    // In LIN mode index 1 sets isRtr here, while the two FD flags are held at false.
    values.isRtr = type == kRtr;
    values.isFd = !lin_ && (type == kFd || type == kFdNoBrs);
    values.noBrs = !lin_ && type == kFdNoBrs;
    values.counterMode = values.isRtr ? 0 : counter_->currentIndex();
    return values;
}

bool CSendAttrBar::headerChosen() const
{
    return lin_ && type_->currentIndex() == 1;
}

// A remote frame carries no data to count in, so the counter goes back to "Count OFF" and is
// locked until another type is chosen.
void CSendAttrBar::OnTypeChosen(int index)
{
    const bool remote = index == kRtr;
    if (remote)
        counter_->setCurrentIndex(0);
    counter_->setEnabled(!remote);
}

bool CSendAttrBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closing_ = true;
        Q_EMIT done(13);
        return true;
    // Escape reports 27 without raising closing_, since nothing is to be applied.
    case Qt::Key_Escape:
        Q_EMIT done(27);
        return true;
    case Qt::Key_Tab:
        closing_ = true;
        // Shift+Tab may arrive as Tab with the shift modifier or as Backtab; both end in code 14.
        Q_EMIT done((key->modifiers() & Qt::ShiftModifier) ? 14 : 13);
        return true;
    case Qt::Key_Backtab:
        closing_ = true;
        Q_EMIT done(14);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void CSendAttrBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    apply_->setFocus();
}

}  // namespace sendlist
