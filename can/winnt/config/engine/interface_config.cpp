/*
 * Moves interface rows between memory and the registry, and adds or deletes instances. A value's
 * name is a fixed word plus the instance number, and the presence of the Net value alone decides
 * whether an instance is configured. Driver types keep their values under their service, along
 * with its Start value; plug-in types use a key of their own and a separate registration key with
 * the bitmap of enabled nets. Instances must be read before that bitmap, as it is filtered by the
 * nets they use. Adding and deleting change the row in memory first and then write the whole row.
 */
#include "setrix/interface_config.h"

#include <registry/registry.h>

#include <set>

namespace setrix {
namespace {

constexpr const char* kMakerKey = "Software\\Orvek";
constexpr const char* kLogNets = "LogNets";
constexpr std::uint32_t kHighestNet = 255;

std::string named(const char* name, int instance)
{
    return name + std::to_string(instance);
}

// What a driver type stores: the base net and, for the second port, the
// next net, kept within its own byte.
std::uint32_t driverNetWord(std::uint32_t net)
{
    // Anything above the low byte is dropped and the second net computed afresh: 4 becomes 0x0504,
    // and 255 becomes 0x00FF because the second net wraps to 0.
    net &= 0xFF;
    return net | (((net + 1) & 0xFF) << 8);
}

// Reads the numbered values of one instance and remembers the first failure, so a run of required
// reads can be checked once at the end. It holds the key by reference, so the key must outlive it.
struct Reader {
    const reg::Key& key;
    int instance;
    long failure = reg::kSuccess;

