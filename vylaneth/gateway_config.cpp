/*
 * Fills a context's settings from the registry, where one key holds the values of all instances
 * and each value name ends in the instance number, such as "Net3".
 */
#include "gateway_config.h"

#include <cstring>
#include <string>

namespace vylaneth {

std::optional<reg::Key> openGatewayConfigKey()
{
    auto key = reg::Key::open(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet");
    if (!key.ok())
        return std::nullopt;
    return key.value;
}

void readGatewayConfig(const reg::Key& key, int instance, CanEthContext& context)
{
    const std::string n = std::to_string(instance);
    const auto dword = [&](const char* name, uint32_t fallback) {
        const auto value = key.queryDword(name + n);
        return value.ok() ? value.value : fallback;
    };
    // Instance 3 defaults to net 53; the mask keeps a stored number within 0 to 65535.
    context.Net = int32_t(dword("Net", uint32_t(50 + instance)) & 0xFFFF);
    const auto name = key.queryString("PeerName" + n);
    // A longer name counts as empty, which leaves room in the 256 bytes for the terminating zero.
    const std::string peer = name.ok() && name.value.size() <= 255 ? name.value : std::string();
    std::memset(context.PeerName, 0, sizeof context.PeerName);
    std::memcpy(context.PeerName, peer.data(), peer.size());
    context.port = uint16_t(dword("PeerPort", 22080));
    context.CmdTimeout = int32_t(dword("CmdTimeout", 2500));
    context.ConnTimeout = int32_t(dword("ConnTimeout", 2500));
    context.ServerSendTimeout = int32_t(dword("ServerSendTimeout", 1000));
    context.KeepAliveTime = int32_t(dword("KeepAliveTime", 2500));
    context.TCPNoDelay = int32_t(dword("TCPNoDelay", 1));
}

}  // namespace vylaneth
