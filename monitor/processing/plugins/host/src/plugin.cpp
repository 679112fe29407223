/*
 * Takes a plug-in through its life: bind, bound notice, version call, settings, context values,
 * init call, and at the end the host's replacements for entries the plug-in lacks. Load drives
 * these steps and records the outcome in result_ and errorText_, which fail() sets and the later
 * steps test. A probe stops after the version call and leaves the plug-in unbound but with its
 * identity texts filled in. Unload sends the unbinding notice, unbinds and resets the object. The
 * host environment is one shared value that has to be set before a plug-in is loaded under it.
 */
#include "plugin_host/plugin.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace plugins {

namespace {

// Bits 0 to 4 and bit 24. A full load fails on any other bit, for example 0x20.
constexpr std::uint32_t kKnownFeatures = 0x0100001F;
// Texts a plug-in hands over are copied up to this length at most, so a
// missing terminator cannot make the host read on without end.
constexpr std::size_t kPluginTextLimit = 4096;

std::string copyText(const char* text)
{
    // A null text becomes an empty string, so callers need no check of their own.
    return text ? std::string(text, strnlen(text, kPluginTextLimit)) : std::string();
}

PluginHostEnvironment& environment()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static PluginHostEnvironment value;
    return value;
}

ColumnAlignment alignmentOf(std::uint32_t flags)
{
    switch (flags & LUMORA_COLUMN_ALIGN_MASK) {
    case 1:
        return ColumnAlignment::Centre;
    case 2:
        return ColumnAlignment::Right;
    default:
        return ColumnAlignment::Left;
    }
}

PluginColumn convertColumn(const PluginColumnInfo& info)
{
    PluginColumn column;
    column.title = copyText(info.title);
    // The title is settled before the long title, which falls back on it: a column with neither
    // shows "?" for both.
    if (column.title.empty())
        column.title = "?";
    column.longTitle = copyText(info.longTitle);
    if (column.longTitle.empty())
        column.longTitle = column.title;
    column.alignment = alignmentOf(info.flags);
    column.widthPixels = std::min(info.widthPixels, kMaxColumnWidth);
    // Clamping comes before the sign change, so that even the lowest 32-bit value can be negated.
    // A width of 30 stays 30 in a right-aligned column and becomes -30 in the others.
    const std::int32_t width = std::clamp(info.widthChars, -kMaxTextWidth, kMaxTextWidth);
    column.textWidth = column.alignment == ColumnAlignment::Right ? width : -width;
    column.fixedFont = info.flags & LUMORA_COLUMN_FIXED_FONT;
    column.sendListEditable = info.flags & LUMORA_COLUMN_EDITABLE;
    return column;
}

}  // namespace

void SetPluginHostEnvironment(PluginHostEnvironment value)
{
    environment() = std::move(value);
}

const PluginHostEnvironment& GetPluginHostEnvironment()
{
    return environment();
}

CPlugin::CPlugin(bool internal, std::string fileName, std::string folder)
    : internal_(internal), fileName_(std::move(fileName)), folder_(std::move(folder))
{ }

CPlugin::~CPlugin() = default;

// Carries over the texts and the usable mark only. The clone is not loaded and has no entries,
// columns or context values.
void CPlugin::CopyIdentityTo(CPlugin& clone) const
{
    clone.fileName_ = fileName_;
    clone.folder_ = folder_;
    clone.name_ = name_;
    clone.publisher_ = publisher_;
    clone.version_ = version_;
    clone.description_ = description_;
    clone.usable_ = usable_;
}

std::string CPlugin::Path() const
{
    return folder_.empty() ? fileName_ : folder_ + "/" + fileName_;
}

std::string CPlugin::DisplayName() const
{
    return name_ + " (" + publisher_ + ")";
}

// Leaves result_, errorText_ and initMessage_ alone; Load clears those itself, and an error from
// Unbind thus survives Unload. The entry table is emptied here without replacements, so no entry
// may be called until the next Load.
void CPlugin::Reset()
{
    loaded_ = false;
    usable_ = false;
    columns_.clear();
    firstListColumn_ = 0;
    name_.clear();
    publisher_.clear();
    version_.clear();
    description_.clear();
    contextValues_ = {};
    linPlugin_ = debugConsole_ = analyzePresent_ = noAnalysisByDefault_ = false;
    setupDialogUsable_ = sendListEditorUsable_ = keysStaticRows_ = signalView_ = canFd_ = false;
    retitleAllowed_ = signalViewAllowed_ = false;
    initFlags_ = 0;
    retitled_ = {};
    retitledCount_ = 0;
    privateMemorySize_ = 0;
    icons_.clear();
    entries_ = {};
}

bool CPlugin::Unload()
{
    if (!loaded_)
        return true;
    std::uint32_t word = 0;
    // The notice has to go out while the library is still bound. The entry needs no null check
    // because loaded_ is set only after finish() has installed the replacements.
    entries_.notify(LUMORA_NOTIFY_UNBINDING, 0, &word);
    const bool unbound = Unbind(&errorText_);
    bound_ = false;
    Reset();
    return unbound;
}

