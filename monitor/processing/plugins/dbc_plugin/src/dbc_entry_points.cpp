/*
 * Connects the DBC and CANopen decoder to its host: settings come from a profile section, Init
 * parses the DBC file they name and describes the resulting columns, and Notify releases the
 * database. The functions communicate through two static objects, State() and
 * CurrentDbcPluginSettings(). Version has to come first because it records the LIN mode that the
 * settings functions and CanopenOn() test, and the settings have to be loaded before Init reads
 * them. Titles, cells and messages are handed out as pointers into State().
 */
#include "dbc_entry_points.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "dbc/dbc_parser.h"
#include "plugin_state.h"
#include "win/profile.h"

namespace plugins::dbc {

namespace {

constexpr std::size_t kPathLimit = 260;
// Counts characters without the ending NUL, so PluginState::message must hold at least one byte
// more (361).
constexpr std::size_t kMessageLimit = 360;
constexpr std::uint32_t kParseFlags = kDbcParseKeepNodes | kDbcParseSortDeep;
constexpr std::size_t kLineBuffer = 10000;

// unique_ptr skips its deleter for a null pointer, so fclose is not reached when fopen failed.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Cuts longer text at 360 characters. Init has already pointed info->message at this buffer, so
// writing here is enough to report an error.
void setMessage(const std::string& text)
{
    std::snprintf(State().message, kMessageLimit + 1, "%s", text.c_str());
}

// Stores the title pointers without copying the text, so titles must outlive the column record:
// literals or buffers in State(), never a local array.
PluginColumnInfo column(const char* title, const char* longTitle, std::uint32_t width, std::uint32_t flags)
{
    PluginColumnInfo info{};
    info.size = sizeof info;
    info.title = title;
    info.longTitle = longTitle;
    info.widthPixels = width;
    info.flags = flags;
    return info;
}

// Returns without a message when decoding is off or no file is chosen. Every other failure leaves
// its text in State().message, and the file is closed on each path by its owner.
void parseDatabase()
{
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    PluginState& s = State();
    if (!settings.dbc || settings.dbcFile.empty())
        return;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(settings.dbcFile.c_str(), "r"));
    if (!file) {
        setMessage("Cannot open file:\n" + settings.dbcFile);
        return;
    }
    DbcDatabase* database = DbcParseFile(file.get(), kParseFlags, kLineBuffer);
    if (!database) {
        setMessage("no memory");
        return;
    }
    // The error text is reached through the database, so it is copied into the message buffer
    // before DbcFree.
    if (const char* error = database->errorText) {
        setMessage(error);
        DbcFree(&database, 0);
        return;
    }
    // Prepare owns the database only when it succeeds; after a failure the pointer is still ours
    // and must be freed here.
    if (!s.database.Prepare(database)) {
        setMessage("no memory");
        DbcFree(&database, 0);
    }
}

// Assigns indexes from left to right and remembers where each block begins. With everything on,
// CANopen takes 0 to 5, the signal count 6 and the eight pairs 7 to 22, so n ends at 23; Message
// and Sender then use value records 23 and 24, the last of the 25.
void layOutColumns(PluginInitInfo* info)
{
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    PluginState& s = State();
    int n = 0;
    // Init can run again with other settings, so indexes from the previous layout must not
    // survive.
    s.canopenFirst = s.countColumn = s.pairFirst = s.messageColumn = s.senderColumn = -1;
    if (CanopenOn()) {
        s.canopenFirst = n;
        s.columns[std::size_t(n++)] = column("Co:Node", "", 55, 2);
        s.columns[std::size_t(n++)] = column("Co:COB", "", 60, 0);
        s.columns[std::size_t(n++)] = column("Co:Mux | State | Err", "", 115, 0);
        s.columns[std::size_t(n++)] = column("Co:Para1", "", 95, 0);
        s.columns[std::size_t(n++)] = column("Co:Para2", "", 70, 0);
        s.columns[std::size_t(n++)] = column("Co:Para3", "", 70, 0);
    }
    const bool loaded = DbcOn();
    if (loaded && settings.columns >= 1) {
        s.countColumn = n;
        s.columns[std::size_t(n++)] = column(settings.tips > 0 ? "Signals (tooltip)" : "Signals", "Sig", 55, 0);
    }
    if (loaded && settings.columns == 2) {
        s.pairFirst = n;
        for (int pair = 0; pair < kSignalPairs; ++pair) {
            // The titles are formatted into State() because column() keeps only their address.
            std::snprintf(s.pairTitles[2 * pair], sizeof s.pairTitles[0], "Signal %d", pair + 1);
            std::snprintf(s.pairTitles[2 * pair + 1], sizeof s.pairTitles[0], "Value %d", pair + 1);
            s.columns[std::size_t(n++)] = column(s.pairTitles[2 * pair], "Sig", 75, 2);
            s.columns[std::size_t(n++)] = column(s.pairTitles[2 * pair + 1], "Val", 140, LUMORA_COLUMN_FIXED_FONT);
        }
    }
    s.displayCount = n;
    info->columnCount = std::uint32_t(n);
    info->columns = n ? s.columns.data() : nullptr;
    // Message and Sender are not counted in columnCount: they retitle existing columns, and their
    // values take the two records after the plug-in's own columns.
    if (loaded) {
        s.messageColumn = n;
        s.senderColumn = n + 1;
        s.retitled[0] = column("Message", "Msg", 0, 0);
        s.retitled[1] = column("Sender", "Sender", 0, 0);
        info->initFlags |= LUMORA_INIT_RETITLES_COLUMNS;
        info->retitleCount = 2;
        info->retitleColumns = s.retitled.data();
    }
    // Ties every value record to its own cell buffer, including records that have no column in
    // this layout.
    for (int i = 0; i < kValueRecords; ++i) {
        s.values[std::size_t(i)] = {};
        s.values[std::size_t(i)].size = sizeof(PluginColumnValue);
        s.values[std::size_t(i)].text = s.cells[i];
        s.values[std::size_t(i)].toolTip = "";
    }
}

bool readFlag(const char* key, bool fallback, const std::string& section, const std::string& path)
{
    return win::GetPrivateProfileInt(section, key, fallback ? 1 : 0, path) != 0;
}

// Falls back to 2 both for a missing key and for a number outside 0 to 2, so a stored 7 or -1
// reads as 2.
int readChoice(const char* key, const std::string& section, const std::string& path)
{
    const int value = win::GetPrivateProfileInt(section, key, 2, path);
    return value >= 0 && value <= 2 ? value : 2;
}

}  // namespace

