#include "linked_entry_points.h"

// Built while the VYLAN library is not part of the build.
LinkedVylan LinkedEntryPoints()
{
    return {};
}
