#pragma once

// The virtual net of the tests over the real bus, served by the driver
// host that libvylan starts.

namespace obexa::test {

constexpr int kBusNet = 42;

}  // namespace obexa::test
