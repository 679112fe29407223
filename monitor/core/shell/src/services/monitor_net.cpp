/*
 * Holds the net settings of the main window and turns them into an open net. BindExtensions comes
 * first, because the LIN or CAN mode it sets decides how ApplyProfile fills the identifier tables
 * and the bit rate list. StartNet then reads those fields through OpenRequest, opens the session,
 * and applies the filter and identifier enables to the new receive handle. GatherProfile is the
 * way back into a profile. Whenever code rather than the user alters a field, fieldsChanged is
 * called so that the display can follow.
 */
#include "shell/services/monitor_net.h"

#include "win/messagebox.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Highest net number accepted from the Net field; ReadNetNumber replaces anything above it with 0.
constexpr std::int32_t kLastNet = 255;

// "filter"/"active ids": a missing or damaged map enables every identifier.
void applyEnableMap(net::IdEnableTables& tables, const std::optional<profiles::IdEnableMap>& map, bool linMode)
{
    const int count = linMode ? profiles::kLinIds : profiles::kCanIds;
    // The tables are emptied first because the loop only sets entries and counts upwards;
    // identifiers enabled earlier would otherwise stay on, including those beyond the LIN count.
    tables.Clear();
    if (!map) {
        tables.EnableAll(count);
        return;
    }
    for (int id = 0; id < count; ++id) {
        if (profiles::TestBitInArray(map->data(), id)) {
            tables.edited[id] = tables.active[id] = net::kIdToEnable;
            ++tables.enabledCount;
        }
    }
}

std::string hexRegister(std::uint32_t word)
{
    char text[16];
    // The flag that marks a register word is masked off, so 0x1C with the flag prints as 001C,
    // padded to at least four digits.
    std::snprintf(text, sizeof text, "%04X", word & ~std::uint32_t(VYLAN_BAUD_BTR));
    return text;
}

}  // namespace

// Boxes over the main window, or the remote error text.
class MonitorNet::Sink final : public net::MessageSink {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override
    {
        // The window is held by a QPointer, so once it is destroyed the box is shown without a
        // parent instead of using a dangling pointer.
        return win::MessageBox(window_, QString::fromLatin1(text.c_str()), QString::fromLatin1(caption.c_str()), flags);
    }
    void SetRemoteError(const std::string& text) override { remoteError_ = text; }

    QPointer<QWidget> window_;
    std::string remoteError_;
};

NetEntryPoints MakeNetEntryPoints(const LinkedVylan& linked, const VylanExtensions& extensions)
{
    NetEntryPoints vylan;
    vylan.canOpen = linked.canOpen;
    vylan.canClose = linked.canClose;
    vylan.canStatus = linked.canStatus;
    vylan.canIoctl = linked.canIoctl;
    vylan.canIdAdd = linked.canIdAdd;
    vylan.canIdDelete = linked.canIdDelete;
    vylan.canSetBaudrate = linked.canSetBaudrate;
    vylan.canGetBaudrate = linked.canGetBaudrate;
    vylan.canRead = linked.canRead;
    vylan.canTake = linked.canTake;
    vylan.canReadT = extensions.canReadT;
    vylan.canTakeT = extensions.canTakeT;
    vylan.canSendT = extensions.canSendT;
    vylan.canReadX = extensions.canReadX;
    vylan.canTakeX = extensions.canTakeX;
    vylan.canSetBaudrateX = extensions.canSetBaudrateX;
    vylan.canGetBaudrateX = extensions.canGetBaudrateX;
    vylan.canIdRegionAdd = extensions.canIdRegionAdd;
    vylan.canIdRegionDelete = extensions.canIdRegionDelete;
    return vylan;
}

// The entry points are filled without extensions at first, so the linked base calls are there
// before BindExtensions runs. The filter and the session are constructed from the table, the sink
// and each other, which is why they come last.
MonitorNet::MonitorNet(const LinkedVylan& linked)
    : linked_(linked), vylan_(MakeNetEntryPoints(linked, {})), sink_(std::make_unique<Sink>()), filter_(vylan_, *sink_),
      session_(vylan_, *sink_, idTables_, filter_)
{
    net::FillCanBitrateList(bitrateBox);
    bitrateBox.Select(net::kDefaultEntry);
}