// Only records the failure; the caller decides whether to go on. When several checks fail in a
// row, the last text is the one that stays.
void CPlugin::fail(const std::string& text)
{
    result_ = false;
    errorText_ = text;
}

bool CPlugin::Load(const PluginLoadOptions& options)
{
    // Loading again first ends the earlier load, so the plug-in gets its unbinding notice and the
    // old library is released.
    if (loaded_)
        Unload();
    Reset();
    result_ = true;
    errorText_.clear();
    initMessage_.clear();
    const std::string path = Path();
    bound_ = Bind(path, errorText_);
    if (!bound_) {
        fail("Plugin DLL load failed (" + path + ")");
    } else {
        std::uint32_t word = 0;
        if (entries_.notify)
            entries_.notify(LUMORA_NOTIFY_BOUND, 0, &word);
        if (!entries_.version) {
            fail("No\"Version function\" exported");
        } else {
            const PluginHostEnvironment& host = environment();
            PluginVersionInfo info{};
            info.size = sizeof info;
            info.hostVersion = host.hostVersion.c_str();
            info.hostCapabilities = LUMORA_HOST_CAPABILITIES | (host.linMode ? LUMORA_HOST_LIN_MODE : 0);
            bool reloaded = false;
            // Both false outcomes matter here: versionStep can return true and still have cleared
            // result_, so the steps below test both.
            const bool bindFailed = !versionStep(info, options.probe, reloaded);
            if (!bindFailed && !options.probe && result_) {
                // A reload hands over the caller's data and never falls back on the profile, even
                // if the plug-in has no entry for it.
                if (options.reload) {
                    if (entries_.reloadSettings)
                        entries_.reloadSettings(const_cast<void*>(options.reloadData));
                } else if (entries_.loadSettings) {
                    // The version step has filled in name and publisher by now, which the
                    // identifier is built from.
                    const std::string classId = GetClassId();
                    entries_.loadSettings(options.profilePath.c_str(), classId.c_str());
                }
                // The plug-in is asked in the order 0, 2, 1, 3, but each answer is stored under
                // its own index. Without the entry, each context value is its index.
                if (entries_.getContext)
                    for (std::uint32_t index : {0u, 2u, 1u, 3u})
                        contextValues_[index] = entries_.getContext(index);
                else
                    contextValues_ = {0, 1, 2, 3};
                if (!entries_.init)
                    fail("\"Init function\" not exported (" + path + ")");
                else
                    initStep();
            }
        }
    }
    // Runs after failures too, so that a plug-in that could not be loaded still has replacements
    // in its table.
    finish();
    if (options.probe || !result_) {
        if (bound_) {
            Unbind(nullptr);
            bound_ = false;
            // Nothing may call into a library that is gone.
            entries_ = {};
            processing::InstallPluginReplacements(entries_);
        }
        loaded_ = false;
    } else {
        loaded_ = true;
    }
    return result_;
}

// Returns false when the second bind of a debug-console request failed.
bool CPlugin::versionStep(PluginVersionInfo& info, bool probe, bool& reloaded)
{
    for (;;) {
        // Zero means failure. The return value stays true because the library itself is still
        // bound.
        if (entries_.version(&info) == 0) {
            fail("\"Version function\" returns failure");
            return true;
        }
        if (info.name)
            name_ = copyText(info.name);
        if (info.publisher)
            publisher_ = copyText(info.publisher);
        if (info.version)
            version_ = copyText(info.version);
        if (info.description)
            description_ = copyText(info.description);
        // Read back after the call, so what counts is the capability word as the plug-in left it.
        retitleAllowed_ = info.hostCapabilities & LUMORA_HOST_RETITLE_COLUMNS;
        signalViewAllowed_ = info.hostCapabilities & LUMORA_HOST_SIGNAL_VIEW;
        if (name_.empty() || version_.empty() || publisher_.empty())
            fail("\"Version function\": Plugin DLL does not return a name, a publisher and a version");
        linPlugin_ = info.featureFlags & LUMORA_PLUGIN_FEATURE_LIN;
        // A probe skips the mode checks: it has to succeed for a plug-in of the other mode too, so
        // that the list can read IsLinPlugin and filter by it.
        if (!probe) {
            if (!result_)
                return true;
            const bool linMode = environment().linMode;
            if (linMode && !linPlugin_) {
                fail("Plugin DLL does not support LIN");
                return true;
            }
            if (!linMode && linPlugin_) {
                fail("Plugin DLL is LIN only");
                return true;
            }
        }
        debugConsole_ = info.featureFlags & LUMORA_PLUGIN_FEATURE_DEBUG_CONSOLE;
        // The console must be open before the library is bound again, so the plug-in is unbound,
        // the console opened and the version asked a second time. The reloaded mark lets this
        // happen once per Load; without it the loop would not end, as the plug-in repeats its
        // request.
        if (result_ && debugConsole_ && !reloaded) {
            std::uint32_t word = 0;
            if (entries_.notify)
                entries_.notify(LUMORA_NOTIFY_UNBINDING, 0, &word);
            Unbind(nullptr);
            bound_ = false;
            loaded_ = false;
            if (environment().openDebugConsole)
                environment().openDebugConsole();
            std::string ignored;
            bound_ = Bind(Path(), ignored);
            if (!bound_ || !entries_.version) {
                result_ = false;
                return bound_;
            }
            reloaded = true;
            if (entries_.notify)
                entries_.notify(LUMORA_NOTIFY_BOUND, 0, &word);
            continue;
        }
        // A probe ends before the feature check, so a plug-in with unknown feature bits is
        // reported as usable and fails only when it is really loaded.
        if (probe) {
            usable_ = result_;
            return true;
        }
        if (result_ && (info.featureFlags & ~kKnownFeatures))
            fail("\"Version function\" requests unsupported or unknown features.");
        return true;
    }
}

