/*
 * Keeps the main window's net, bit rate and identifier range controls in step with the shared net_
 * object. Edits are copied into net_, and ShowModel and RefreshIdFilterList write its state back,
 * with showing_ keeping such writes from counting as edits. Ranges of 29-bit identifiers go to the
 * acceptance filter and 11-bit ones to the enable tables, which are applied to the open handle
 * only during a run. Questions to the driver about an edited net run on worker threads, whose
 * finished handlers return to this object and check the state again before they act.
 */
#include "shell/net_controls.h"

#include "dialogs/bitrate_config_dlg.h"
#include "dialogs/canopen_ids_dlg.h"
#include "shell/drop_down_combo_box.h"
#include "shell/vylan_binding.h"
#include "win/folders.h"
#include "win/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

// Counted from the last edit, because each further edit restarts the timer; typing a number of
// several digits asks the driver once.
constexpr auto kNetChangedDelay = 500ms;
// Applies to each worker in turn, so closing can take up to twice this when both are still asking.
constexpr unsigned long kProbeWaitAtEnd = 20000;  // ms
constexpr int kRangeRowLimit = 1024;
constexpr std::int32_t kId29Flag = 0x20000000;
constexpr std::uint32_t kIdMask11 = 0x7FF;
const char* const kConfiguratorCaption = "Lumora Bitrate Configurator";

QString latin1(const std::string& text)
{
    // Going through c_str() ends the text at the first null character.
    return QString::fromLatin1(text.c_str());
}

// The progress window of a long identifier enable run.
class ProgressWindow final : public net::IdEnableProgress {
public:
    explicit ProgressWindow(QWidget* owner) : owner_(owner) { }
    void Show(int total) override
    {
        // The dialog exists only between Show and Close. Step uses it unchecked and so needs Show
        // first, while Cancelled also works without it and answers false.
        dialog_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 1, total, owner_);
        dialog_->setWindowTitle(QStringLiteral("Enable/Disable CAN IDs..."));
        // Without this Qt holds the dialog back until it expects the work to take a few seconds.
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    bool Cancelled() override { return dialog_ && dialog_->wasCanceled(); }
    void Step(const std::string& text, int position) override
    {
        dialog_->setLabelText(latin1(text));
        dialog_->setValue(position);
        // The enable run occupies the GUI thread, so this is where the window repaints and a click
        // on Cancel gets noticed. Other pending events are handled here too, in the middle of the
        // run.
        QApplication::processEvents();
    }
    void Close() override { dialog_.reset(); }

private:
    QWidget* owner_;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

// The hooks set here on net_ capture this object, and net_ is shared and may live longer, so the
// destructor has to take each of them back.
NetControls::NetControls(QWidget* window, Widgets widgets, std::shared_ptr<MonitorNet> net, NetEnumeration& enumeration,
                         std::function<bool()> running)
    : QObject(window), window_(window), widgets_(widgets), net_(std::move(net)), enumeration_(enumeration),
      running_(std::move(running)), progress_(std::make_unique<ProgressWindow>(window)),
      netChangedTimer_(new QTimer(this))
{
    net_->SetWindow(window);
    net_->idProgress = progress_.get();
    net_->fieldsChanged = [this] { ShowModel(); };
    // With user bit rates the list must suit the net about to open.
    net_->beforeOpen = [this] {
        if (net_->bitrateTable.empty())
            return;
        // The list is fitted right now, so a delayed query still pending from an edit would only
        // repeat the work.
        netChangedTimer_->stop();
        fitBitrateListNow();
    };
    netChangedTimer_->setSingleShot(true);
    netChangedTimer_->setInterval(kNetChangedDelay);
    connect(netChangedTimer_, &QTimer::timeout, this, &NetControls::OnNetChanged);

    connect(widgets_.net, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // ShowModel also changes the text; without this check its write would come back as an edit
        // and start another driver query.
        if (showing_)
            return;
        net_->netText = text.toStdString();
        netChangedTimer_->start();
    });
    connect(widgets_.net, &DropDownComboBox::droppedDown, this, [this] { enumeration_.StartNetEnum(widgets_.net); });