MonitorNet::~MonitorNet() = default;

void MonitorNet::BindExtensions(const VylanExtensions& extensions, bool linMode)
{
    // The whole table is replaced here, so the switch to the LIN identifier operations has to
    // follow it.
    vylan_ = MakeNetEntryPoints(linked_, extensions);
    linMode_ = linMode;
    session_.Options().linMode = linMode;
    if (linMode) {
        vylan_.UseLinIdOperations();
        net::FillLinBitrateList(bitrateBox);
        bitrateBox.Select(net::kDefaultEntry);
    }
}

void MonitorNet::SetWindow(QWidget* window)
{
    sink_->window_ = window;
}

net::MessageSink& MonitorNet::sink()
{
    return *sink_;
}

// The profile is not const because its bit rate entries are moved out; the caller must not rely on
// them afterwards.
void MonitorNet::ApplyProfile(profiles::MonitorProfile& profile)
{
    applyEnableMap(idTables_, profile.activeIds, linMode_);
    // Normalises the text to a plain number: "07" becomes "7" and "abc" becomes "0". The range is
    // checked later by ReadNetNumber.
    netText = std::to_string(std::strtol(profile.net.c_str(), nullptr, 10));

    if (!linMode_) {
        const std::uint32_t btr = net::ParseRegisterValue(profile.btr);
        net::BitrateItem& registerEntry = bitrateBox.items[net::kRegisterEntry];
        // Text that does not parse shows as #### and keeps the invalid word, so GatherProfile
        // writes #### back instead of a made-up register value.
        registerEntry.text = btr == net::kInvalidBitrate ? "####" : profile.btr;
        registerEntry.word = btr == net::kInvalidBitrate ? net::kInvalidBitrate : (btr | VYLAN_BAUD_BTR);

        bitrateFlags.defaultsAdded = false;
        net::TrimBitrateList(bitrateBox);
        bitrateTable = std::move(profile.bitrates);
        bitrateFlags.fdEdited = profile.fdEdited;
        // An empty table together with fdEdited means the edited list really has no entries, so
        // only the configurator entry is added. In the other cases the interface is probed and the
        // list rebuilt; a failed probe passes null instead of a half-filled record.
        if (!bitrateTable.empty() || !bitrateFlags.fdEdited) {
            net::NetInterfaceRecord iface;
            const bool probed = net::QueryNetInterface(vylan_, ReadNetNumber(), false, iface) == 0;
            net::RebuildBitrateList(bitrateBox, bitrateTable, bitrateFlags, probed ? &iface : nullptr, false, true);
        } else {
            bitrateBox.items.push_back({net::kConfiguratorText});
        }
    }
    const int index = profile.baud;
    // -1 stands for a typed bit rate, which is restored as text without a selected entry.
    if (index == -1) {
        bitrateBox.selection = -1;
        bitrateBox.text = profile.baudInput;
    } else {
        // The last item cannot be restored as a selection: with 10 items, 0 to 8 are kept, while
        // 9, larger numbers and other negative ones fall back to 0.
        bitrateBox.Select(index < 0 || index >= int(bitrateBox.items.size()) - 1 ? 0 : index);
    }

    filter_.SetMask(profile.code29, profile.mask29);
    if (!linMode_) {
        filter_.RemoveAllRanges();
        std::vector<IdRange> ranges;
        // A missing list lets all 29-bit identifiers through, whereas a list that is present but
        // empty adds no range.
        if (profile.ranges29) {
            for (const profiles::Range29& range : *profile.ranges29)
                ranges.emplace_back(range.first, range.last, true);
        } else {
            ranges.push_back(IdRange::All());
        }
        filter_.AddRanges(ranges);
    }
    for (int number = 0; number < net::kNetCount; ++number)
        netNames[number] = profile.netNames[number];
    if (fieldsChanged)
        fieldsChanged();
}