// Load has made sure that the init entry exists. The checks on the returned struct run one after
// the other without returning, and the columns are read only if all of them passed.
void CPlugin::initStep()
{
    const std::string path = Path();
    PluginInitInfo info{};
    info.size = sizeof info;
    const std::uint32_t initResult = entries_.init(&info);
    const std::string message = copyText(info.message);
    if (initResult == 0) {
        fail("Plugin \"Init function\" returns failure (" + path + ")" + (message.empty() ? "" : "\n\n" + message));
        return;
    }
    initFlags_ = info.initFlags;
    // Takes both sides: the plug-in must ask for the view and the capability word must allow it.
    // The retitled columns below follow the same rule.
    signalView_ = signalViewAllowed_ && (info.initFlags & LUMORA_INIT_DETAIL_VIEW);
    retitledCount_ = retitleAllowed_ && (info.initFlags & LUMORA_INIT_RETITLES_COLUMNS) ? 2 : 0;
    noAnalysisByDefault_ = info.initFlags & LUMORA_INIT_NO_ANALYSIS_BY_DEFAULT;
    keysStaticRows_ = info.initFlags & LUMORA_INIT_KEYS_STATIC_ROWS;
    canFd_ = info.initFlags & LUMORA_INIT_CAN_FD;
    if (info.privateMemorySize > kMaxPrivateMemory)
        fail("Private memory size exceeds maximum");
    else
        privateMemorySize_ = info.privateMemorySize;
    if (info.columnCount != 0 && !entries_.getDisplay)
        fail("\"Init function\" defines display columns, but no \"Display function\" exported");
    if (info.columnCount != 0 && !info.columns)
        fail("\"Init function\" defines display columns, but no \"column_info\"");
    // With nothing to display the entry is dropped, so finish() puts the host's replacement in its
    // place.
    if (info.columnCount == 0 && retitledCount_ == 0)
        entries_.getDisplay = nullptr;
    const std::uint32_t columnCount = std::min(info.columnCount, kMaxDisplayColumns);
    if (!result_)
        return;
    if (retitledCount_ == 2 && info.retitleColumns) {
        const std::uint32_t count = std::min(info.retitleCount, 2u);
        for (std::uint32_t i = 0; i < count; ++i) {
            const PluginColumnInfo& record = info.retitleColumns[i];
            // The host steps through the array by its own struct size, so a record of another size
            // would put the following ones at wrong offsets.
            if (record.size != sizeof(PluginColumnInfo)) {
                fail("column_info(intl.): unsupported struct size");
                return;
            }
            retitled_[i].title = copyText(record.title);
            retitled_[i].longTitle = copyText(record.longTitle);
        }
    }
    for (std::uint32_t i = 0; i < columnCount; ++i) {
        if (info.columns[i].size != sizeof(PluginColumnInfo)) {
            // Columns converted before this record stay in the list, but the load as a whole has
            // failed.
            fail("column_info: unsupported struct size");
            break;
        }
        columns_.push_back(convertColumn(info.columns[i]));
    }
    // A null icon text is kept as an empty string, so the icons after it keep their index.
    if (info.icons)
        for (std::uint32_t i = 0; i < std::min(info.iconCount, kMaxIcons); ++i)
            icons_.push_back(copyText(info.icons[i]));
    if (result_) {
        usable_ = true;
        if (!message.empty())
            initMessage_ = "Plugin (" + path + ") returns message:\n\n" + message;
    }
}

void CPlugin::finish()
{
    // These marks must be taken before the replacements go in; afterwards a missing entry could
    // not be told from one the plug-in exports.
    analyzePresent_ = entries_.analyze != nullptr;
    setupDialogUsable_ = entries_.doSetupDlg && !(initFlags_ & LUMORA_INIT_NO_SETUP_DIALOG);
    sendListEditorUsable_ = entries_.editSendlistDlg && !(initFlags_ & LUMORA_INIT_NO_SENDLIST_EDITOR);
    processing::InstallPluginReplacements(entries_);
}

}  // namespace plugins
