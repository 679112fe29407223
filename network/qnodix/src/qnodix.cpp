/*
 * Connects the window's widgets to discovery and to the editing of one device at a time.
 * Discovered devices become list rows identified by MAC; a click on one opens an edit session,
 * which reads its options into the property tree. Edits stay in the tree until apply collects them
 * into one request and sends it with a password. The answer returns later as a signal, raced by a
 * timer. sessionDevice_, modified_, editing_ and extendedRow_ describe the session and are reset
 * together whenever it ends.
 */
#include "qnodix.h"

#include "apply_options.h"
#include "nodix_discovery.h"
#include "option_reader.h"

#include "nodix/nodix.h"
#include "win/messagebox.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QDateTime>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

constexpr int kMaxClients = 100;
constexpr int kResponseTimeoutMs = 2000;
constexpr int kConfigureTimeoutMs = 1000;
constexpr int kStatusMessageMs = 2000;

// The order matches the header labels given to listView_indians.
enum DeviceColumn { No = 0, Name = 1, Summary = 2, LastDiscovered = 3, FirstDiscovered = 4 };

QString now()
{
    return QDateTime::currentDateTime().toString(Qt::TextDate);
}

void showError(QWidget* parent, const QString& text)
{
    win::MessageBox(parent, text, QStringLiteral("Error"), win::MB_OK | win::MB_ICONERROR);
}

void showInformation(QWidget* parent, const QString& caption, const QString& text)
{
    win::MessageBox(parent, text, caption, win::MB_OK | win::MB_ICONINFORMATION);
}

}  // namespace

qnodix::qnodix(QWidget* parent) : qnodix_mainwindow(parent), discovery_(new nodix(this))
{
    showDeviceCount();
    statusBar()->showMessage(QStringLiteral("nodix - Device Configuration Tool - Welcome!"));
    discovery_->init(kMaxClients);
    responseTimer_.setSingleShot(true);
    // Connected before the first discovery, because discover_start emits its progress at once. The
    // library is opened earlier still, so that it is ready for that enumeration.
    makeConnections();
    apply_disable_or_enable();
    discover_clicked();
}

qnodix::~qnodix() = default;

void qnodix::makeConnections()
{
    connect(pushButton_discover, &QPushButton::clicked, this, &qnodix::discover_clicked);
    connect(pushButton_clearlist, &QPushButton::clicked, this, &qnodix::clearlist_clicked);
    connect(discovery_, &nodix::discovered_indian, this, &qnodix::new_indian);
    connect(discovery_, &nodix::ack_indian, this, &qnodix::config_response_indian);
    connect(discovery_, &nodix::discover_progress, this, &qnodix::discover_progress);
    connect(pushButton_modify, &QPushButton::clicked, this, &qnodix::modify_clicked);
    connect(pushButton_apply, &QPushButton::clicked, this, &qnodix::apply_clicked);
    connect(pushButton_restore, &QPushButton::clicked, this, &qnodix::restore_clicked);
    connect(checkBox_reset, &QCheckBox::toggled, this, &qnodix::reset_toggled);
    connect(listView_properties, &QTreeWidget::itemClicked, this, &qnodix::property_clicked);
    connect(listView_properties, &QTreeWidget::itemDoubleClicked, this, &qnodix::property_doubleclicked);
    // The end of an in-place edit of "Configured Value".
    connect(listView_properties->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &qnodix::editorClosed);
    connect(listView_indians, &QTreeWidget::itemClicked, this, &qnodix::indian_clicked);
    connect(&responseTimer_, &QTimer::timeout, this, &qnodix::config_response_timeout);
}

void qnodix::showDeviceCount()
{
    deviceCountLabel->setText(QStringLiteral("%1 devices").arg(deviceCount_));
}

void qnodix::discover_clicked()
{
    // A running continuous discovery is stopped whatever the check box says now; the box matters
    // only when starting.
    if (discovery_->continous()) {
        pushButton_discover->setText(QStringLiteral("Discover"));
        discovery_->discover_stop();
    } else if (checkBox_continous->isChecked()) {
        pushButton_discover->setText(QStringLiteral("Stop Discover"));
        discovery_->discover_start(true);
    } else {
        discovery_->discover_start(false);
    }
}