// Returns 1 even when the structure is too small, but then leaves both it and the LIN mode
// unchanged.
uint32_t Version(PluginVersionInfo* info)
{
    if (info->size < sizeof(PluginVersionInfo))
        return 1;
    const bool lin = info->hostCapabilities & LUMORA_HOST_LIN_MODE;
    State().linMode = lin;
    info->name = lin ? "DBC/LIN" : "DBC+CANopen";
    info->version = "01.04";
    info->publisher = "Orvek";
    info->description = lin ? "Internal DBC/LIN" : "Internal DBC+CANopen";
    info->featureFlags |= 0x14u | (lin ? LUMORA_PLUGIN_FEATURE_LIN : 0u);
    return 1;
}

// Returns 1 even when the DBC file could not be loaded; the failure shows only in the message
// text.
uint32_t Init(PluginInitInfo* info)
{
    PluginState& s = State();
    s.message[0] = 0;
    info->message = s.message;
    if (info->size < sizeof(PluginInitInfo))
        return 1;
    // Clears text left from an earlier run before new columns point at these buffers.
    std::memset(s.cells, 0, sizeof s.cells);
    std::memset(s.valueTexts, 0, sizeof s.valueTexts);
    std::memset(s.rawTexts, 0, sizeof s.rawTexts);
    // Parsing must precede the layout, since DbcOn() reports a loaded database and decides which
    // columns exist.
    parseDatabase();
    layOutColumns(info);
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    if ((DbcOn() && settings.details) || (CanopenOn() && settings.canopenDetails))
        info->initFlags |= LUMORA_INIT_DETAIL_VIEW;
    return 1;
}

// After the release DbcOn() is false until a later Init loads a database again; other codes are
// ignored.
void Notify(uint32_t code, uint32_t, uint32_t*)
{
    if (code == LUMORA_NOTIFY_UNBINDING || code == LUMORA_NOTIFY_EXIT)
        State().database.Free();
}

void LoadSettings(const char* profilePath, const char* section)
{
    const std::string path = profilePath ? profilePath : "";
    const std::string name = section ? section : "";
    DbcPluginSettings& settings = CurrentDbcPluginSettings();
    settings.dbcFile = win::GetPrivateProfileString(name, "Settings", "", path).substr(0, kPathLimit);
    settings.dbc = readFlag("DBC", false, name, path);
    settings.columns = readChoice("Columns", name, path);
    settings.tips = readChoice("Tips", name, path);
    settings.details = readFlag("Details", true, name, path);
    settings.signalDescription = readFlag("SignalDescription ", false, name, path);
    // LIN mode forces the CANopen settings off in memory without reading their keys.
    if (State().linMode) {
        settings.canopen = settings.canopenDetails = settings.canopenTips = false;
        return;
    }
    settings.canopen = readFlag("CANopen", false, name, path);
    settings.canopenDetails = readFlag("CANopenDetails", true, name, path);
    settings.canopenTips = readFlag("CANopenTips", true, name, path);
}

void SaveSettings(const char* profilePath, const char* section)
{
    if (!profilePath || !section)
        return;
    const DbcPluginSettings& settings = CurrentDbcPluginSettings();
    const auto write = [&](const char* key, const std::string& value) {
        win::WritePrivateProfileString(section, key, value, profilePath);
    };
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    write("Settings", settings.dbcFile);
    write("Columns", std::to_string(settings.columns));
    write("Tips", std::to_string(settings.tips));
    write("Details", flag(settings.details));
    write("SignalDescription ", flag(settings.signalDescription));
    write("DBC", flag(settings.dbc));
    // In LIN mode those settings were forced off by LoadSettings, so writing them would overwrite
    // the choices stored for CAN use.
    if (State().linMode)
        return;
    write("CANopen", flag(settings.canopen));
    write("CANopenDetails", flag(settings.canopenDetails));
    write("CANopenTips", flag(settings.canopenTips));
}

}  // namespace plugins::dbc
