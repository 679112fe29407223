#include "plugin_host/conversion_plugin.h"

namespace plugins {

processing::ConversionPlugin MakeConversionPlugin(const CPlugin& plugin)
{
    processing::ConversionPlugin conversion;
    conversion.entries = plugin.Entries();
    conversion.name = plugin.Name();
    conversion.version = plugin.Version();
    conversion.publisher = plugin.Publisher();
    conversion.libraryFile = plugin.IsInternal() ? plugin.FileName() : plugin.Path();
    conversion.initFlags = plugin.InitFlags();
    conversion.privateMemorySize = plugin.PrivateMemorySize();
    for (std::uint32_t index = 0; index < 4; ++index)
        conversion.contextValues[index] = plugin.ContextValue(index);
    for (const PluginColumn& column : plugin.DisplayColumns())
        conversion.columns.display.push_back({column.title, column.longTitle, column.widthPixels, column.textWidth, 0});
    for (std::uint32_t i = 0; i < plugin.RetitledColumnCount(); ++i)
        conversion.columns.retitled.push_back(
            {plugin.RetitledColumns()[i].title, plugin.RetitledColumns()[i].longTitle});
    return conversion;
}

}  // namespace plugins
