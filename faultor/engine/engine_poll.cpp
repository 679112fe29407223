// The unit's status poll, the bit rate, the error-event list and the net
// list.

#include "faultor/engine.h"

#include "faultor/vylan_binding.h"

namespace faultor {
namespace {

// Upper limit of event records handled in one poll. It sizes the array and is also passed in as
// the request count.
constexpr int32_t kTakeCount = 16;

// The top two nibbles become letters counted from A, the low 24 bits a decimal number padded to
// six digits. 0x12001234 gives B, C and 4660, hence "BC004660".
QString serialText(uint32_t serial)
{
    const QString digits = QStringLiteral("%1").arg(serial & 0xFFFFFF, 6, 10, QLatin1Char('0')).left(6);
    return QString(QChar(u'A' + (serial >> 28))) + QChar(u'A' + ((serial >> 24) & 0xF)) + digits;
}

}  // namespace

// Opens each net briefly to see whether it exists. The index in the table is the net number, and a
// net that cannot be opened keeps an empty name, which FillNetList takes as absent. A failing
// status or serial request only shortens the name.
NetTable EnumerateNets(const VylanBinding& binding)
{
    NetTable nets;
    for (int net = 0; net < int(nets.size()); ++net) {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        if (binding.BindCanOpen(net, 0, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
            continue;
        QString name = QStringLiteral("Net ") + QString::number(net);
        CAN_IF_STATUS status{};
        // The length is limited to 14 characters, so a board name filling that space without a
        // terminating zero is not read past it.
        if (binding.BindCanStatus(handle, &status) == VYLAN_SUCCESS)
            name += QStringLiteral(": ") + QString::fromLatin1(status.boardid, int(qstrnlen(status.boardid, 14)));
        uint32_t serial = 0;
        if (binding.BindCanIoctl(handle, VYLAN_IOCTL_GET_SERIAL, &serial) == VYLAN_SUCCESS && serial != 0)
            name += QStringLiteral(" (") + serialText(serial) + QLatin1Char(')');
        // Each handle is closed before the next net is tried, so none remains open when the table
        // is returned.
        binding.BindCanClose(handle);
        nets[size_t(net)] = name;
    }
    return nets;
}

// Rows in the list are not net numbers, because absent nets are skipped. With nets 0 and 3
// present, rows 0 and 1 map to 0 and 3 through netRows_ and itemValues. The first net found is
// preselected.
void FaultorEngine::FillNetList(const NetTable& nets)
{
    ControlState& combo = state(id::Nets);
    combo.items.clear();
    combo.itemValues.clear();
    netRows_.clear();
    for (int net = 0; net < int(nets.size()); ++net) {
        if (nets[size_t(net)].isEmpty())
            continue;
        combo.items.append(nets[size_t(net)]);
        combo.itemValues.append(net);
        netRows_.push_back(net);
    }
    netListFilled_ = true;
    if (!netRows_.empty()) {
        combo.value = 0;
        emit controlChanged(id::Nets);
        setEnabled(id::Nets, true);
        setEnabled(id::Open, true);
        setEnabled(id::Baudrate, true);
        setStatus(kStatusTextField, QStringLiteral("No handle opened"));
    } else {
        combo.value = -1;
        emit controlChanged(id::Nets);
        setEnabled(id::Nets, false);
        setEnabled(id::Open, false);
        setStatus(kStatusTextField, QStringLiteral("NO CAN BUSSES FOUND!"));
    }
}

// A request that keeps failing is reported once, and again only after it
// has succeeded in between: the poll runs every 300 ms.
bool FaultorEngine::checkedRequest(VYLAN_RESULT result, const QString& what)
{
    if (result == VYLAN_SUCCESS) {
        failingRequests_.erase(what);
        return true;
    }
    // insert reports true only when the text was not yet in the set. The text is thus the key of
    // the request and must stay the same from poll to poll; with a changing value in it, each
    // failure would be shown again.
    if (failingRequests_.insert(what).second)
        binding_.FormatVylanError(what, result);
    return false;
}

void FaultorEngine::EiuPollStatus()
{
    if (handle_ == VYLAN_NO_HANDLE)
        return;
    // The unit number goes in with the structure that receives the answer, so it has to be set
    // before each request.
    status_.unit = config_.unit;
    checkedRequest(binding_.BindCanIoctl(handle_, TVX_STATUS, &status_), QStringLiteral("canIoctl(TVX_STATUS)"));
    QString text;
    switch (status_.state) {
    case TVX_STATE_OFF:
        text = QStringLiteral("OFF (use Start") +
               (configChanged_ ? QStringLiteral(", may need reconfiguration)") : QStringLiteral(")"));
        lamp_ = Lamp::Grey;
        break;
    case TVX_STATE_WAIT_TRIGGER:
        text = QStringLiteral("WAIT_TRIGGER");
        lamp_ = Lamp::Green;
        break;
    case TVX_STATE_SENDING:
        text = QStringLiteral("SENDING");
        lamp_ = Lamp::Yellow;
        break;
    case TVX_STATE_FINISHED:
        text = QStringLiteral("FINISHED (use Stop)");
        lamp_ = Lamp::Blue;
        break;
    default:
        // The state is shown as at least two hexadecimal digits, so a value of 10 would read
        // "0x0A".
        text = QStringLiteral("Unknown (0x") +
               QStringLiteral("%1").arg(status_.state, 2, 16, QLatin1Char('0')).toUpper() + QLatin1Char(')');
        lamp_ = Lamp::Red;
        break;
    }
    CMSG_T records[kTakeCount]{};
    // Holds the array size on entry and the number of records delivered on return. The loop checks
    // it against the array size as well.
    int32_t count = kTakeCount;
    if (binding_.BindCanTakeT(handle_, records, &count) == VYLAN_SUCCESS)
        for (int32_t i = 0; i < count && i < kTakeCount; ++i)
            takeEventRecord(records[i]);
    // Shows units in use against all units: 10 in total with 7 free reads "3 / 10".
    statusFields_[9] = QString::number(status_.units_total - status_.units_free) + QStringLiteral(" / ") +
                       QString::number(status_.units_total);
    statusFields_[11] = QString::number(status_.repeat_counter);
    statusFields_[kStatusTextField] = text;
    CAN_CTRL_STATE controller{};
    // When this request fails, the two error counter fields keep their last values.
    if (checkedRequest(binding_.BindCanIoctl(handle_, VYLAN_IOCTL_GET_CTRL_STATUS, &controller),
                       QStringLiteral("canIoctl(GET_CTRL_STATUS)"))) {
        statusFields_[14] = QString::number(controller.rcv_err_counter);
        statusFields_[16] = QString::number(controller.xmit_err_counter);
    }
    // The fields above are written directly, so this one signal announces them all together.
    emit statusChanged();
}

// Error events go to the list and a baud rate change refreshes the bit rate display. Other event
// records are dropped.
void FaultorEngine::takeEventRecord(const CMSG_T& record)
{
    if (record.id == VYLAN_EV_CAN_ERROR || record.id == VYLAN_EV_CAN_ERROR_EXT)
        AddErrorEvent(&record);
    else if (record.id == VYLAN_EV_BAUD_CHANGE)
        ShowBitrateDetails();
}

// Ignored while a handle is open, so the frequency used for event times and timestamp offsets
// stays constant during a session.
void FaultorEngine::setFrequency(uint64_t frequency)
{
    if (handle_ == VYLAN_NO_HANDLE)
        frequency_ = frequency;
}

void FaultorEngine::ShowBitrateDetails()
{
    BitrateDetails details{};
    if (!checkedRequest(binding_.BindCanIoctl(handle_, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details),
                        QStringLiteral("canIoctl(VYLAN_IOCTL_GET_BITRATE_DETAILS)"))) {
        setStatus(5, QStringLiteral("??? kBit/s"));
        return;
    }
    // The two special baud codes are tested first; only for other values is the rate shown, so
    // 500000 appears as "500kBit/s".
    if (details.baud == VYLAN_BAUD_AUTO)
        setStatus(5, QStringLiteral("Detecting"));
    else if (details.baud == VYLAN_NO_BAUDRATE)
        setStatus(5, QStringLiteral("NONE!!!"));
    else
        setStatus(5, QString::number(details.rate / 1000) + QStringLiteral("kBit/s"));
}

// Built anew from the menu checks at each call, so a changed menu item takes effect with the next
// added event or refresh.
EventViewOptions FaultorEngine::viewOptions() const
{
    EventViewOptions view;
    view.index = menuChecked(menu::ShowIndex);
    view.name = menuChecked(menu::ShowName);
    view.timestamp = menuChecked(menu::ShowTimestamp);
    view.busStatus = menuChecked(menu::ShowBusStatus);
    view.overrun = menuChecked(menu::ShowOverrun);
    view.ecc = menuChecked(menu::ShowEcc);
    view.errorCounter = menuChecked(menu::ShowErrorCounter);
    view.registers = menuChecked(menu::ShowRegisters);
    view.timeFormat = timeFormat_;
    return view;
}

// A null record clears the list instead of adding to it.
void FaultorEngine::AddErrorEvent(const CMSG_T* record)
{
    if (record)
        events_.add(*record, viewOptions(), frequency_);
    else
        events_.reset();
    emit eventsChanged();
}

// Needed after a change to the view options or the time format, which would otherwise reach only
// events added later.
void FaultorEngine::RefreshErrorEvents()
{
    events_.refresh(viewOptions(), frequency_);
    emit eventsChanged();
}

}  // namespace faultor
