/*
 * Writes the registry entries that describe the simulated board: two driver-host boards with their
 * base nets, the board's own net, and a plugin entry that marks this net for logging. A key that
 * cannot be created ends the set-up with an exception.
 */
#include "simulated_net.h"

#include "registry/registry.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

void addDriverHostBoard(const std::string& name, int net)
{
    const auto key = reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\" + name +
                                                              "\\Device Parameters");
    if (!key.ok() || !key.value.setDword("BaseNet", uint32_t(net)).ok())
        throw std::runtime_error("cannot register a driver-host board");
}

}  // namespace

void registerSimulatedNet()
{
    addDriverHostBoard("0000", 42);
    addDriverHostBoard("0001", kSimulatedNet);
    const auto instances = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Simulated");
    const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylansim");
    if (!instances.ok() || !plugin.ok())
        throw std::runtime_error("cannot register the simulated board");
    instances.value.setDword("Net0", kSimulatedNet);
    std::array<uint8_t, 32> logNets{};
    // One bit per net, 256 in 32 bytes: net 70 is bit 6 of byte 8, which gives 0x40.
    logNets[kSimulatedNet / 8] |= uint8_t(1u << (kSimulatedNet % 8));
    plugin.value.setBinary("LogNets", logNets);
}
