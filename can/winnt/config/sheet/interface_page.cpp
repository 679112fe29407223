/*
 * Builds the settings page for one interface type and moves values between its widgets and the
 * type's row in memory. The row's flags decide which optional fields are created, so a null widget
 * pointer means the type lacks that field. Picking another instance stores the fields into the row
 * before the new values are loaded, and Add and Defaults store first too. While filling_ is set,
 * loading values neither reports a change nor triggers a switch. The page keeps a reference to the
 * row, which must outlive it, and the last edits reach the row only through storeShownInstance.
 */
#include "interface_page.h"

#include <win/messagebox.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using setrix::kFlagComPort;
using setrix::kFlagConfigFlags;
using setrix::kFlagInterrupt;
using setrix::kFlagIoBase;
using setrix::kFlagKeepAlive;
using setrix::kFlagPeerName;
using setrix::kFlagPeerPort;
using setrix::kFlagServerSendTimeout;
using setrix::kFlagTimeouts;
using setrix::kFlagVirtualComPort;

const QString kCaption = QStringLiteral("CAN Control Panel");

// Turns a numeric id into an object name, so 1025 gives "control1025". The tests find widgets by
// these names, so changing one breaks their lookups.
QString controlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

QComboBox* choiceBox(const char* name, const std::vector<std::string>& choices)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    for (const auto& choice : choices)
        box->addItem(QString::fromStdString(choice));
    return box;
}

// The validator limits what is typed to 0 through 0x7FFFFFFF, but an empty field is still possible
// while editing, so textOf can return an empty string. Text put in by setText is not checked.
QLineEdit* numberEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QIntValidator(0, 0x7FFFFFFF, edit));
    return edit;
}

// Ignores a null box, so showInstance can pass optional fields without testing the row's flags
// again.
void setChoice(QComboBox* box, int index)
{
    if (box)
        box->setCurrentIndex(index);
}

void setText(QLineEdit* edit, const std::string& text)
{
    if (edit)
        edit->setText(QString::fromStdString(text));
}

std::string textOf(const QLineEdit* edit)
{
    return edit ? edit->text().toStdString() : std::string();
}

}  // namespace

InterfacePage::InterfacePage(setrix::InterfaceRow& row, const std::vector<int>& virtualComPorts, QWidget* parent)
    : QWidget(parent), row_(row)
{
    setWindowTitle(QString::fromStdString(row.title));
    // Must be set before the widgets are filled: adding the first entry to the empty COM port box
    // selects it and emits currentIndexChanged, which would otherwise report a change before the
    // user has touched anything.
    filling_ = true;
    auto* layout = new QVBoxLayout(this);
    buildInstanceChooser(layout);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    buildFields(form);
    if (comPort_) {
        for (const auto& choice : setrix::comPortChoices(row_, virtualComPorts))
            comPort_->addItem(QString::fromStdString(choice));
    }

    auto* info = new QLabel(row_.isPlugIn() ? QStringLiteral("%1-CAN-Gateway").arg(QString::fromStdString(row_.keyName))
                                            : tr("Driver Version: Unknown"));
    info->setObjectName(controlName(1025));
    layout->addWidget(info);
    // The start type belongs to the whole driver, not to one instance, so these buttons write
    // straight to the row and take no part in showInstance or viewOfFields.
    if (!row_.isPlugIn()) {
        manual_ = new QRadioButton(tr("Manual"));
        manual_->setObjectName(controlName(1002));
        automatic_ = new QRadioButton(tr("Automatic"));
        automatic_->setObjectName(controlName(1003));
        (row_.start == setrix::kStartAutomatic ? automatic_ : manual_)->setChecked(true);
        auto* start = new QHBoxLayout;
        start->addWidget(manual_);
        start->addWidget(automatic_);
        start->addStretch(1);
        layout->addLayout(start);
        // Watching one button is enough because the pair is exclusive: choosing Manual switches
        // Automatic off and arrives here with on false. The initial setChecked comes before this
        // connection, so a start value that is neither of the two shows as Manual and stays as
        // read until the user toggles.
        connect(automatic_, &QRadioButton::toggled, this, [this](bool on) {
            row_.start = on ? setrix::kStartAutomatic : setrix::kStartManual;
            markChanged();
        });
    }
    layout->addStretch(1);
    showInstance(0);
    filling_ = false;
}

