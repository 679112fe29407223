/*
 * Lists the local IPv4 addresses to use for UDP, one entry per address. The system reports the
 * hardware address and the IP addresses of an interface as separate entries, so a first pass
 * collects the Ethernet hardware addresses by name and a second one joins the IPv4 entries to
 * them. Interfaces that the first pass did not accept drop out in the second. The loopback entry
 * is added last and does not count towards the limit.
 */
#include "adapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace nodix {
namespace {

constexpr size_t kMaxDescription = 63;

// Hardware addresses of the Ethernet interfaces, by interface name.
std::map<std::string, Mac> ethernetInterfaces(const ifaddrs* list)
{
    std::map<std::string, Mac> found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface entry may come without an address, so the pointer is tested before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != kMacSize)
            continue;
        Mac mac;
        std::memcpy(mac.data(), link->sll_addr, kMacSize);
        found[entry->ifa_name] = mac;
    }
    return found;
}

NodixAdapter localhost()
{
    NodixAdapter adapter;
    adapter.description = "localhost";
    adapter.address.s_addr = htonl(INADDR_LOOPBACK);
    adapter.netmask.s_addr = htonl(0xFF000000u);
    adapter.broadcast.s_addr = htonl(0x7FFFFFFFu);
    return adapter;
}

}  // namespace

std::vector<NodixAdapter> enumerateUDPAdapters()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::printf("GetAdaptersInfo() failed with %d", errno);
        std::fflush(stdout);
        return {};
    }
    const auto ethernet = ethernetInterfaces(list);
    std::map<std::string, unsigned> addressesSeen;
    std::vector<NodixAdapter> adapters;
    for (const ifaddrs* entry = list; entry && adapters.size() < kMaxRealAdapters; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto interface = ethernet.find(entry->ifa_name);
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (interface == ethernet.end() || address.s_addr == INADDR_ANY)
            continue;
        NodixAdapter adapter;
        adapter.mac = interface->second;
        adapter.description = std::string(entry->ifa_name).substr(0, kMaxDescription);
        adapter.index = if_nametoindex(entry->ifa_name);
        // Counts only the addresses accepted so far: the first of an interface gets 0, the second
        // 1.
        adapter.ordinal = addressesSeen[entry->ifa_name]++;
        adapter.address = address;
        if (entry->ifa_netmask)
            adapter.netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr;
        adapter.broadcast.s_addr = (address.s_addr & adapter.netmask.s_addr) | ~adapter.netmask.s_addr;
        adapters.push_back(adapter);
    }
    freeifaddrs(list);
    adapters.push_back(localhost());
    return adapters;
}

}  // namespace nodix
