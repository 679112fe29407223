#include "shell/services/monitor_net.h"

#include "win/messagebox.h"
#include "win/profile.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCanIdCount = 2048;
constexpr int kLinIdCount = 64;
constexpr int kEnableMapBytes = 256;
constexpr int kRangesRead = 1000;
constexpr std::int32_t kLastNet = 255;

// "filter"/"active ids": a missing or damaged map enables every identifier.
void readEnableMap(net::IdEnableTables& tables, const std::string& path, bool linMode)
{
    const int count = linMode ? kLinIdCount : kCanIdCount;
    tables.Clear();
    std::uint8_t map[kEnableMapBytes] = {};
    if (!win::GetPrivateProfileStruct("filter", "active ids", map, sizeof map, path)) {
        tables.EnableAll(count);
        return;
    }
    for (int id = 0; id < count; ++id) {
        if (map[id / 8] & (1u << (id % 8))) {
            tables.edited[id] = tables.active[id] = net::kIdToEnable;
            ++tables.enabledCount;
        }
    }
}

// "filter29": without the section every 29-bit identifier passes.
std::vector<IdRange> readRanges29(const std::string& path)
{
    const std::string none = "\x01";
    if (win::GetPrivateProfileString("filter29", "num", none, path) == none)
        return {IdRange::All()};
    const int count = std::min(win::GetPrivateProfileInt("filter29", "num", 0, path), kRangesRead);
    std::vector<IdRange> ranges;
    for (int index = 1; index <= count; ++index) {
        const std::string text =
            win::GetPrivateProfileString("filter29", std::to_string(index), "00000000-00000000", path);
        unsigned first = 0;
        unsigned last = 0;
        if (std::sscanf(text.c_str(), "%8X-%8X", &first, &last) == 2)
            ranges.emplace_back(first, last, true);
    }
    if (win::GetPrivateProfileInt("device", "29-Bit", 2, path) == 1)
        ranges.push_back(IdRange::All());
    return ranges;
}

}  // namespace

// Boxes over the main window, or the remote error text.
class MonitorNet::Sink final : public net::MessageSink {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override
    {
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

void MonitorNet::ReadProfile(const std::string& path)
{
    readEnableMap(idTables_, path, linMode_);
    netText =
        std::to_string(std::strtol(win::GetPrivateProfileString("device", "net", "0", path).c_str(), nullptr, 10));

    if (!linMode_) {
        const std::uint32_t btr = net::ParseRegisterValue(win::GetPrivateProfileString("device", "btr", "####", path));
        net::BitrateItem& registerEntry = bitrateBox.items[net::kRegisterEntry];
        registerEntry.text =
            btr == net::kInvalidBitrate ? "####" : win::GetPrivateProfileString("device", "btr", "", path);
        registerEntry.word = btr == net::kInvalidBitrate ? net::kInvalidBitrate : (btr | VYLAN_BAUD_BTR);

        bitrateFlags.defaultsAdded = false;
        net::TrimBitrateList(bitrateBox);
        processing::ReadBitrateTable(false, bitrateTable, &bitrateFlags.fdEdited, path);
        if (!bitrateTable.empty() || !bitrateFlags.fdEdited) {
            net::NetInterfaceRecord iface;
            const bool probed = net::QueryNetInterface(vylan_, ReadNetNumber(), false, iface) == 0;
            net::RebuildBitrateList(bitrateBox, bitrateTable, bitrateFlags, probed ? &iface : nullptr, false, true);
        } else {
            bitrateBox.items.push_back({net::kConfiguratorText});
        }
    }
    const int index = win::GetPrivateProfileInt("device", "baud", 0, path);
    if (index == -1) {
        bitrateBox.selection = -1;
        bitrateBox.text = win::GetPrivateProfileString("device", "baud-input", "", path);
    } else {
        bitrateBox.Select(index < 0 || index >= int(bitrateBox.items.size()) - 1 ? 0 : index);
    }

    filter_.SetMask(std::uint32_t(win::GetPrivateProfileInt("device", "29Id", 0, path)),
                    std::uint32_t(win::GetPrivateProfileInt("device", "29Mask", 0, path)));
    if (!linMode_) {
        filter_.RemoveAllRanges();
        filter_.AddRanges(readRanges29(path));
    }
    for (int number = 0; number < net::kNetCount; ++number)
        netNames[number] = win::GetPrivateProfileString("NetNames", "net" + std::to_string(number), "", path);
    if (fieldsChanged)
        fieldsChanged();
}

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
    request.bitrateSelection = bitrateBox.selection;
    if (changed && fieldsChanged)
        fieldsChanged();
    return request;
}

bool MonitorNet::StartNet(bool remote)
{
    if (beforeOpen)
        beforeOpen();
    if (!session_.OpenNet(OpenRequest(), remote))
        return false;
    const net::OpenNetState& state = session_.State();
    if (state.ifStatusValid) {
        if (const auto text = net::RefreshedNetText(vylan_, netText, linMode_, netNames, &state.ifStatus)) {
            netText = *text;
            if (fieldsChanged)
                fieldsChanged();
        }
    }
    const VYLAN_HANDLE rx = state.rxHandle;
    filter_.Attach(rx);
    net::ApplyIdEnables(idTables_, vylan_, rx, *sink_, idProgress);
    return true;
}

void MonitorNet::StopNet(std::chrono::milliseconds limit)
{
    session_.StopReception(nullptr, limit);
}