void InterfacePage::buildInstanceChooser(QVBoxLayout* layout)
{
    // Chooses between two ways of picking an instance. Above kFixedInstances there is a list with
    // Add, Delete and Defaults; otherwise a row of radio buttons, and then list_ stays null, so
    // the methods that use list_ may only be reached from the list's own buttons.
    if (row_.instances.size() > std::size_t(setrix::kFixedInstances)) {
        // A type with many instances lists the configured ones.
        auto* row = new QHBoxLayout;
        list_ = new QListWidget;
        list_->setObjectName(controlName(1033));
        list_->setMaximumHeight(120);
        for (std::size_t i = 0; i < row_.instances.size(); ++i) {
            if (row_.instances[i].configured) {
                auto* item = new QListWidgetItem(QString::fromStdString(setrix::instanceListText(int(i))), list_);
                // The row number in the list differs from the instance number once there are gaps.
                // With instances 0 to 4 and 7 configured, list row 5 stands for instance 7, so the
                // number travels with the item.
                item->setData(Qt::UserRole, int(i));
            }
        }
        list_->setCurrentRow(0);
        row->addWidget(list_, 1);
        auto* buttons = new QVBoxLayout;
        const std::pair<int, const char*> commands[] = {{1034, "Add"}, {1035, "Delete"}, {1036, "Defaults"}};
        for (const auto& [id, text] : commands) {
            auto* button = new QPushButton(tr(text));
            button->setObjectName(controlName(id));
            buttons->addWidget(button);
            if (id == 1034)
                connect(button, &QPushButton::clicked, this, &InterfacePage::addInstance);
            else if (id == 1035)
                connect(button, &QPushButton::clicked, this, &InterfacePage::deleteInstance);
            else
                connect(button, &QPushButton::clicked, this, &InterfacePage::resetToDefaults);
        }
        buttons->addStretch(1);
        row->addLayout(buttons);
        layout->addLayout(row);
        // The item is null when the list loses its current entry. The filling_ test lets
        // selectListEntry and deleteInstance move the selection without storing the fields a
        // second time.
        connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (item && !filling_)
                switchTo(item->data(Qt::UserRole).toInt());
        });
        return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Instance:")));
    instanceButtons_ = new QButtonGroup(this);
    for (int i = 0; i < int(row_.instances.size()); ++i) {
        auto* button = new QRadioButton(QString::number(i + 1));
        button->setObjectName(QStringLiteral("instance%1").arg(i + 1));
        // The group id is the zero-based instance while the label counts from one, so clicking "2"
        // calls switchTo(1).
        instanceButtons_->addButton(button, i);
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    // The Bluetooth page starts with none checked.
    if (!row_.isPlugIn())
        instanceButtons_->button(0)->setChecked(true);
    // idClicked reports user clicks and not setChecked, so the initial check above starts no
    // switch.
    connect(instanceButtons_, &QButtonGroup::idClicked, this, &InterfacePage::switchTo);
}

