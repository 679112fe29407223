/*
 * Copies what processing needs of a loaded plug-in into a plain record, so the receive path works
 * without the host object.
 */
#include "plugin_host/analysis_plugin.h"

#include <algorithm>

namespace plugins {

processing::AnalysisPlugin MakeAnalysisPlugin(const CPlugin& plugin)
{
    processing::AnalysisPlugin analysis;
    analysis.entries = plugin.Entries();
    analysis.analyzePresent = plugin.HasAnalyze();
    analysis.initFlags = plugin.InitFlags();
    // Caps the size at kMaxPrivateMemory: 200 becomes 128.
    analysis.privateMemorySize = std::min(plugin.PrivateMemorySize(), kMaxPrivateMemory);
    analysis.contextValue = plugin.ContextValue(LUMORA_CONTEXT_INDEX_RECEIVE);
    return analysis;
}

}  // namespace plugins
