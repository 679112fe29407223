#pragma once

#include "net/entry_points.h"

// The entry points of the libvylan this program links, for tests and
// benchmarks against the driver host.

// Only the ones every library has, as from a library without the optional ones.
NetEntryPoints linkedEntryPoints();

// All of them, the optional ones too.
NetEntryPoints allEntryPoints();