    // A value the row cannot do without: missing, it ends the reading.
    void required(const char* name, std::uint32_t& target)
    {
        const auto value = key.queryDword(named(name, instance));
        if (value.ok())
            target = value.value;
        else if (failure == reg::kSuccess)
            failure = value.code;
    }
    void optional(const char* name, std::uint32_t& target, std::uint32_t fallback) const
    {
        target = key.queryDword(named(name, instance)).valueOr(fallback);
    }
};

long readInstance(const InterfaceRow& row, const reg::Key& key, int number, Instance& instance)
{
    // Reset first, so that nothing from an earlier reading survives when the Net value is absent.
    instance = Instance{};
    const auto net = key.queryDword(named("Net", number));
    // No readable Net value means an unconfigured instance, not an error; its other values are
    // then not looked at.
    if (!net.ok())
        return reg::kSuccess;
    instance.configured = true;
    instance.net = net.value;
    Reader read{key, number};
    if (!row.isPlugIn()) {
        if (row.flags & kFlagIoBase)
            read.required("ADDR", instance.ioBase);
        if (row.flags & kFlagInterrupt)
            read.required("IRQ", instance.irq);
        if (row.flags & (kFlagComPort | kFlagVirtualComPort))
            read.required("ComPort", instance.comPort);
        // One missing required value fails the whole row, which probeInterfaceRows then marks as
        // not present.
        return read.failure;
    }
    // A plug-in value that is missing takes the plug-in's own default.
    read.optional("ComPort", instance.comPort, 0);
    read.optional("PeerPort", instance.peerPort, kDefaultPeerPort);
    read.optional("ConnTimeout", instance.connTimeout, kDefaultTimeout);
    read.optional("CmdTimeout", instance.cmdTimeout, kDefaultTimeout);
    read.optional("KeepAliveTime", instance.keepAliveTime, kDefaultTimeout);
    read.optional("ServerSendTimeout", instance.serverSendTimeout, kDefaultServerSendTimeout);
    read.optional("ConfigFlags", instance.configFlags, 0);
    instance.peerName = key.queryString(named("PeerName", number)).valueOr("");
    return reg::kSuccess;
}

long readLogNets(InterfaceRow& row)
{
    const auto registration = reg::Key::open(reg::Root::Machine, registrationKeyPath(row));
    if (!registration.ok())
        return registration.code;
    row.logNets = {};
    const auto value = registration.value.queryValue(kLogNets);
    // Without a stored bitmap the row simply has no net enabled, as it was cleared above.
    if (value.code == reg::kFileNotFound)
        return reg::kSuccess;
    if (!value.ok())
        return value.code;
    // A value of another type or not exactly 32 bytes long is treated like a missing one, which
    // also keeps the copy below within its array.
    if (value.value.type != reg::REG_BINARY || value.value.data.size() != row.logNets.size())
        return reg::kSuccess;
    NetBitmap stored{};
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = std::uint8_t(value.value.data[i]);
    std::set<std::uint32_t> used;
    for (const auto& instance : row.instances)
        if (instance.configured)
            used.insert(instance.net & 0xFF);
    // Bits of nets that no configured instance uses are dropped: with nets 4 and 9 stored and only
    // 4 in use, just 4 stays, and the next write removes 9 from the registry.
    for (const std::uint32_t net : used)
        setNetEnabled(row.logNets, net, netEnabled(stored, net));
    return reg::kSuccess;
}

void writeDword(const reg::Key& key, const char* name, int number, bool keep, std::uint32_t value)
{
    if (keep)
        key.setDword(named(name, number), value);
    else
        key.deleteValue(named(name, number));
}

// The row's flags choose which values are touched, so a type never gets values it does not have.
// For an unconfigured instance the same values are deleted instead of set.
void writeInstance(const InterfaceRow& row, const reg::Key& key, int number, const Instance& instance)
{
    const bool keep = instance.configured;
    const std::uint32_t flags = row.flags;
    if (flags & kFlagIoBase)
        writeDword(key, "ADDR", number, keep, instance.ioBase);
    if (flags & kFlagInterrupt)
        writeDword(key, "IRQ", number, keep, instance.irq);
    if (flags & (kFlagComPort | kFlagVirtualComPort))
        writeDword(key, "ComPort", number, keep, instance.comPort);
    if (flags & kFlagPeerPort)
        writeDword(key, "PeerPort", number, keep, instance.peerPort);
    if (flags & kFlagTimeouts) {
        writeDword(key, "ConnTimeout", number, keep, instance.connTimeout);
        writeDword(key, "CmdTimeout", number, keep, instance.cmdTimeout);
    }
    if (flags & kFlagKeepAlive)
        writeDword(key, "KeepAliveTime", number, keep, instance.keepAliveTime);
    if (flags & kFlagServerSendTimeout)
        writeDword(key, "ServerSendTimeout", number, keep, instance.serverSendTimeout);
    if (flags & kFlagConfigFlags)
        writeDword(key, "ConfigFlags", number, keep, instance.configFlags);
    if (flags & kFlagPeerName) {
        if (keep)
            key.setString(named("PeerName", number), instance.peerName);
        else
            key.deleteValue(named("PeerName", number));
    }
    // Written whatever the flags, since this value is what marks the instance as configured for
    // readInstance.
    writeDword(key, "Net", number, keep, row.isPlugIn() ? instance.net : driverNetWord(instance.net));
}

}  // namespace

bool netEnabled(const NetBitmap& nets, std::uint32_t net)
{
    // Net 12 is bit 4 of byte 1, mask 0x10. The range test comes first so that a larger number
    // cannot index past the array.
    return net < std::uint32_t(kNetCount) && (nets[net / 8] & (1u << (net % 8))) != 0;
}

void setNetEnabled(NetBitmap& nets, std::uint32_t net, bool enabled)
{
    if (net >= std::uint32_t(kNetCount))
        return;
    const auto bit = std::uint8_t(1u << (net % 8));
    nets[net / 8] = enabled ? std::uint8_t(nets[net / 8] | bit) : std::uint8_t(nets[net / 8] & ~bit);
}

std::string instanceKeyPath(const InterfaceRow& row)
{
    // A driver type such as cisa1 ends up at System\CurrentControlSet\Services\cisa1\Parameters,
    // below the service key that holds Start.
    if (row.isPlugIn())
        return std::string(kMakerKey) + "\\CanInterfaces\\" + row.keyName;
    return serviceKeyPath(row) + "\\Parameters";
}

std::string serviceKeyPath(const InterfaceRow& row)
{
    return "System\\CurrentControlSet\\Services\\" + row.keyName;
}

std::string registrationKeyPath(const InterfaceRow& row)
{
    return std::string(kMakerKey) + "\\VYLAN\\Plugins\\" + row.pluginName;
}

long readInterfaceConfig(InterfaceRow& row)
{
    // A driver row without its service or Start value is given up before any instance is read.
    if (!row.isPlugIn()) {
        const auto service = reg::Key::open(reg::Root::Machine, serviceKeyPath(row));
        if (!service.ok())
            return service.code;
        const auto start = service.value.queryDword("Start");
        if (!start.ok())
            return start.code;
        row.start = start.value;
    }
    const auto key = reg::Key::open(reg::Root::Machine, instanceKeyPath(row));
    if (!key.ok())
        return key.code;
    // Stops at the first failure, leaving the instances before it already replaced, so a row that
    // returns an error is only partly filled.
    for (std::size_t i = 0; i < row.instances.size(); ++i) {
        if (const long failure = readInstance(row, key.value, int(i), row.instances[i]); failure != reg::kSuccess)
            return failure;
    }
    return row.isPlugIn() ? readLogNets(row) : reg::kSuccess;
}

long writeInterfaceConfig(const InterfaceRow& row)
{
    // Opened before anything is written; the second key is opened only after the instances, so an
    // error from there does not mean that nothing was stored.
    const auto key = reg::Key::open(reg::Root::Machine, instanceKeyPath(row));
    if (!key.ok())
        return key.code;
    for (std::size_t i = 0; i < row.instances.size(); ++i)
        writeInstance(row, key.value, int(i), row.instances[i]);
    if (!row.isPlugIn()) {
        const auto service = reg::Key::open(reg::Root::Machine, serviceKeyPath(row));
        return service.ok() ? service.value.setDword("Start", row.start).code : service.code;
    }
    const auto registration = reg::Key::open(reg::Root::Machine, registrationKeyPath(row));
    if (!registration.ok())
        return registration.code;
    return registration.value.setBinary(kLogNets, row.logNets).code;
}

void probeInterfaceRows(std::vector<InterfaceRow>& rows)
{
    // The flag is tested first, so the registry is not read at all for plug-and-play rows.
    for (auto& row : rows)
        row.present = !(row.flags & kFlagPlugAndPlay) && readInterfaceConfig(row) == reg::kSuccess;
}

AddResult addDeviceInstance(InterfaceRow& row)
{
    const auto key = reg::Key::open(reg::Root::Machine, instanceKeyPath(row));
    if (!key.ok())
        return {AddOutcome::KeyMissing};
    int number = kFixedInstances;
    // Asks the registry rather than the row: with Net5 and Net6 present the new number is 7. A
    // type with only the five fixed instances ends at once with NoFreeNumber.
    while (number < int(row.instances.size()) && key.value.queryDword(named("Net", number)).ok())
        ++number;
    if (number >= int(row.instances.size()))
        return {AddOutcome::NoFreeNumber};
    Instance& instance = row.instances[std::size_t(number)];
    instance = Instance{};
    instance.configured = true;
    instance.net = 0;
    // Starts at 256 and decrements inside the test, so the body sees 255 down to 0 without the
    // unsigned counter wrapping. With 255 and 254 enabled it picks 253; with all enabled the net
    // stays 0.
    for (std::uint32_t net = kHighestNet + 1; net-- > 0;) {
        if (!netEnabled(row.logNets, net)) {
            instance.net = net;
            break;
        }
    }
    // Writes the whole row, so other changes already stored in it reach the registry too.
    writeInterfaceConfig(row);
    return {AddOutcome::Added, number};
}

bool deleteDeviceInstance(InterfaceRow& row, int instance)
{
    if (instance < kFixedInstances || instance >= int(row.instances.size()))
        return false;
    // Clearing this flag is enough: the write below then deletes the instance's values.
    row.instances[std::size_t(instance)].configured = false;
    writeInterfaceConfig(row);
    return true;
}

// Leaves the net, COM port, peer name and config flags as they are.
void setInstanceDefaults(Instance& instance)
{
    instance.connTimeout = kDefaultTimeout;
    instance.cmdTimeout = kDefaultTimeout;
    instance.keepAliveTime = kDefaultTimeout;
    instance.serverSendTimeout = kDefaultServerSendTimeout;
    instance.peerPort = kDefaultPeerPort;
}

}  // namespace setrix
