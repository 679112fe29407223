#pragma once

#include "processing/id_description_map.h"

// The monitor's one ID description map, loaded by the main dialog from the
// advanced settings' file (or --id2description).
processing::CIdDescriptionMap& TheIdDescriptionMap();
