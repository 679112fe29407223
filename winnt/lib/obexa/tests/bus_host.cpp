#include "bus_host.h"

#include <cstdlib>

namespace {

#ifdef OBEXA_TEST_HOST
// Before main, so that the first open of the process starts the chosen host.
[[maybe_unused]] const bool hostChosen = (setenv("ORVEK_PHANTBUSD", OBEXA_TEST_HOST, 1), true);
#endif

}  // namespace
