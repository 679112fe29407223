// The gateway instances in the registry.
#pragma once

#include "context.h"

#include "registry/registry.h"

#include <optional>

namespace vylaneth {

std::optional<reg::Key> openGatewayConfigKey();
// Net, PeerName, port and the five timing values of one instance, each with
// its default when missing or of another type.
void readGatewayConfig(const reg::Key& key, int instance, CanEthContext& context);

}  // namespace vylaneth
