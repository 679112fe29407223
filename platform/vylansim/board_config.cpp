/*
 * Looks a net number up among the Net0 to Net15 values of one registry key and returns the
 * matching instance with its unit count, or nothing if the key or a match is missing.
 */
#include "board_config.h"

#include "registry/registry.h"

#include <string>

namespace vylansim {
namespace {

constexpr const char* kInstancesKey = "Software\\Orvek\\CanInterfaces\\Simulated";
constexpr unsigned kInstances = 16;

}  // namespace

std::optional<NetConfig> findNetConfig(int32_t net)
{
    const auto key = reg::Key::open(reg::Root::Machine, kInstancesKey);
    if (!key.ok())
        return std::nullopt;
    for (unsigned instance = 0; instance < kInstances; ++instance) {
        const auto value = key.value.queryDword("Net" + std::to_string(instance));
        // A missing value is passed over, so the numbering may have gaps; with duplicates the
        // lowest instance wins.
        if (!value.ok() || value.value != uint32_t(net))
            continue;
        const uint32_t units = key.value.queryDword("Units" + std::to_string(instance)).valueOr(kDefaultUnits);
        return NetConfig{instance, units};
    }
    return std::nullopt;
}

}  // namespace vylansim
