#pragma once

#include "shell/linked_vylan.h"

// The VYLAN entry points this build of the program links.
LinkedVylan LinkedEntryPoints();