void InterfacePage::buildFields(QFormLayout* form)
{
    const std::uint32_t flags = row_.flags;
    if (flags & kFlagIoBase) {
        ioBase_ = choiceBox("ADDR", row_.ioBaseChoices);
        form->addRow(tr("I/O port:"), ioBase_);
    }
    if (flags & kFlagInterrupt) {
        irq_ = choiceBox("IRQ", row_.irqChoices);
        form->addRow(tr("Interrupt:"), irq_);
    }
    // One box serves both kinds of COM port. It is created empty because its entries depend on the
    // ports passed to the constructor, which adds them afterwards.
    if (flags & (kFlagComPort | kFlagVirtualComPort)) {
        comPort_ = choiceBox("ComPort", {});
        form->addRow(tr("COM port:"), comPort_);
    }
    if (flags & kFlagPeerName) {
        peerName_ = new QLineEdit;
        peerName_->setObjectName(QStringLiteral("PeerName"));
        peerName_->setMaxLength(255);
        peerName_->setMinimumWidth(260);
        form->addRow(tr("Gateway name or address:"), peerName_);
    }
    if (flags & kFlagPeerPort) {
        peerPort_ = numberEdit("PeerPort");
        form->addRow(tr("Port:"), peerPort_);
    }
    if (flags & kFlagTimeouts) {
        connTimeout_ = numberEdit("ConnTimeout");
        form->addRow(tr("Connection timeout (ms):"), connTimeout_);
        cmdTimeout_ = numberEdit("CmdTimeout");
        form->addRow(tr("Command timeout (ms):"), cmdTimeout_);
    }
    if (flags & kFlagKeepAlive) {
        keepAliveTime_ = numberEdit("KeepAliveTime");
        form->addRow(tr("Keep-alive time (ms):"), keepAliveTime_);
    }
    if (flags & kFlagServerSendTimeout) {
        serverSendTimeout_ = numberEdit("ServerSendTimeout");
        // Replaces the name that numberEdit has just set, so this field is found as "control1009"
        // and not as "ServerSendTimeout".
        serverSendTimeout_->setObjectName(controlName(1009));
        serverSendTimeout_->setReadOnly(true);
        form->addRow(tr("Server send timeout (ms):"), serverSendTimeout_);
    }
    if (flags & kFlagConfigFlags) {
        smartDisconnect_ = new QCheckBox(tr("Smart Disconnect"));
        smartDisconnect_->setObjectName(controlName(1038));
        form->addRow(QString(), smartDisconnect_);
        connect(smartDisconnect_, &QCheckBox::toggled, this, &InterfacePage::markChanged);
    }
    // Created for every type, which is why showInstance and viewOfFields use net_ without a null
    // check.
    net_ = new QSpinBox;
    net_->setObjectName(controlName(1010));
    net_->setRange(0, 255);
    form->addRow(tr("Net:"), net_);
    connect(net_, qOverload<int>(&QSpinBox::valueChanged), this, &InterfacePage::markChanged);
    if (row_.isPlugIn()) {
        enabled_ = new QCheckBox(tr("Enabled"));
        enabled_->setObjectName(controlName(1005));
        form->addRow(QString(), enabled_);
        connect(enabled_, &QCheckBox::toggled, this, &InterfacePage::markChanged);
    }
    // These loops copy the pointer values, so they must come after the fields are created; a field
    // made later would never report its edits.
    for (auto* box : {ioBase_, irq_, comPort_})
        if (box)
            connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &InterfacePage::markChanged);
    // textEdited fires for typing but not for setText. The server send timeout is left out because
    // it is read-only.
    for (auto* edit : {peerName_, peerPort_, connTimeout_, cmdTimeout_, keepAliveTime_})
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, &InterfacePage::markChanged);
}

void InterfacePage::markChanged()
{
    if (!filling_)
        emit changed();
}

// Loads an instance into the widgets without saving what they held; callers that want to keep
// edits call storeShownInstance first, while shown_ still names the old instance.
void InterfacePage::showInstance(int instance)
{
    // The previous value is restored instead of false, so a call made while the page is already
    // filling does not end that state early.
    const bool wasFilling = filling_;
    filling_ = true;
    shown_ = instance;
    const auto view = setrix::showInstance(row_, instance);
    setChoice(ioBase_, view.ioBase);
    setChoice(irq_, view.irq);
    // findText gives -1 for a port that is not in the box, which would leave it with no selection;
    // the max falls back to the first entry.
    if (comPort_)
        comPort_->setCurrentIndex(std::max(0, comPort_->findText(QString::fromStdString(view.comPort))));
    setText(peerName_, view.peerName);
    setText(peerPort_, view.peerPort);
    setText(connTimeout_, view.connTimeout);
    setText(cmdTimeout_, view.cmdTimeout);
    setText(keepAliveTime_, view.keepAliveTime);
    setText(serverSendTimeout_, view.serverSendTimeout);
    if (enabled_)
        enabled_->setChecked(view.enabled);
    if (smartDisconnect_)
        smartDisconnect_->setChecked(view.smartDisconnect);
    net_->setValue(view.net);
    filling_ = wasFilling;
}

