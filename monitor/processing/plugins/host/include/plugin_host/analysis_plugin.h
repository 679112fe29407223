#pragma once

#include "plugin_host/plugin.h"
#include "processing/plugin_binding.h"

namespace plugins {

// What the receive path and the log-view loading need of a loaded plug-in;
// the plug-in must stay loaded while the result is in use.
processing::AnalysisPlugin MakeAnalysisPlugin(const CPlugin& plugin);

}  // namespace plugins
