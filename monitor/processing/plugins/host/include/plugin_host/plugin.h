#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumora/plugin_api.h"
#include "processing/plugin_binding.h"

// The host object of one plug-in: a library of the plug-in folder or one of
// the built-in plug-ins. It loads, validates and initialises the plug-in,
// keeps its columns, flags, icons and context values, puts the host's
// replacements in place of missing entry points and unloads it again.
// Loaded, unloaded and probed on the GUI thread (or before any window).
namespace plugins {

// What the host tells every plug-in about itself; set once at start-up.
struct PluginHostEnvironment {
    bool linMode = false;
    std::string hostVersion = "8.23";  // "%d.%02d" of the monitor's version
    std::function<void()> openDebugConsole;  // opens at most once per run
};
void SetPluginHostEnvironment(PluginHostEnvironment environment);
const PluginHostEnvironment& GetPluginHostEnvironment();

inline constexpr std::uint32_t kMaxDisplayColumns = 40;
inline constexpr std::uint32_t kMaxPrivateMemory = 128;
inline constexpr std::uint32_t kMaxIcons = 1000;
inline constexpr std::uint32_t kMaxColumnWidth = 1000;
inline constexpr std::int32_t kMaxTextWidth = 60;

// List-view alignment of a column.
enum class ColumnAlignment : std::uint8_t { Left = 0, Right = 1, Centre = 2 };

// The host's copy of one column of a plug-in.
struct PluginColumn {
    ColumnAlignment alignment = ColumnAlignment::Left;
    std::string title;
    std::string longTitle;
    std::uint32_t widthPixels = 0;  // at most 1000
    // A printf field width for the text conversion: positive pads on the
    // left (right-aligned), negative on the right; at most 60 either way.
    std::int32_t textWidth = 0;
    bool fixedFont = false;
    bool sendListEditable = false;
    std::uint32_t listColumn = 0;  // set by the main window
};

struct PluginLoadOptions {
    bool probe = false;  // check for the plug-in list only; leaves it unbound
    bool reload = false;  // ReloadSettings(reloadData) instead of LoadSettings
    std::string profilePath;
    const void* reloadData = nullptr;
    std::uint32_t reloadSize = 0;
};

class CPlugin {
public:
    virtual ~CPlugin();
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    // A new unloaded object of the same kind with the same identity.
    virtual std::unique_ptr<CPlugin> Clone() const = 0;
    // Also the name of the plug-in's section in a profile.
    virtual std::string GetClassId() const = 0;

    bool Load(const PluginLoadOptions& options);
    // Notify(unbinding), unbind, reset; true when there was nothing to do.
    bool Unload();
    void Reset();

    bool IsInternal() const { return internal_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }
    // Folder and file name; a built-in plug-in's identity alone.
    std::string Path() const;
    const std::string& Name() const { return name_; }
    const std::string& Publisher() const { return publisher_; }
    const std::string& Version() const { return version_; }
    const std::string& Description() const { return description_; }
    // "name (publisher)", as lists and the status bar show it.
    std::string DisplayName() const;
    const std::string& InitMessage() const { return initMessage_; }
    const std::string& ErrorText() const { return errorText_; }
    bool IsLoaded() const { return loaded_; }
    bool IsUsable() const { return usable_; }

    const std::vector<PluginColumn>& DisplayColumns() const { return columns_; }
    std::vector<PluginColumn>& DisplayColumns() { return columns_; }
    // 0 or 2: records for the "Description" and "Text" columns (empty
    // titles keep the standard ones).
    std::uint32_t RetitledColumnCount() const { return retitledCount_; }
    const std::array<PluginColumn, 2>& RetitledColumns() const { return retitled_; }
    std::uint32_t FirstListColumn() const { return firstListColumn_; }
    void SetFirstListColumn(std::uint32_t column) { firstListColumn_ = column; }

    bool IsLinPlugin() const { return linPlugin_; }
    bool DebugConsoleRequested() const { return debugConsole_; }
    bool HasAnalyze() const { return analyzePresent_; }
    bool NoAnalysisByDefault() const { return noAnalysisByDefault_; }
    bool HasSetupDialog() const { return setupDialogUsable_; }
    bool HasSendListEditor() const { return sendListEditorUsable_; }
    bool KeysStaticRows() const { return keysStaticRows_; }
    bool HasSignalView() const { return signalView_; }
    bool HandlesCanFd() const { return canFd_; }
    std::uint32_t InitFlags() const { return initFlags_; }
    // The context value for a caller's use (LUMORA_CONTEXT_INDEX_...).
    std::uint32_t ContextValue(std::uint32_t index) const { return contextValues_[index & 3]; }
    std::uint32_t PrivateMemorySize() const { return privateMemorySize_; }
    const std::vector<std::string>& Icons() const { return icons_; }
    // Every entry but Init, DoSetupDlg and EditSendlistDlg is callable
    // after any load attempt.
    const processing::PluginEntryPoints& Entries() const { return entries_; }

protected:
    CPlugin(bool internal, std::string fileName, std::string folder);
    // The copied identity of Clone.
    void CopyIdentityTo(CPlugin& clone) const;
    virtual bool Bind(const std::string& path, std::string& errorText) = 0;
    virtual bool Unbind(std::string* errorText) = 0;
    bool IsBound() const { return bound_; }

    processing::PluginEntryPoints entries_;

private:
    bool versionStep(PluginVersionInfo& info, bool probe, bool& reloaded);
    void initStep();
    void fail(const std::string& text);
    void finish();

    bool internal_ = false;
    std::string fileName_;
    std::string folder_;
    std::string name_;
    std::string publisher_;
    std::string version_;
    std::string description_;
    std::string initMessage_;
    std::string errorText_;
    std::vector<PluginColumn> columns_;
    std::uint32_t firstListColumn_ = 0;
    std::array<PluginColumn, 2> retitled_{};
    std::uint32_t retitledCount_ = 0;
    bool linPlugin_ = false;
    bool debugConsole_ = false;
    bool analyzePresent_ = false;
    bool noAnalysisByDefault_ = false;
    bool setupDialogUsable_ = false;
    bool sendListEditorUsable_ = false;
    bool keysStaticRows_ = false;
    bool signalView_ = false;
    bool canFd_ = false;
    bool retitleAllowed_ = false;
    bool signalViewAllowed_ = false;
    std::uint32_t initFlags_ = 0;
    std::array<std::uint32_t, 4> contextValues_{};
    std::uint32_t privateMemorySize_ = 0;
    std::vector<std::string> icons_;
    bool loaded_ = false;
    bool usable_ = false;
    bool bound_ = false;
    bool result_ = true;
};

}  // namespace plugins