    connect(widgets_.bitrate, &QComboBox::editTextChanged, this, [this] {
        if (showing_)
            return;
        takeBitrateText();
        showBitrateLabel(net::BitrateLabelText(false, false, net_->bitrateBox));
    });
    connect(widgets_.bitrate, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // An ordinary entry is selected in the model at once. The configurator entry is a command
        // and must not become the selection.
        if (!net_->bitrateBox.IsConfigurator(index)) {
            net_->bitrateBox.Select(index);
            showBitrateLabel(net::BitrateLabelForSelection(index));
            return;
        }
        // The box shows its rate again; the configurator follows.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, after the combo box has finished handling the choice. The
            // model still holds the former rate, because takeBitrateText ignores the configurator
            // entry.
            ShowModel();
            OnBitrateConfigurator();
        });
    });

    connect(widgets_.add, &QAbstractButton::clicked, this, &NetControls::OnAddRange);
    connect(widgets_.del, &QAbstractButton::clicked, this, &NetControls::OnDeleteRange);
    connect(widgets_.clear, &QAbstractButton::clicked, this, [this] {
        widgets_.from->clear();
        widgets_.to->clear();
    });
    connect(widgets_.ranges, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = widgets_.ranges->selectedItems();
        // An empty selection leaves the from and to fields as they are.
        if (!selected.isEmpty())
            onRangeSelected(widgets_.ranges->row(selected.first()));
    });
    widgets_.ranges->installEventFilter(this);
    connect(widgets_.ranges, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { onRangeActivated(widgets_.ranges->row(item)); });

    watchBoards();
    ShowModel();
    RefreshIdFilterList();
}

// The list shows its selection only while it has the focus.
bool NetControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widgets_.ranges && event->type() == QEvent::FocusOut) {
        // The fields keep the range after the highlight is gone. OnDeleteRange reads the fields
        // and not the selection, so it still works once the focus has moved to another control.
        const QSignalBlocker blocker(widgets_.ranges);
        widgets_.ranges->clearSelection();
    }
    return QObject::eventFilter(watched, event);
}

NetControls::~NetControls()
{
    // Restores the busy cursor if a probe is still under way, since its finished handler will not
    // run any more.
    endProbe();
    // A host being started answers within its start time; a worker still
    // asking after that is left to end by itself.
    for (QThread* worker : {probeWorker_.data(), netWorker_.data()}) {
        // A worker that outlasts the wait does no harm to this object: it holds its own copy of
        // the entry points and a share of the answer, and Qt drops the finished handlers together
        // with their receiver.
        if (worker)
            worker->wait(kProbeWaitAtEnd);
    }
    net_->fieldsChanged = nullptr;
    net_->beforeOpen = nullptr;
    net_->idProgress = nullptr;
    net_->SetWindow(nullptr);
}

// Writes the model into the controls. Texts and items are compared first and replaced only when
// they differ, so a refresh during typing does not move the cursor or rebuild the list needlessly.
void NetControls::ShowModel()
{
    showing_ = true;
    const QString netText = latin1(net_->netText);
    if (widgets_.net->currentText() != netText)
        widgets_.net->setEditText(netText);

    const net::BitrateBox& box = net_->bitrateBox;
    QComboBox& bitrate = *widgets_.bitrate;
    bool same = bitrate.count() == int(box.items.size());
    for (int i = 0; same && i < bitrate.count(); ++i)
        same = bitrate.itemText(i) == latin1(box.items[i].text);
    if (!same) {
        bitrate.clear();
        for (const auto& item : box.items)
            bitrate.addItem(latin1(item.text));
    }
    // The index comes before the text because setting it also rewrites the edit field: an index of
    // -1, used for a typed rate, empties it, and the next step puts the typed text back.
    bitrate.setCurrentIndex(box.selection);
    if (bitrate.currentText() != latin1(box.text))
        bitrate.setEditText(latin1(box.text));
    showBitrateLabel(box.selection >= 0 ? net::BitrateLabelForSelection(box.selection)
                                        : net::BitrateLabelText(false, false, box));
    showing_ = false;
}

// Shows the driver's rate in the controls only. With showing_ set the edit handler does not copy
// it to the model, so the next ShowModel brings the user's own rate back.
void NetControls::ShowDriverBitrate(const net::DriverBitrateView& view)
{
    showing_ = true;
    widgets_.bitrate->hidePopup();
    widgets_.bitrate->setEditText(latin1(view.text));
    showing_ = false;
    showBitrateLabel(view.label);
}

