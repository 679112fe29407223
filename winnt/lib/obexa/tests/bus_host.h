#pragma once

// Which driver host serves the virtual net in the tests over the real bus.
// Until the virtual CAN driver joins the driver host, the host's test driver
// serves the net: frames reach every other handle, but it has neither
// receive timeouts nor identifier filters. Child processes inherit the
// choice.

namespace obexa::test {

constexpr int kBusNet = 42;

#ifdef OBEXA_TEST_HOST
constexpr bool kHostHasTimeouts = false;
#else
constexpr bool kHostHasTimeouts = true;
#endif

}  // namespace obexa::test
