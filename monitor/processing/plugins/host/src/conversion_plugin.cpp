/*
 * Turns a loaded plug-in into the record the text conversion works with. Identity, flags and
 * context values are copied as they are, while the host's columns are rebuilt in the conversion's
 * own layout, with their flags packed back into one word.
 */
#include "plugin_host/conversion_plugin.h"

namespace plugins {

namespace {

// The column flags as the plug-in gave them: the send list reads the
// alignment, the fixed-pitch font and the editable mark from them.
std::uint32_t columnFlags(const PluginColumn& column)
{
    // The enum cannot simply be cast: Centre is 2 there but 1 in the flags, and Right is 1 there
    // but 2 here.
    std::uint32_t flags = column.alignment == ColumnAlignment::Centre  ? 1u
                          : column.alignment == ColumnAlignment::Right ? 2u
                                                                       : 0u;
    if (column.fixedFont)
        flags |= LUMORA_COLUMN_FIXED_FONT;
    if (column.sendListEditable)
        flags |= LUMORA_COLUMN_EDITABLE;
    return flags;
}

}  // namespace

processing::ConversionPlugin MakeConversionPlugin(const CPlugin& plugin)
{
    processing::ConversionPlugin conversion;
    conversion.entries = plugin.Entries();
    conversion.name = plugin.Name();
    conversion.version = plugin.Version();
    conversion.publisher = plugin.Publisher();
    // A built-in plug-in has no file on disk, so its identity stands in for the path.
    conversion.libraryFile = plugin.IsInternal() ? plugin.FileName() : plugin.Path();
    conversion.initFlags = plugin.InitFlags();
    conversion.privateMemorySize = plugin.PrivateMemorySize();
    for (std::uint32_t index = 0; index < 4; ++index)
        conversion.contextValues[index] = plugin.ContextValue(index);
    for (const PluginColumn& column : plugin.DisplayColumns())
        conversion.columns.display.push_back(
            {column.title, column.longTitle, column.widthPixels, column.textWidth, columnFlags(column)});
    // The count is 0 or 2; the array has two records either way, so the count decides whether they
    // apply.
    for (std::uint32_t i = 0; i < plugin.RetitledColumnCount(); ++i)
        conversion.columns.retitled.push_back(
            {plugin.RetitledColumns()[i].title, plugin.RetitledColumns()[i].longTitle});
    return conversion;
}

}  // namespace plugins