void NetControls::showBitrateLabel(const char* text)
{
    // LIN rates have no register form.
    if (!widgets_.bitrateLabel || net_->linMode())
        return;
    if (widgets_.bitrateLabel->text() != QLatin1String(text))
        widgets_.bitrateLabel->setText(QString::fromLatin1(text));
}

void NetControls::SetDecimalIds(bool decimal)
{
    // This also decides how the range fields are read by add and delete, and how a selected row is
    // written into them.
    decimal_ = decimal;
    RefreshIdFilterList();
}

void NetControls::takeBitrateText()
{
    QComboBox& bitrate = *widgets_.bitrate;
    net::BitrateBox& box = net_->bitrateBox;
    const int index = bitrate.currentIndex();
    // Typing can leave the index on the old entry, so the index counts only while its text equals
    // the edit field. With entry 2 current and its text altered by hand, the selection becomes -1
    // and just the text is kept.
    const bool chosen = index >= 0 && bitrate.itemText(index) == bitrate.currentText();
    // "Configurator..." is a command, not a rate: the box keeps its rate.
    if (chosen && box.IsConfigurator(index))
        return;
    box.text = bitrate.currentText().toStdString();
    box.selection = chosen ? index : -1;
}

void NetControls::OnAddRange()
{
    net::IdEnableTables& tables = net_->idTables();
    const auto range = net::ReadIdRangeFields({widgets_.from->text().toStdString(), widgets_.to->text().toStdString(),
                                               widgets_.range29->isChecked(), decimal_},
                                              net_->linMode());
    if (range.is29) {
        net_->filter().AddRange(IdRange(range.first, range.last, true));
    } else {
        net::AddIdRange(tables, range);
        // Without a run the change stays in the tables, as there is no open handle to apply it to.
        if (running_())
            net::ApplyIdEnables(tables, net_->entryPoints(), net_->session().State().rxHandle, net_->sink(),
                                progress_.get());
    }
    RefreshIdFilterList();
}

void NetControls::OnDeleteRange()
{
    net::IdEnableTables& tables = net_->idTables();
    const auto range = net::ReadIdRangeFields({widgets_.from->text().toStdString(), widgets_.to->text().toStdString(),
                                               widgets_.range29->isChecked(), decimal_},
                                              net_->linMode());
    if (range.is29) {
        net_->filter().RemoveRange(IdRange(range.first, range.last, true));
    } else {
        // Asked once, so that the deletion and the decision to apply it rest on the same answer.
        const bool running = running_();
        net::DeleteIdRange(tables, range, running);
        if (running)
            net::ApplyIdEnables(tables, net_->entryPoints(), net_->session().State().rxHandle, net_->sink(),
                                progress_.get());
    }
    RefreshIdFilterList();
}

// Turns each frame into a range of one identifier and sends it the same way as the add and delete
// buttons. An 11-bit frame with identifier 0x123 becomes the range 0x123 to 0x123.
void NetControls::EnableFrameIds(const std::vector<CapturedFrame>& frames, bool enable)
{
    net::IdEnableTables& tables = net_->idTables();
    const bool running = running_();
    bool tablesChanged = false;
    for (const CapturedFrame& frame : frames) {
        // Event records are no CAN frames and have no identifier to enable.
        if (frame.id >= kIdFlagEvent)
            continue;
        if (frame.id & kIdFlag29Bit) {
            const IdRange range(frame.id & kIdNumberMask, frame.id & kIdNumberMask, true);
            if (enable)
                net_->filter().AddRange(range);
            else
                net_->filter().RemoveRange(range);
            continue;
        }
        const std::uint32_t id = frame.id & kIdMask11;
        const net::TypedIdRange range{id, id, false};
        // The call stands on the right of |=, which does not short-circuit, so later frames are
        // still processed after the first change.
        tablesChanged |= (enable ? net::AddIdRange(tables, range) : net::DeleteIdRange(tables, range, running)) > 0;
    }
    // Applied once after the loop, so a large selection makes one pass over the handle instead of
    // one per frame.
    if (running && tablesChanged)
        net::ApplyIdEnables(tables, net_->entryPoints(), net_->session().State().rxHandle, net_->sink(),
                            progress_.get());
    RefreshIdFilterList();
}

