#include "processing/plugin_binding.h"

#include <algorithm>

namespace processing {

// LookUpPluginEntryPoints uses these positions as literal indexes, so both change together; a
// mismatch still compiles but casts an address to the wrong function type.
const std::array<const char*, 12> kPluginEntryPointNames = {
    "LumoraPluginFnkVersion",      "LumoraPluginFnkInit",         "LumoraPluginFnkNotify",
    "LumoraPluginFnkAnalyze",      "LumoraPluginFnkGetDisplay",   "LumoraPluginFnkGetDetailText",
    "LumoraPluginFnkLoadSettings", "LumoraPluginFnkSaveSettings", "LumoraPluginFnkReloadSettings",
    "LumoraPluginFnkGetContext",   "LumoraPluginFnkDoSetupDlg",   "LumoraPluginFnkEditSendlistDlg",
};

namespace {

constexpr std::size_t kColumnWidthLimit = 1000;
constexpr std::int32_t kColumnCharsLimit = 60;
constexpr std::uint32_t kRetitleLimit = 2;

uint32_t versionReplacement(PluginVersionInfo*)
{
    return 0;
}
void notifyReplacement(uint32_t, uint32_t, uint32_t*)
{ }
void analyzeReplacement(CPluginContext*)
{ }
// Clears both outputs, so a caller sees zero cells instead of stale values; either pointer may be
// null.
uint32_t getDisplayReplacement(CPluginContext*, uint32_t* count, PluginColumnValue** values)
{
    if (count)
        *count = 0;
    if (values)
        *values = nullptr;
    return 0;
}
uint32_t getDetailTextReplacement(CPluginContext*, PluginDetailInfo** detail)
{
    if (detail)
        *detail = nullptr;
    return 0;
}
void settingsReplacement(const char*, const char*)
{ }
void reloadReplacement(void*)
{ }
uint32_t getContextReplacement(uint32_t)
{
    return 0;
}

// The cast takes its type from the field passed in; a name the library lacks leaves null there.
template <typename Function>
void bind(win::HMODULE module, std::size_t index, Function& function)
{
    function = reinterpret_cast<Function>(win::GetProcAddress(module, kPluginEntryPointNames[index]));
}

// Returns a copy, since a plug-in's text need only stay valid until its next call.
std::string textOr(const char* text, const std::string& fallback)
{
    return text && *text ? std::string(text) : fallback;
}

PluginColumnLayout readColumn(const PluginColumnInfo& info)
{
    PluginColumnLayout column;
    column.title = textOr(info.title, "?");
    // Falls back to the title already resolved above, so a column without any text gets "?" for
    // both.
    column.longTitle = textOr(info.longTitle, column.title);
    column.widthPixels = static_cast<std::uint32_t>(std::min<std::size_t>(info.widthPixels, kColumnWidthLimit));
    // Cuts only the upper end: 75 becomes 60, while a left-aligned -12 stays -12.
    column.widthChars = std::min(info.widthChars, kColumnCharsLimit);
    column.flags = info.flags;
    return column;
}

}  // namespace

void InstallPluginReplacements(PluginEntryPoints& e)
{
    if (!e.version)
        e.version = versionReplacement;
    if (!e.notify)
        e.notify = notifyReplacement;
    if (!e.analyze)
        e.analyze = analyzeReplacement;
    if (!e.getDisplay)
        e.getDisplay = getDisplayReplacement;
    if (!e.getDetailText)
        e.getDetailText = getDetailTextReplacement;
    if (!e.loadSettings)
        e.loadSettings = settingsReplacement;
    if (!e.saveSettings)
        e.saveSettings = settingsReplacement;
    if (!e.reloadSettings)
        e.reloadSettings = reloadReplacement;
    if (!e.getContext)
        e.getContext = getContextReplacement;
}

void LookUpPluginEntryPoints(win::HMODULE module, PluginEntryPoints& e)
{
    // Without this reset, a null module would leave pointers from an earlier binding in place.
    e = PluginEntryPoints{};
    if (module) {
        bind(module, 0, e.version);
        bind(module, 1, e.init);
        bind(module, 2, e.notify);
        bind(module, 3, e.analyze);
        bind(module, 4, e.getDisplay);
        bind(module, 5, e.getDetailText);
        bind(module, 6, e.loadSettings);
        bind(module, 7, e.saveSettings);
        bind(module, 8, e.reloadSettings);
        bind(module, 9, e.getContext);
        bind(module, 10, e.doSetupDlg);
        bind(module, 11, e.editSendlistDlg);
    }
}

PluginBindResult BindPluginEntryPoints(win::HMODULE module, PluginEntryPoints& e)
{
    LookUpPluginEntryPoints(module, e);
    PluginBindResult result;
    // Both results must be taken before the replacements go in, which would make version and
    // getContext non-null in every case.
    result.complete = e.version && e.init;
    result.exportsGetContext = e.getContext != nullptr;
    InstallPluginReplacements(e);
    return result;
}

std::array<std::uint32_t, 4> ReadPluginContextValues(const PluginEntryPoints& e, bool exportsGetContext)
{
    std::array<std::uint32_t, 4> values{0, 1, 2, 3};
    // The pointer test alone is not enough: the replacement answers 0 for every index, which would
    // turn 0, 1, 2, 3 into four zeros.
    if (exportsGetContext && e.getContext)
        for (std::uint32_t index : {0u, 2u, 1u, 3u})
            values[index] = e.getContext(index);
    return values;
}

PluginColumns ReadPluginColumns(const PluginInitInfo& init, bool retitleOffered)
{
    PluginColumns columns;
    const std::uint32_t displayCount = std::min(init.columnCount, kPluginDisplayColumnLimit);
    if (init.columns)
        for (std::uint32_t i = 0; i < displayCount; ++i)
            columns.display.push_back(readColumn(init.columns[i]));
    if (retitleOffered && (init.initFlags & LUMORA_INIT_RETITLES_COLUMNS) && init.retitleColumns) {
        const std::uint32_t count = std::min(init.retitleCount, kRetitleLimit);
        for (std::uint32_t i = 0; i < count; ++i) {
            const PluginColumnInfo& info = init.retitleColumns[i];
            if (info.size != sizeof(PluginColumnInfo))
                break;
            // The fallback is empty, not "?", so the standard title survives; the entry is still
            // added to keep the second one at index 1.
            columns.retitled.push_back({textOr(info.title, ""), textOr(info.longTitle, "")});
        }
    }
    return columns;
}

}  // namespace processing
