#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lumora/plugin_api.h"
#include "win/library.h"

// The host's side of the plug-in interface: binding the entry points of a
// plug-in library by name, the replacements for missing ones, and what the
// host reads out of a plug-in's Init record.
namespace processing {

struct PluginEntryPoints {
    LumoraPluginFnkVersion_t version = nullptr;
    LumoraPluginFnkInit_t init = nullptr;
    LumoraPluginFnkNotify_t notify = nullptr;
    LumoraPluginFnkAnalyze_t analyze = nullptr;
    LumoraPluginFnkGetDisplay_t getDisplay = nullptr;
    LumoraPluginFnkGetDetailText_t getDetailText = nullptr;
    LumoraPluginFnkLoadSettings_t loadSettings = nullptr;
    LumoraPluginFnkSaveSettings_t saveSettings = nullptr;
    LumoraPluginFnkReloadSettings_t reloadSettings = nullptr;
    LumoraPluginFnkGetContext_t getContext = nullptr;
    LumoraPluginFnkDoSetupDlg_t doSetupDlg = nullptr;  // null: no setup dialog
    LumoraPluginFnkEditSendlistDlg_t editSendlistDlg = nullptr;  // null: no send-list editor
};

// The exported names, in the order of PluginEntryPoints.
extern const std::array<const char*, 12> kPluginEntryPointNames;

struct PluginBindResult {
    bool complete = false;  // Version and Init were found
    bool exportsGetContext = false;  // decides the default context values
};

// Looks up every entry point by name and then puts the host's do-nothing
// replacements in place of the missing ones (all but Init, DoSetupDlg and
// EditSendlistDlg), so that callers never test for null.
PluginBindResult BindPluginEntryPoints(win::HMODULE module, PluginEntryPoints& entries);
void InstallPluginReplacements(PluginEntryPoints& entries);
// Only the look-up: the entries a library lacks stay null.
void LookUpPluginEntryPoints(win::HMODULE module, PluginEntryPoints& entries);

// The context values for indexes 0..3: asked in the order 0, 2, 1, 3 when
// the plug-in exports GetContext, else index i gives i.
std::array<std::uint32_t, 4> ReadPluginContextValues(const PluginEntryPoints& entries, bool exportsGetContext);

// A column as the text conversion and the lists use it, with the host's
// limits and defaults applied.
struct PluginColumnLayout {
    std::string title;
    std::string longTitle;
    std::uint32_t widthPixels = 0;
    std::int32_t widthChars = 0;
    std::uint32_t flags = 0;
};

// A standard column a plug-in retitles; empty texts keep the standard title.
struct RetitledColumn {
    std::string title;
    std::string longTitle;
};

struct PluginColumns {
    std::vector<PluginColumnLayout> display;  // at most 40
    std::vector<RetitledColumn> retitled;  // at most 2: "Description", "Text"
};

// The columns of an Init record; retitling counts only when the plug-in
// asked for it and kept the host's offer.
PluginColumns ReadPluginColumns(const PluginInitInfo& init, bool retitleOffered);

// What a text conversion needs of the active plug-in.
struct ConversionPlugin {
    PluginEntryPoints entries;  // bound, replacements in place
    std::string name;
    std::string version;
    std::string publisher;
    std::string libraryFile;
    std::uint32_t initFlags = 0;
    std::uint32_t privateMemorySize = 0;  // at most 128
    PluginColumns columns;
    std::array<std::uint32_t, 4> contextValues{0, 1, 2, 3};
};

// What the receive path and the log-view loading need of the active
// plug-in to let it analyse frames.
struct AnalysisPlugin {
    PluginEntryPoints entries;  // bound, replacements in place
    bool analyzePresent = false;  // the plug-in exports Analyze itself
    std::uint32_t initFlags = 0;
    std::uint32_t privateMemorySize = 0;  // at most 128
    std::uint32_t contextValue = 0;  // GetContext answer for the receive path and the log view

    bool HandlesCanFd() const { return (initFlags & LUMORA_INIT_CAN_FD) != 0; }
    bool NoAnalysisByDefault() const { return (initFlags & LUMORA_INIT_NO_ANALYSIS_BY_DEFAULT) != 0; }
    bool KeysStaticRows() const { return (initFlags & LUMORA_INIT_KEYS_STATIC_ROWS) != 0; }
};

// Context flags the host clears before every Analyze and reads afterwards.
inline constexpr std::uint32_t kClearedBeforeAnalyze =
    LUMORA_CONTEXT_TRIGGER_START | LUMORA_CONTEXT_TRIGGER_END | LUMORA_CONTEXT_CLEARED_BEFORE_ANALYZE;

// The len byte a plug-in is handed: no trigger marks, bit 7 exactly for a
// CAN FD frame (whatever bit 7 meant where the frame was kept).
inline std::uint8_t PluginLenByte(std::uint8_t len, bool canFd)
{
    const auto kept = static_cast<std::uint8_t>(len & 0x1F);
    return canFd ? static_cast<std::uint8_t>(kept | 0x80) : kept;
}

inline constexpr std::uint32_t kPluginPrivateMemoryLimit = 128;
inline constexpr std::uint32_t kPluginDisplayColumnLimit = 40;

}  // namespace processing
