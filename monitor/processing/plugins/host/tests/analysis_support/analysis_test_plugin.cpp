/*
 * Loads a test plug-in through the host and opens the same library a second time to reach its
 * Analysis functions. The host's load comes first, then the counters are reset, so tests start
 * from zero. The methods that read or set the plug-in's state look up their function on each call
 * and need that second handle.
 */
#include "plugin_host_test/analysis_test_plugin.h"

#include "plugin_host/analysis_plugin.h"

namespace plugins {

AnalysisTestPlugin::AnalysisTestPlugin(const std::string& file) : plugin_(TEST_PLUGINS, file)
{
    loaded_ = plugin_.Load(PluginLoadOptions{});
    // The same library again: its counters are the ones the host's load sees.
    module_ = win::LoadLibrary(std::string(TEST_PLUGINS) + "/" + file);
    if (module_)
        entry<void()>("AnalysisReset")();
    analysis_ = MakeAnalysisPlugin(plugin_);
}

AnalysisTestPlugin::~AnalysisTestPlugin()
{
    // The host lets go first; the second handle keeps the library mapped until then.
    plugin_.Unload();
    if (module_)
        win::FreeLibrary(module_);
}

unsigned AnalysisTestPlugin::Calls() const
{
    return entry<unsigned()>("AnalysisCalls")();
}

unsigned AnalysisTestPlugin::FdCalls() const
{
    return entry<unsigned()>("AnalysisFdCalls")();
}

unsigned AnalysisTestPlugin::MarkBits() const
{
    return entry<unsigned()>("AnalysisMarkBits")();
}

unsigned AnalysisTestPlugin::FirstFrameCalls() const
{
    return entry<unsigned()>("AnalysisFirstFrameCalls")();
}

unsigned AnalysisTestPlugin::LastContextFlags() const
{
    return entry<unsigned()>("AnalysisContextFlags")();
}

std::string AnalysisTestPlugin::NotifyLog() const
{
    return entry<const char*()>("AnalysisNotifyLog")();
}

void AnalysisTestPlugin::SetNotifyOut(int out) const
{
    entry<void(int)>("AnalysisSetNotifyOut")(out);
}

std::string AnalysisTestPlugin::Display(const std::uint8_t* privateMemory) const
{
    // The cleared context carries just its size and the private memory, so the plug-in can build
    // its text from nothing else.
    CPluginContext context{};
    context.size = sizeof context;
    context.privateMemory = const_cast<std::uint8_t*>(privateMemory);
    context.privateMemorySize = analysis_.privateMemorySize;
    std::uint32_t count = 0;
    PluginColumnValue* values = nullptr;
    // No values, a zero count or a null text all come back as an empty string.
    if (!analysis_.entries.getDisplay(&context, &count, &values) || count == 0 || !values || !values[0].text)
        return {};
    return values[0].text;
}

}  // namespace plugins