// The dialog counts identifiers waiting to be enabled and those on the
// handle alike as enabled.
void NetControls::OnCanopenIds()
{
    net::IdEnableTables& tables = net_->idTables();
    std::array<std::uint8_t, net::kIdTableSize> current{};
    // The comparison relies on the order of the state values: kIdToEnable and whatever lies above
    // it count as enabled.
    for (int id = 0; id < net::kIdTableSize; ++id)
        current[id] = tables.active[id] >= net::kIdToEnable ? canopen::kEnabled : canopen::kNoChoice;
    CCanopenIdsDlg dialog(window_);
    dialog.SetInput(current.data());
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::array<std::uint8_t, net::kIdTableSize> wanted{};
    dialog.GetIdStates(wanted.data(), wanted.size());
    const bool running = running_();
    // Nothing differs from the tables, so neither the handle nor the list needs an update.
    if (!net::ApplyWantedIdStates(tables, wanted, running))
        return;
    if (running)
        net::ApplyIdEnables(tables, net_->entryPoints(), net_->session().State().rxHandle, net_->sink(),
                            progress_.get());
    RefreshIdFilterList();
}

// Rebuilds the list and rangeRows_ together, so that a list row is also the index of its limits.
// First come the runs of enabled 11-bit identifiers, then the code and mask line, then the
// filter's ranges.
void NetControls::RefreshIdFilterList()
{
    QListWidget& list = *widgets_.ranges;
    // Clearing a list with a selected row would otherwise report a selection change halfway
    // through the rebuild.
    const QSignalBlocker blocker(list);
    list.clear();
    rangeRows_.clear();
    const auto addRow = [&](const std::string& text, std::int32_t first, std::int32_t last) {
        // Rows past the limit are left out of both containers, which keeps them the same length;
        // the identifiers themselves stay enabled.
        if (int(rangeRows_.size()) >= kRangeRowLimit)
            return;
        list.addItem(latin1(text));
        rangeRows_.emplace_back(first, last);
    };
    for (const auto& line : net::EnabledIdRuns(net_->idTables(), decimal_))
        addRow(line.text, line.first, line.last);
    const CAcceptanceFilter& filter = net_->filter();
    const auto ranges = filter.Ranges();
    char text[48];
    if (filter.Mask() != 0 && !ranges.empty()) {
        std::snprintf(text, sizeof text, "%08X # %08X", filter.Code(), filter.Mask());
        // The pair of -1 marks a row that is no range; onRangeSelected and onRangeActivated test
        // for it before they look at the flag bit.
        addRow(text, -1, -1);
    }
    for (const IdRange& range : ranges) {
        // A range from 0x100 to 0x1FF reads "00000100 - 000001FF" in hexadecimal and "000000256 -
        // 000000511" in decimal.
        std::snprintf(text, sizeof text, decimal_ ? "%09d - %09d" : "%08X - %08X", range.from, range.to);
        // The kind of identifier travels in bit 29, just above the largest 29-bit identifier,
        // 0x1FFFFFFF. A 29-bit 0x100 is stored as 0x20000100.
        const std::int32_t flag = range.is29 ? kId29Flag : 0;
        addRow(text, std::int32_t(range.from) | flag, std::int32_t(range.to) | flag);
    }
}

void NetControls::onRangeSelected(int row)
{
    if (row < 0 || row >= int(rangeRows_.size()))
        return;
    const auto [first, last] = rangeRows_[row];
    if (first == -1) {
        widgets_.from->clear();
        widgets_.to->clear();
        return;
    }
    // The check box must match the row, because delete uses it to choose between the acceptance
    // filter and the tables.
    widgets_.range29->setChecked((first & kId29Flag) != 0);
    const char* format = decimal_ ? "%d" : "%x";
    char text[16];
    // Written in the number base in which the fields are read back: a stored 0x20000100 loses its
    // flag and appears as "100", or as "256" with decimal identifiers.
    std::snprintf(text, sizeof text, format, first & ~kId29Flag);
    widgets_.from->setText(QString::fromLatin1(text));
    std::snprintf(text, sizeof text, format, last & ~kId29Flag);
    widgets_.to->setText(QString::fromLatin1(text));
}