// Copies the current settings into the profile and leaves them in use here. With resolveBitrate
// the bit rate is resolved first, since that can change the box whose selection and text are
// stored below.
void MonitorNet::GatherProfile(profiles::MonitorProfile& profile, bool resolveBitrate)
{
    profile.activeIds = profiles::EnableMapOf(idTables_.edited.data(), net::kIdTableSize);
    std::vector<profiles::Range29> ranges;
    for (const IdRange& range : filter_.Ranges()) {
        // Ranges whose start is kNone are placeholders and are not saved.
        if (range.from != IdRange::kNone)
            ranges.push_back({range.from, range.to});
    }
    profile.ranges29 = std::move(ranges);
    if (resolveBitrate) {
        bool changed = false;
        net::GetBitrateWord(bitrateBox, linMode_, nullptr, nullptr, &changed);
        if (changed && fieldsChanged)
            fieldsChanged();
    }
    profile.net = netText;
    profile.baud = bitrateBox.selection;
    // The register entry is only read in CAN mode; a LIN profile gets ####.
    const std::uint32_t registerWord = linMode_ ? net::kInvalidBitrate : bitrateBox.items[net::kRegisterEntry].word;
    profile.btr = registerWord == net::kInvalidBitrate ? "####" : hexRegister(registerWord);
    profile.baudInput = bitrateBox.text;
    profile.code29 = filter_.Code();
    profile.mask29 = filter_.Mask();
    profile.bitrates.clear();
    // The entries are uniquely owned and still needed here, so the profile receives its own
    // copies.
    for (const auto& entry : bitrateTable)
        profile.bitrates.push_back(std::make_unique<processing::BitrateEntry>(*entry));
    profile.fdEdited = bitrateFlags.fdEdited;
    profile.netNames = netNames;
}

std::string MonitorNet::RemoteErrorText() const
{
    return sink_->remoteError_;
}

void MonitorNet::ClearRemoteErrorText()
{
    sink_->remoteError_.clear();
}

// Reads the number at the start of the field: "12abc" gives 12. An empty field, a negative number
// or one such as 300 gives 0 and also rewrites the field to "0", so that the display matches the
// net that is opened.
std::int32_t MonitorNet::ReadNetNumber()
{
    const std::string text = netText.substr(0, 100);
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (text.empty() || number < 0 || number > kLastNet) {
        netText = "0";
        if (fieldsChanged)
            fieldsChanged();
        return 0;
    }
    return std::int32_t(number);
}

net::NetOpenRequest MonitorNet::OpenRequest()
{
    net::NetOpenRequest request;
    request.net = ReadNetNumber();
    bool changed = false;
    request.bitrateWord = net::GetBitrateWord(bitrateBox, linMode_, &request.bitrateX, nullptr, &changed);
    // Taken after the bit rate is resolved, so the selection belongs to the word in the same
    // request.
    request.bitrateSelection = bitrateBox.selection;
    if (changed && fieldsChanged)
        fieldsChanged();
    return request;
}

// Returns false when the session cannot open the net; the filter and the identifier enables are
// then left alone.
bool MonitorNet::StartNet(bool remote)
{
    if (beforeOpen)
        beforeOpen();
    if (!session_.OpenNet(OpenRequest(), remote))
        return false;
    const net::OpenNetState& state = session_.State();
    if (state.ifStatusValid) {
        // The Net text is refreshed from the interface status just read; without a new text the
        // field stays as it is.
        if (const auto text = net::RefreshedNetText(vylan_, netText, linMode_, netNames, &state.ifStatus)) {
            netText = *text;
            if (fieldsChanged)
                fieldsChanged();
        }
    }
    const VYLAN_HANDLE rx = state.rxHandle;
    // The filter and the identifier enables both work on the receive handle, which exists only
    // after a successful open.
    filter_.Attach(rx);
    net::ApplyIdEnables(idTables_, vylan_, rx, *sink_, idProgress);
    return true;
}

void MonitorNet::StopNet(std::chrono::milliseconds limit)
{
    // No receive thread is passed, so this stop has none to wait for.
    session_.StopReception(nullptr, limit);
}