void qnodix::discover_progress(int progress)
{
    progressBar->setValue(progress);
}

void qnodix::clearlist_clicked()
{
    // This deletes the device items, including the one sessionDevice_ may point to, so the session
    // must be reset right after.
    listView_indians->clear();
    reset_current_editsession();
    deviceCount_ = 0;
    showDeviceCount();
}

nodixIndian* qnodix::deviceWithMac(const MacAddress& mac) const
{
    for (int i = 0; i < listView_indians->topLevelItemCount(); ++i) {
        // The downcast holds because new_indian() is what fills this list, with nodixIndian items
        // only.
        auto* device = static_cast<nodixIndian*>(listView_indians->topLevelItem(i));
        if (device->mac() == mac)
            return device;
    }
    return nullptr;
}

void qnodix::new_indian(int index)
{
    const auto mac = readDeviceMac(index);
    if (!mac)
        return;
    // The MAC decides whether a device is known, not the index. A known one gets a new time and
    // loses its reset mark; its name and summary stay as first read.
    if (nodixIndian* known = deviceWithMac(*mac)) {
        known->setResetMark(false);
        known->setText(LastDiscovered, now());
        return;
    }
    auto* device = new nodixIndian(index, *mac);
    device->setText(No, QString::number(index));
    device->setText(Name, deviceNameColumn(readTextOption(index, NODIX_OPT_DEVICENAME)));
    device->setText(Summary, deviceSummaryColumn(readTextOption(index, NODIX_OPT_ORDERNO),
                                                 readTextOption(index, NODIX_OPT_SERIAL), *mac));
    device->setText(LastDiscovered, now());
    // Copied from the other column rather than asking for the time again, so both agree on a new
    // row.
    device->setText(FirstDiscovered, device->text(LastDiscovered));
    listView_indians->addTopLevelItem(device);
    // Columns as wide as their texts, so that nothing is cut off.
    for (int column = 0; column < listView_indians->columnCount(); ++column)
        listView_indians->resizeColumnToContents(column);
    ++deviceCount_;
    showDeviceCount();
}