// A double click deletes the range; the code/mask line belongs to the
// acceptance filter dialog, which is not built yet.
void NetControls::onRangeActivated(int row)
{
    if (row < 0 || row >= int(rangeRows_.size()) || rangeRows_[row].first == -1)
        return;
    // The range is handed over through the edit fields, which OnDeleteRange reads, so they must be
    // filled first.
    onRangeSelected(row);
    OnDeleteRange();
}

// Tells whether asking the driver can matter for the rate list. It is not asked in LIN mode,
// without a net number, or when the table is empty and one of the two flags is already set.
bool NetControls::wantsNetInterface(std::int32_t number) const
{
    const net::BitrateTableFlags& flags = net_->bitrateFlags;
    return !net_->linMode() && number != -1 &&
           (!net_->bitrateTable.empty() || (!flags.fdEdited && !flags.defaultsAdded));
}

// A null iface means that the net gave no answer. The list is then rebuilt only if one of the
// flags is set; otherwise it stays as it is.
void NetControls::fitBitrateList(const net::NetInterfaceRecord* iface)
{
    const net::BitrateTableFlags& flags = net_->bitrateFlags;
    if (flags.fdEdited || flags.defaultsAdded ||
        (iface && ((iface->features & VYLAN_FEATURE_CAN_FD) || !net_->bitrateTable.empty()))) {
        net::RebuildBitrateList(net_->bitrateBox, net_->bitrateTable, net_->bitrateFlags, iface, true, false);
        ShowModel();
    }
}

// Asks the driver directly on the calling thread, unlike OnNetChanged, because the list has to be
// ready before the net opens.
void NetControls::fitBitrateListNow()
{
    if (running_())
        return;
    const std::int32_t number = net::LeadingNetNumber(net_->netText);
    if (!wantsNetInterface(number))
        return;
    net::NetInterfaceRecord iface;
    const bool probed = net::QueryNetInterface(net_->entryPoints(), number, false, iface) == 0;
    fitBitrateList(probed ? &iface : nullptr);
}