// Starts from the stored values and overlays the widgets that exist. The server send timeout is
// not read back, as the user cannot edit it.
setrix::InstanceView InterfacePage::viewOfFields() const
{
    // Fields the type does not have keep what the instance shows.
    setrix::InstanceView view = setrix::showInstance(row_, shown_);
    if (ioBase_)
        view.ioBase = ioBase_->currentIndex();
    if (irq_)
        view.irq = irq_->currentIndex();
    if (comPort_)
        view.comPort = comPort_->currentText().toStdString();
    if (peerName_)
        view.peerName = textOf(peerName_);
    if (peerPort_)
        view.peerPort = textOf(peerPort_);
    if (connTimeout_)
        view.connTimeout = textOf(connTimeout_);
    if (cmdTimeout_)
        view.cmdTimeout = textOf(cmdTimeout_);
    if (keepAliveTime_)
        view.keepAliveTime = textOf(keepAliveTime_);
    if (enabled_)
        view.enabled = enabled_->isChecked();
    if (smartDisconnect_)
        view.smartDisconnect = smartDisconnect_->isChecked();
    view.net = net_->value();
    return view;
}

// A true result from storeInstance means an I/O port was chosen without an irq. The message only
// warns: the values are in the row by then, and callers carry on.
void InterfacePage::storeShownInstance()
{
    if (setrix::storeInstance(row_, shown_, viewOfFields()))
        win::MessageBox(this, QString::fromStdString(setrix::ioPortAndIrqMessage(row_, shown_)), kCaption,
                        win::MB_OK | win::MB_ICONERROR);
}

void InterfacePage::switchTo(int instance)
{
    // Clicking the instance already on show must not store it again, which could repeat the I/O
    // port and irq message.
    if (instance == shown_)
        return;
    storeShownInstance();
    showInstance(instance);
}

// Moves the selection only. With filling_ set the list's handler does not call switchTo, so the
// caller must load the instance itself with showInstance.
void InterfacePage::selectListEntry(int instance)
{
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toInt() == instance) {
            const bool wasFilling = filling_;
            filling_ = true;
            list_->setCurrentRow(i);
            filling_ = wasFilling;
            return;
        }
    }
}

void InterfacePage::addInstance()
{
    // Saves pending edits of the current instance, since showInstance below replaces the fields.
    storeShownInstance();
    const auto added = setrix::addDeviceInstance(row_);
    if (added.outcome == setrix::AddOutcome::NoFreeNumber) {
        win::MessageBox(this, tr("Max number of device instances reached"), kCaption, win::MB_OK | win::MB_ICONERROR);
        return;
    }
    // Other failures, such as a missing key, end here without a message, and the page stays on the
    // instance it showed.
    if (added.outcome != setrix::AddOutcome::Added)
        return;
    // Made without the list as parent, which would append it at the end. The loop below finds its
    // sorted place instead: adding instance 5 to 0, 1, 2, 3, 4, 7 stops at position 5, before 7.
    auto* item = new QListWidgetItem(QString::fromStdString(setrix::instanceListText(added.instance)));
    item->setData(Qt::UserRole, added.instance);
    int position = 0;
    while (position < list_->count() && list_->item(position)->data(Qt::UserRole).toInt() < added.instance)
        ++position;
    list_->insertItem(position, item);
    selectListEntry(added.instance);
    showInstance(added.instance);
}

void InterfacePage::deleteInstance()
{
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    const int instance = item->data(Qt::UserRole).toInt();
    if (instance < setrix::kFixedInstances) {
        win::MessageBox(this, tr("The device instances 1 to 5 can not be deleted"), kCaption,
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }
    setrix::deleteDeviceInstance(row_, instance);
    // shown_ still names the deleted instance. If takeItem moved the selection with filling_
    // clear, switchTo would store that instance's fields back into the row.
    const bool wasFilling = filling_;
    filling_ = true;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list_->takeItem(list_->row(item));
    filling_ = wasFilling;
    selectListEntry(0);
    showInstance(0);
}

void InterfacePage::resetToDefaults()
{
    // Stored first so that edits in fields the defaults leave alone, such as the peer name,
    // survive the reload.
    storeShownInstance();
    setrix::setInstanceDefaults(row_.instances.at(std::size_t(shown_)));
    showInstance(shown_);
    // showInstance suppresses the widgets' change signals, so the reset has to be reported
    // explicitly.
    markChanged();
}