bool qnodix::askYesNo(const QString& caption, const QString& text)
{
    return win::MessageBox(this, text, caption, win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
}

void qnodix::indian_clicked(QTreeWidgetItem* item)
{
    auto* device = static_cast<nodixIndian*>(item);
    if (!device)
        return;
    // Opening a device ends continuous discovery, and the button text has to follow because
    // discover_clicked() is not involved here.
    if (discovery_->continous()) {
        pushButton_discover->setText(QStringLiteral("Discover"));
        discovery_->discover_stop();
    }
    if (device->resetMark()) {
        win::MessageBox(this, QStringLiteral("Device was reset, please wait until it was discovered again."),
                        QStringLiteral("Warning"), win::MB_OK | win::MB_ICONERROR);
        // With unsaved edits the session on the other device is kept; without them the editor is
        // emptied, so it does not show values next to a device that was not opened.
        if (!modified_)
            reset_current_editsession();
        return;
    }
    // Answering No leaves the session and its edits untouched, even if the clicked row is now the
    // highlighted one.
    if (modified_ &&
        !askYesNo(QStringLiteral("Discard changes?"),
                  QStringLiteral("When you switch to another device while the current device's configuration is "
                                 "modified but not saved, all changes will be lost!\nDo you really want to switch to "
                                 "another device?")))
        return;
    reset_current_editsession();
    fillEditor(device);
}

void qnodix::fillEditor(nodixIndian* device)
{
    listView_properties->clear();
    for (const PropertyRow& row : readProperties(device->index(), device->mac())) {
        auto* item = new NodixPropertyItem(row);
        listView_properties->addTopLevelItem(item);
        if (row.extendedGroup) {
            // Remembered so that restore_clicked() can pass over this row, which holds no value of
            // its own. A device without extended properties leaves the pointer null.
            extendedRow_ = item;
            item->setExpanded(true);
        }
    }
    sessionDevice_ = device;
    modified_ = false;
    apply_disable_or_enable();
}

void qnodix::property_clicked(QTreeWidgetItem* item)
{
    // Editable is the flag the item got from its row, so read-only rows and the group row keep
    // Modify disabled.
    pushButton_modify->setEnabled(item && (item->flags() & Qt::ItemIsEditable));
}

void qnodix::property_doubleclicked(QTreeWidgetItem* item, int)
{
    editConfigured(item);
}

void qnodix::modify_clicked()
{
    editConfigured(listView_properties->currentItem());
}

void qnodix::editConfigured(QTreeWidgetItem* item)
{
    // Repeated here because a double-click arrives without passing through the button's enabled
    // state.
    if (!item || !(item->flags() & Qt::ItemIsEditable))
        return;
    // Starts the editor on the current value when nothing is configured yet, so the user changes a
    // text instead of typing it anew.
    if (item->text(NodixPropertyItem::Configured).isEmpty())
        item->setText(NodixPropertyItem::Configured, item->text(NodixPropertyItem::Current));
    // Recorded before the editor opens, because closeEditor does not say which item was edited.
    editing_ = item;
    listView_properties->editItem(item, NodixPropertyItem::Configured);
}

void qnodix::editorClosed()
{
    // Taken and cleared first, so a further close signal without a new edit does nothing. The
    // delegate commits a confirmed text before it closes, so the item already holds it here.
    QTreeWidgetItem* item = editing_;
    editing_ = nullptr;
    if (item)
        property_modified(item, NodixPropertyItem::Configured, item->text(NodixPropertyItem::Configured));
}

void qnodix::property_modified(QTreeWidgetItem* item, int, const QString& text)
{
    // Any text counts as a modification, even one equal to the current value.
    if (!text.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Modified!"), kStatusMessageMs);
        pushButton_restore->setEnabled(true);
        modified_ = true;
        pushButton_apply->setEnabled(true);
        return;
    }
    item->setText(NodixPropertyItem::Configured, QString());
    statusBar()->showMessage(QStringLiteral("Property left unchanged!"), kStatusMessageMs);
}

void qnodix::restore_clicked()
{
    if (!askYesNo(QStringLiteral("Restore original values?"),
                  QStringLiteral("Do you really want to restore your current (modified) values to the original "
                                 "device settings?")))
        return;
    // The iterator also visits the children, so extended properties are restored as well.
    for (QTreeWidgetItemIterator it(listView_properties); *it; ++it) {
        if (*it == extendedRow_)
            continue;
        (*it)->setText(NodixPropertyItem::Current, (*it)->text(NodixPropertyItem::Restore));
        (*it)->setText(NodixPropertyItem::Configured, QString());
    }
    modified_ = false;
    pushButton_restore->setEnabled(false);
    // Apply stays enabled when the reset box is checked, since a restart can be sent without any
    // changed value.
    apply_disable_or_enable();
}

void qnodix::reset_toggled(bool)
{
    apply_disable_or_enable();
}

// Apply needs an open session and something to send: a modified value or a requested reset.
void qnodix::apply_disable_or_enable()
{
    pushButton_apply->setEnabled(sessionDevice_ && (checkBox_reset->isChecked() || modified_));
}

void qnodix::reset_current_editsession()
{
    // Dropped before the rows are deleted, so that an editor closing because of this leaves
    // editorClosed() no item to touch. extendedRow_ dangles after the clear in the same way and is
    // nulled next.
    editing_ = nullptr;
    listView_properties->clear();
    extendedRow_ = nullptr;
    sessionDevice_ = nullptr;
    modified_ = false;
    pushButton_modify->setEnabled(false);
    pushButton_apply->setEnabled(false);
    pushButton_restore->setEnabled(false);
}

std::optional<QByteArray> qnodix::askPassword()
{
    bool ok = false;
    QString password =
        QInputDialog::getText(this, QStringLiteral("Apply Changes"), QStringLiteral("Enter Device Password:"),
                              QLineEdit::Password, QString(), &ok);
    // Cancelling differs from an empty password: the first ends the apply, the second only needs
    // confirming below.
    if (!ok)
        return std::nullopt;
    QByteArray bytes = toDeviceText(password);
    // The typed characters are overwritten once the device's encoding of them exists.
    password.fill(QLatin1Char('\0'));
    if (bytes.isEmpty() && !askYesNo(QStringLiteral("No password given!"),
                                     QStringLiteral("Do you really want to proceed using an empty password?")))
        return std::nullopt;
    return bytes;
}

// Puts the editor's configured values (and the reset) into the library's
// pending request; false, after telling the user, when one cannot be sent.
bool qnodix::queueConfiguration()
{
    PropertyTable table;
    // Only top-level items are visited, because row() brings its children along.
    for (int i = 0; i < listView_properties->topLevelItemCount(); ++i)
        table.push_back(static_cast<NodixPropertyItem*>(listView_properties->topLevelItem(i))->row());
    // Values are checked as a whole first: on a refusal this function hands the library nothing,
    // and the message names the text and property at fault.
    const auto built = buildApplyOptions(table, checkBox_reset->isChecked());
    if (const auto* refused = std::get_if<RefusedValue>(&built)) {
        showError(this, QStringLiteral("Invalid value \"%1\" for %2.").arg(refused->text, refused->property));
        return false;
    }
    // Comes before the options so that each apply starts its request anew instead of adding to one
    // left by an earlier attempt.
    nodixSetConfData(nullptr, nullptr);
    for (const ConfigOption& option : std::get<std::vector<ConfigOption>>(built)) {
        if (nodixSetConfData(&option.desc, option.data.constData()) != NODIX_OK) {
            showError(this, QStringLiteral("Too many changes for one configuration request."));
            return false;
        }
    }
    return true;
}

void qnodix::apply_clicked()
{
    if (!sessionDevice_) {
        showError(this, QStringLiteral("No device seleced."));
        return;
    }
    std::optional<QByteArray> password = askPassword();
    // Evaluated left to right, so a cancelled password queues nothing. sessionDevice_ is tested
    // again because the dialogs run an event loop, in which an accepted answer to an earlier
    // request can end the session.
    if (!password || !queueConfiguration() || !sessionDevice_)
        return;
    const bool reset = checkBox_reset->isChecked();
    if (reset)
        showInformation(this, QStringLiteral("Device will be restarted"),
                        QStringLiteral("The device will be restarted after configuration. Discover again to get its "
                                       "new configuration."));
    // Set before the request goes out, because config_response_indian() ignores answers while this
    // is false.
    awaitingAnswer_ = true;
    responseTimer_.start(kResponseTimeoutMs);
    const int result = nodixConfigure(nullptr, sessionDevice_->index(), password->constData(), kConfigureTimeoutMs);
    password->fill('\0');
    // Until new_indian() sees this MAC again, a click on the device gives only a warning.
    if (result == NODIX_OK && reset)
        sessionDevice_->setResetMark(true);
}

void qnodix::config_response_indian(int, bool accepted)
{
    // An answer arriving after the timeout, or a second one to the same request, is ignored here.
    if (!awaitingAnswer_)
        return;
    responseTimer_.stop();
    // Cleared before the message box opens, since its event loop could deliver another answer
    // meanwhile.
    awaitingAnswer_ = false;
    if (accepted) {
        showInformation(this, QStringLiteral("Success"), QStringLiteral("Device sucessfully configured."));
        discovery_->discover_start(false);
        // The rows show values from before the change, so the session ends and the device has to
        // be clicked again to read it afresh. A rejection keeps the session, and its edits can be
        // applied again.
        reset_current_editsession();
    } else {
        showError(this, QStringLiteral("Configuration request rejected by device."));
    }
}

void qnodix::config_response_timeout()
{
    // The session and its edits stay, so the user can apply them once more.
    awaitingAnswer_ = false;
    showError(this, QStringLiteral("No response from device."));
}