// After an edit the net is asked on a worker, as for the configurator; a
// net that changed again meanwhile is asked once the answer is in.
void NetControls::OnNetChanged()
{
    // Only one query runs at a time. An edit during it is not lost, as the finished handler
    // compares the net numbers.
    if (running_() || netWorker_)
        return;
    const std::int32_t number = net::LeadingNetNumber(net_->netText);
    if (!wantsNetInterface(number))
        return;
    // Both lambdas share the answer, so it outlives whichever ends first. The worker writes it,
    // and the GUI thread reads it only after the thread has finished.
    auto answer = std::make_shared<NetAnswer>();
    QThread* worker = QThread::create([vylan = net_->entryPoints(), number, answer] {
        answer->probe = net::QueryNetInterface(vylan, number, false, answer->iface);
    });
    connect(worker, &QThread::finished, this, [this, number, answer] {
        // Must come before the call below, which returns at once while a worker is set.
        netWorker_ = nullptr;
        // If net 1 was asked and the field now says 2, the answer for 1 is dropped and net 2 is
        // asked.
        if (net::LeadingNetNumber(net_->netText) != number) {
            OnNetChanged();
            return;
        }
        // A run may have started while the driver was answering, and the list is left alone during
        // a run.
        if (!running_() && wantsNetInterface(number))
            fitBitrateList(answer->probe == 0 ? &answer->iface : nullptr);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    netWorker_ = worker;
    worker->start();
}

// The net is asked on a worker: a driver host that is slow to answer, or
// has to be started first, must not hold up the window. The configurator
// opens when the answer is there.
void NetControls::OnBitrateConfigurator()
{
    // The statistics engine reads the table while a net runs.
    if (running_() || net_->linMode() || probing_)
        return;
    const std::int32_t number = net_->ReadNetNumber();
    auto answer = std::make_shared<NetAnswer>();
    QThread* worker = QThread::create([vylan = net_->entryPoints(), number, answer] {
        answer->probe = net::QueryNetInterface(vylan, number, false, answer->iface);
    });
    connect(worker, &QThread::finished, this, [this, number, answer] {
        endProbe();
        showBitrateConfigurator(number, answer->probe, answer->iface);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    probeWorker_ = worker;
    // Blocks a second probe and records that the busy cursor is set. Override cursors are stacked,
    // so each one set needs exactly one restore.
    probing_ = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    worker->start();
}

// Called by the finished handler and by the destructor; the flag makes a second call do nothing.
void NetControls::endProbe()
{
    if (!probing_)
        return;
    probing_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void NetControls::showBitrateConfigurator(std::int32_t number, int probe, const net::NetInterfaceRecord& iface)
{
    // A net started while the answer was on its way keeps the table.
    if (running_())
        return;
    if (probe != 0) {
        const QString text =
            probe == -1
                ? QStringLiteral("The CAN net %1 is not available!\nSelect or enter an existent CAN net number.")
                      .arg(number)
                : QStringLiteral(
                      "The bitrate configurator cannot be used with this CAN net.\nCheck for a CAN driver update.");
        win::MessageBox(window_, text, QString::fromLatin1(kConfiguratorCaption), win::MB_OK | win::MB_ICONINFORMATION);
        widgets_.net->setFocus();
        return;
    }
    // Read from a copy: the field keeps what the user typed.
    const processing::BitrateEntry* selected = nullptr;
    net::BitrateBox box = net_->bitrateBox;
    net::GetBitrateWord(box, net_->linMode(), nullptr, &selected);
    const NetEntryPoints& vylan = net_->entryPoints();
    CBitrateConfigDlg dialog(window_);
    dialog.SetBitrateSelection(number, {iface.boardName, iface.features, iface.controllerClock, iface.controllerType});
    // The dialog gets a pointer to the live table, so its changes need no copying back. That is
    // why IsChanged is asked afterwards and the result of exec is ignored.
    dialog.SetBitrateList(&net_->bitrateTable, selected);
    dialog.importFolder = profileFolder ? QString::fromStdString(profileFolder()) : QString();
    dialog.vylan = {vylan.canOpen,  vylan.canClose,        vylan.canSetBaudrate,
                    vylan.canIoctl, vylan.canSetBaudrateX, Vylan().canFormatError};
    dialog.exec();
    if (!dialog.IsChanged())
        return;
    net::BitrateTableFlags& flags = net_->bitrateFlags;
    // The flags must be settled before the rebuild below, which reads them. Restored defaults
    // clear both; another change marks the table as edited only on an interface with CAN FD.
    if (dialog.IsDefaultsRestored()) {
        flags.fdEdited = false;
        flags.defaultsAdded = false;
    } else if (iface.features & VYLAN_FEATURE_CAN_FD) {
        flags.fdEdited = true;
    }
    if (bitrateTableChanged)
        bitrateTableChanged();
    net::RebuildBitrateList(net_->bitrateBox, net_->bitrateTable, net_->bitrateFlags, &iface, true, true);
    ShowModel();
}

void NetControls::OnDeviceChange()
{
    // An open list would go on showing the old boards, so it is filled again.
    if (widgets_.net->IsDroppedDown())
        enumeration_.StartNetEnum(widgets_.net);
    // Only a text with a space, such as a number followed by a name, is refreshed; a bare number
    // stays as typed.
    if (net_->netText.find(' ') != std::string::npos) {
        if (const auto text =
                net::RefreshedNetText(net_->entryPoints(), net_->netText, net_->linMode(), net_->netNames)) {
            net_->netText = *text;
            ShowModel();
        }
    }
    // Started even if the text is unchanged, since the same net number may now belong to a
    // different interface.
    netChangedTimer_->start();
}

std::set<std::string> NetControls::boardSockets() const
{
    std::set<std::string> sockets;
    std::error_code error;
    // With the error code a missing folder yields an empty set instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(win::runtimeFolder(), error)) {
        const std::string name = entry.path().filename().string();
        // The name has to begin with "CAN": "CAN1" passes and "MYCAN1" does not. Ordinary files of
        // that name are left out.
        if (name.rfind("CAN", 0) == 0 && entry.is_socket(error))
            sockets.insert(name);
    }
    return sockets;
}

// Boards come and go with their device sockets in the runtime folder.
void NetControls::watchBoards()
{
    // Taken before the watch starts, as the set that the first notification is compared with.
    boards_ = boardSockets();
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QString::fromStdString(win::runtimeFolder().string()));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        std::set<std::string> now = boardSockets();
        // Any entry that comes or goes in the folder raises the signal; only a different set of
        // board sockets counts as a device change.
        if (now == boards_)
            return;
        boards_ = std::move(now);
        OnDeviceChange();
    });
}
