#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The interface types the applet configures and their registry values: a
// row per type, read from and written to the registry as a whole. Keys are
// opened, never created.
namespace setrix {

// What a type's instances hold (the row's flags word).
inline constexpr std::uint32_t kFlagInterrupt = 0x1;
inline constexpr std::uint32_t kFlagIoBase = 0x2;
inline constexpr std::uint32_t kFlagComPort = 0x4;
inline constexpr std::uint32_t kFlagPeerName = 0x8;
inline constexpr std::uint32_t kFlagPeerPort = 0x10;
inline constexpr std::uint32_t kFlagVirtualComPort = 0x20;
inline constexpr std::uint32_t kFlagPlugAndPlay = 0x4000;
inline constexpr std::uint32_t kFlagPlugIn = 0x8000;
inline constexpr std::uint32_t kFlagTimeouts = 0x10000;
inline constexpr std::uint32_t kFlagKeepAlive = 0x20000;
inline constexpr std::uint32_t kFlagServerSendTimeout = 0x40000;
inline constexpr std::uint32_t kFlagConfigFlags = 0x80000;

inline constexpr std::uint32_t kDefaultPeerPort = 22080;
inline constexpr std::uint32_t kDefaultTimeout = 2500;
inline constexpr std::uint32_t kDefaultServerSendTimeout = 1000;
inline constexpr std::uint32_t kConfigSmartDisconnect = 0x1;
inline constexpr std::uint32_t kStartAutomatic = 2;
inline constexpr std::uint32_t kStartManual = 3;
// Instances below this number always exist and cannot be deleted.
inline constexpr int kFixedInstances = 5;
inline constexpr int kNetCount = 256;

struct Instance {
    bool configured = false;  // Net<n> is present
    std::uint32_t net = 0;  // as stored: a driver type keeps the second port's net in bits 8-15
    std::uint32_t ioBase = 0;
    std::uint32_t irq = 0;
    std::uint32_t comPort = 0;
    std::uint32_t peerPort = kDefaultPeerPort;
    std::string peerName;
    std::uint32_t connTimeout = kDefaultTimeout;
    std::uint32_t cmdTimeout = kDefaultTimeout;
    std::uint32_t keepAliveTime = kDefaultTimeout;
    std::uint32_t serverSendTimeout = kDefaultServerSendTimeout;
    std::uint32_t configFlags = 0;
};

// Bit n of the 256 logical nets: bit n % 8 of byte n / 8.
using NetBitmap = std::array<std::uint8_t, kNetCount / 8>;
bool netEnabled(const NetBitmap& nets, std::uint32_t net);
void setNetEnabled(NetBitmap& nets, std::uint32_t net, bool enabled);

struct InterfaceRow {
    std::string title;
    int dialogId = 0;
    std::string keyName;
    std::string pluginName;  // empty for a driver type
    std::uint32_t flags = 0;
    std::vector<std::string> ioBaseChoices;  // with "Not assigned" first
    std::vector<std::string> irqChoices;
    std::vector<Instance> instances;  // as many as the type has
    bool present = false;
    std::uint32_t start = kStartManual;  // driver types: the service's Start
    NetBitmap logNets{};  // plug-in types

    bool isPlugIn() const { return (flags & kFlagPlugIn) != 0; }
};

// The 14 types in page order, nothing read yet.
std::vector<InterfaceRow> interfaceTable();

// Where a row's values live.
std::string instanceKeyPath(const InterfaceRow& row);
std::string serviceKeyPath(const InterfaceRow& row);
std::string registrationKeyPath(const InterfaceRow& row);

// Reads the row's instances (and Start or LogNets); 0, or the registry's
// error when the row has no page. LogNets keeps only the nets that
// configured instances use.
long readInterfaceConfig(InterfaceRow& row);

// Writes every instance's values (deleting those of an instance that is not
// configured), then Start or LogNets; nothing when the instance key cannot
// be opened. 0 or the registry's error.
long writeInterfaceConfig(const InterfaceRow& row);

// Reads every row and marks those that have a page; plug-and-play rows
// never have one.
void probeInterfaceRows(std::vector<InterfaceRow>& rows);

enum class AddOutcome { Added, KeyMissing, NoFreeNumber };
struct AddResult {
    AddOutcome outcome;
    int instance = -1;
};

// A new instance: the first number from 5 up without a Net value in the
// registry, with the default timing values and port and the highest net
// that is not enabled; the row is written at once.
AddResult addDeviceInstance(InterfaceRow& row);

// The instance is no longer configured and the row is written at once;
// false for the instances that cannot be deleted.
bool deleteDeviceInstance(InterfaceRow& row, int instance);

// The shown instance gets the default timing values and port.
void setInstanceDefaults(Instance& instance);

}  // namespace setrix
