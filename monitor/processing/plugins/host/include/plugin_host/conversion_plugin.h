#pragma once

#include "plugin_host/plugin.h"
#include "processing/plugin_binding.h"

namespace plugins {

// What the text conversion needs of a loaded plug-in; the plug-in must stay
// loaded while the result is in use.
processing::ConversionPlugin MakeConversionPlugin(const CPlugin& plugin);

}  // namespace plugins
