// Settings files: the groups read into the controls and patterns and
// written back from them, open, save, factory settings.

#include "faultor/engine.h"

#include "faultor/settings_file.h"
#include "faultor/user_dialogs.h"
#include "win/messagebox.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace faultor {
namespace {

// Group names are part of the file format and are shared by the reading and writing methods.
// Renaming one makes existing files fall back to the defaults for that whole group.
const QString kFrameTrigger = QStringLiteral("Frame Trigger");
const QString kFrameTx = QStringLiteral("Frame TX");
const QString kMode = QStringLiteral("Mode");
const QString kOptions = QStringLiteral("Options");
const QString kMenu = QStringLiteral("Menu");
const QString kWindow = QStringLiteral("Window");
const QString kFilter = QStringLiteral("Preferences (*.ini)");

QString indexed(const char* key, int i)
{
    return QLatin1String(key) + QString::number(i);
}

// Returns the i-th group of four bytes as one number. memcpy avoids any alignment demand on the
// byte array. The result follows the machine's byte order, as does setWord, so the two undo each
// other.
uint32_t word(const uint8_t* bytes, int i)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + 4 * i, 4);
    return value;
}

void setWord(uint8_t* bytes, int i, uint32_t value)
{
    std::memcpy(bytes + 4 * i, &value, 4);
}

// Ties a settings key to a member of FrameLayout, so that reading and writing walk the same table
// and cannot drift apart.
struct PositionKey {
    const char* key;
    uint8_t FrameLayout::*position;
};

// The positions are split into two tables because the eight data positions are written between
// them. The order of the entries is the order in the saved file.
const PositionKey kLeadingPositions[] = {
    {"CAN_ORIG_P_ID11", &FrameLayout::pos_id}, {"CAN_ORIG_P_ID18", &FrameLayout::pos_id_ext},
    {"CAN_ORIG_P_RTR", &FrameLayout::pos_rtr}, {"CAN_ORIG_P_CTRL", &FrameLayout::pos_control},
    {"CAN_ORIG_P_DLC", &FrameLayout::pos_dlc},
};
const PositionKey kTrailingPositions[] = {
    {"CAN_ORIG_P_CRC", &FrameLayout::pos_crc},          {"CAN_ORIG_P_CRC_DEL", &FrameLayout::pos_crc_delimiter},
    {"CAN_ORIG_P_ACK", &FrameLayout::pos_ack},          {"CAN_ORIG_P_EOF", &FrameLayout::pos_eof},
    {"CAN_ORIG_P_IFS", &FrameLayout::pos_intermission},
};

// The fallback is the state an item takes when its key is absent, and therefore also its factory
// setting.
struct MenuKey {
    int item;
    const char* key;
    bool fallback;
};

const MenuKey kMenuKeys[] = {
    {menu::ShowIfs, "MEN_VIEW_SHOW_IFS", false},
    {menu::WaveformBackground, "MEN_VIEW_BG_COL", true},
    {menu::BitCountMarker, "MEN_VIEW_BIT_COUNT_MARKER", true},
    {menu::ShowIndex, "MEN_VIEW_EV_SHOW_INDEX", true},
    {menu::ShowName, "MEN_VIEW_EV_SHOW_NAME", true},
    {menu::ShowTimestamp, "MEN_VIEW_EV_SHOW_TS", true},
    {menu::ShowBusStatus, "MEN_VIEW_EV_SHOW_STATUS", true},
    {menu::ShowOverrun, "MEN_VIEW_EV_SHOW_OVERR", false},
    {menu::ShowEcc, "MEN_VIEW_EV_SHOW_ECC", true},
    {menu::ShowErrorCounter, "MEN_VIEW_EV_SHOW_ERR_CNT", true},
    {menu::ShowRegisters, "MEN_VIEW_EV_SHOW_REGS", true},
};

// Zero becomes empty text, which hexField reads back as 0, so the round trip holds. With width 2,
// 5 gives "05"; with width 0, 0x42 gives "42".
QString hexText(uint32_t value, int width)
{
    return value == 0 ? QString() : QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Limits a delay or count from a file to 0 to 9999. The clamp runs on 64 bits before narrowing, so
// 12000 gives 9999 and -5 gives 0 with no wrap.
int spinValue(int64_t value)
{
    return int(std::clamp<int64_t>(value, 0, 9999));
}

// A reader without entries yields state 0, position 50, 50 and the minimum width. Only the width
// is limited to a range; position and state are taken as stored.
WindowPlacement placementFrom(const SettingsReader& file)
{
    WindowPlacement placement;
    placement.state = uint32_t(file.integer(kWindow, QStringLiteral("WIN_STATE"), 0));
    placement.x = int(file.integer(kWindow, QStringLiteral("WIN_POS_X"), 50));
    placement.y = int(file.integer(kWindow, QStringLiteral("WIN_POS_Y"), 50));
    placement.width = int(std::clamp<int64_t>(file.integer(kWindow, QStringLiteral("WIN_SIZE_X"), kMinimumWidth),
                                              kMinimumWidth, kMaximumWidth));
    return placement;
}

}  // namespace

// The result of open is not needed: with nothing loaded, placementFrom works from its fallbacks.
// The placement is only returned, and placement_ stays untouched.
WindowPlacement FaultorEngine::ReadWindowDefaults()
{
    SettingsReader file;
    SettingsReader::open(QLatin1String(kDefaultSettingsFile), file);
    return placementFrom(file);
}

// If the default file cannot be opened, the factory settings are applied and saved under its name,
// so that the next start has a file to read. The unit is closed in either case before controls
// change.
void FaultorEngine::LoadDefaultSettings()
{
    SettingsReader file;
    if (SettingsReader::open(QLatin1String(kDefaultSettingsFile), file)) {
        StopAndCloseUnit();
        ApplySettings(file, true);
    } else {
        RestoreFactorySettings(true);
        SaveSettings(QLatin1String(kDefaultSettingsFile));
    }
}

void FaultorEngine::finishStartUp()
{
    CollectTriggerSettings();
    UpdateTriggerOptionLabel();
    // Uses renderBoth rather than RedrawPattern, as drawing the patterns for the first time is no
    // change to the configuration.
    renderBoth();
    settingsModified_ = false;
}

// Shared path for a loaded file and for the factory settings. The caller stops and closes the unit
// first. The trigger settings are collected after all groups are read, because they are taken from
// the controls.
void FaultorEngine::ApplySettings(const SettingsReader& file, bool withWindow)
{
    ReadMenuGroup(file);
    ReadPatternGroup(file, kFrameTrigger, id::kTriggerBase);
    ReadPatternGroup(file, kFrameTx, id::kTxBase);
    ReadModeGroup(file);
    ReadOptionsGroup(file);
    if (withWindow) {
        ReadWindowGroup(file);
        emit placementRequested();
    }
    CollectTriggerSettings();
    UpdateTriggerOptionLabel();
    // Cleared last, since reading the patterns goes through RedrawPattern, which marks the
    // configuration as changed.
    settingsModified_ = false;
}

// An empty reader makes each lookup return its fallback, so the fallbacks in the Read methods are
// the factory settings. Changing one also changes how files lacking that key are read.
void FaultorEngine::RestoreFactorySettings(bool withWindow)
{
    StopAndCloseUnit();
    ApplySettings(SettingsReader{}, withWindow);
}

// An empty name means the user is asked; if it is still empty, the dialog was cancelled. The file
// is opened before anything is altered, so a failure leaves the unit, the settings and the current
// file name as they were.
void FaultorEngine::OpenSettings(QString name)
{
    if (name.isEmpty())
        name = dialogs_.openFileName(QStringLiteral("Open settings..."), kFilter);
    if (name.isEmpty())
        return;
    SettingsReader file;
    if (!SettingsReader::open(name, file))
        return;
    setCurrentSettingsFile(name);
    StopAndCloseUnit();
    ApplySettings(file, true);
}

void FaultorEngine::SaveSettingsAs(QString name)
{
    if (name.isEmpty()) {
        name = dialogs_.saveFileName(QStringLiteral("Save settings as..."), currentSettingsFile_, kFilter);
        if (name.isEmpty())
            return;
        // Only a name from the dialog gets the suffix added. A name passed in by the caller is
        // used as it stands.
        if (!name.endsWith(QLatin1String(".ini")))
            name += QLatin1String(".ini");
    }
    setCurrentSettingsFile(name);
    SaveSettings(name);
}

void FaultorEngine::setCurrentSettingsFile(const QString& name)
{
    currentSettingsFile_ = name;
    emit menuChanged();
}

bool FaultorEngine::SaveSettings(const QString& name)
{
    // All groups are gathered in the writer first, and the file is touched only by the save call
    // below.
    SettingsWriter file;
    WritePatternGroup(file, kFrameTrigger, id::kTriggerBase);
    WritePatternGroup(file, kFrameTx, id::kTxBase);
    WriteModeGroup(file);
    WriteOptionsGroup(file);
    WriteMenuGroup(file);
    WriteWindowGroup(file);
    if (!file.save(name)) {
        // The state is not on disk: say so, and keep it marked as unsaved.
        dialogs_.messageBox(QStringLiteral("Cannot create \"") + QDir::toNativeSeparators(name) + QStringLiteral("\"."),
                            QStringLiteral("Error"), win::MB_OK | win::MB_ICONERROR);
        return false;
    }
    settingsModified_ = false;
    return true;
}

// Fills the record from the file and then the text fields from the record, the opposite direction
// of ReadFrameFields. The stored bit stream is taken over as it is; nothing is generated again.
void FaultorEngine::ReadPatternGroup(const SettingsReader& file, const QString& group, int base)
{
    setText(base + id::kFrameEcc, file.text(group, QStringLiteral("GADOFFS_CAN_ECC"), {}));
    PatternRecord& pattern = patternOf(base);
    const auto integer = [&](const QString& key, int64_t fallback = 0) { return file.integer(group, key, fallback); };
    FrameLayout& layout = pattern.layout;
    // Five words of four bytes cover the 20 bytes of each bit array.
    for (int i = 0; i < 5; ++i) {
        setWord(layout.bits, i, uint32_t(integer(indexed("CAN_ORIG_CAN_FRAME_", i))));
        setWord(layout.stuff_flags, i, uint32_t(integer(indexed("CAN_ORIG_STUFF_BITS_", i))));
    }
    layout.crc = uint16_t(integer(QStringLiteral("CAN_ORIG_CRC")));
    // Clamped before the cast to eight bits. Cast first, a stored 300 would turn into 44 and pass
    // as a plausible length.
    layout.bit_count = uint8_t(std::clamp<int64_t>(integer(QStringLiteral("CAN_ORIG_LEN")), 0, kPatternBits));
    for (const PositionKey& key : kLeadingPositions)
        layout.*key.position = uint8_t(integer(QLatin1String(key.key)));
    for (int i = 0; i < 8; ++i)
        layout.pos_data[i] = uint8_t(integer(indexed("CAN_ORIG_P_DATA_", i)));
    for (const PositionKey& key : kTrailingPositions)
        layout.*key.position = uint8_t(integer(QLatin1String(key.key)));
    pattern.frame.id = int32_t(integer(QStringLiteral("CAN_CMSG_ID")));
    pattern.frame.len = uint8_t(integer(QStringLiteral("CAN_CMSG_LEN")));
    for (int i = 0; i < 8; ++i)
        pattern.frame.data[i] = uint8_t(integer(indexed("CAN_CMSG_DATA_", i)));
    for (int i = 0; i < 20; ++i) {
        // One number holds three bytes: pattern bits lowest, then the don't-care mask, then the
        // force-recessive mask. 65285 is 0x00FF05, giving bits 0x05, mask 0xFF and no forced bits.
        // The top eight bits are ignored.
        const auto value = uint32_t(integer(indexed("CAN_RAW_BITS_AND_MASK_", i)));
        pattern.bits[size_t(i)] = uint8_t(value & 255);
        pattern.dontCare[size_t(i)] = uint8_t((value >> 8) & 255);
        pattern.forceRecessive[size_t(i)] = uint8_t((value >> 16) & 255);
    }

    // Identifier and length are shown without leading zeros and data bytes with two digits. A zero
    // in any of them leaves its field blank.
    setText(base + id::kFrameId, hexText(uint32_t(pattern.frame.id), 0));
    setText(base + id::kFrameLen, hexText(pattern.frame.len, 0));
    for (int i = 0; i < 8; ++i)
        setText(base + id::kFrameData0 + i, hexText(pattern.frame.data[i], 2));

    // Without a stored flag, the trigger pattern uses its don't-care mask and the TX pattern its
    // force-recessive mask.
    const bool trigger = base == id::kTriggerBase;
    pattern.dontCareInUse = uint32_t(integer(QStringLiteral("CAN_RAW_HAVE_MASK"), trigger ? 1 : 0));
    pattern.forceRecessiveInUse = uint32_t(integer(QStringLiteral("CAN_RAW_HAVE_FORCE_RECESSIVE"), trigger ? 0 : 1));
    // Values from outside are brought into the data model before anything
    // indexes with them.
    pattern.length = uint32_t(std::clamp<int64_t>(integer(QStringLiteral("CAN_RAW_LEN")), 0, kPatternBits));
    // first and last are bit indexes and end at kPatternBits - 1, while length is a count and may
    // reach kPatternBits itself.
    pattern.first = uint32_t(std::clamp<int64_t>(integer(QStringLiteral("CAN_RAW_BIT_FIRST")), 0, kPatternBits - 1));
    pattern.last = uint32_t(std::clamp<int64_t>(integer(QStringLiteral("CAN_RAW_BIT_LAST"), 5), 0, kPatternBits - 1));
    pattern.ecc = uint32_t(integer(QStringLiteral("CAN_RAW_ECC")));
    pattern.layoutValid = uint32_t(integer(QStringLiteral("CAN_RAW_BG_COL")));
    // The limits above treat each value alone. ClampPattern comes once length, first and last are
    // all set, and before the spins and the drawing use them.
    ClampPattern(pattern);
    showWindowSpins(base);
    RedrawPattern(base);
}

// Must write each key that ReadPatternGroup reads, in the same packing. A key left out here would
// come back as its fallback after saving and loading.
void FaultorEngine::WritePatternGroup(SettingsWriter& file, const QString& group, int base) const
{
    const PatternRecord& record = pattern(base);
    const FrameLayout& layout = record.layout;
    file.group(group);
    for (int i = 0; i < 5; ++i) {
        file.entry(indexed("CAN_ORIG_CAN_FRAME_", i), word(layout.bits, i));
        file.entry(indexed("CAN_ORIG_STUFF_BITS_", i), word(layout.stuff_flags, i));
    }
    file.entry(QStringLiteral("CAN_ORIG_CRC"), layout.crc);
    file.entry(QStringLiteral("CAN_ORIG_LEN"), layout.bit_count);
    for (const PositionKey& key : kLeadingPositions)
        file.entry(QLatin1String(key.key), layout.*key.position);
    for (int i = 0; i < 8; ++i)
        file.entry(indexed("CAN_ORIG_P_DATA_", i), layout.pos_data[i]);
    for (const PositionKey& key : kTrailingPositions)
        file.entry(QLatin1String(key.key), layout.*key.position);
    file.entry(QStringLiteral("CAN_CMSG_ID"), record.frame.id);
    file.entry(QStringLiteral("CAN_CMSG_LEN"), record.frame.len);
    for (int i = 0; i < 8; ++i)
        file.entry(indexed("CAN_CMSG_DATA_", i), record.frame.data[i]);
    // Packs the three bytes the way ReadPatternGroup takes them apart: 5 + 256 * 255 + 65536 * 0 =
    // 65285. The largest result, 16777215, fits into an int.
    for (int i = 0; i < 20; ++i)
        file.entry(indexed("CAN_RAW_BITS_AND_MASK_", i), record.bits[size_t(i)] + 256 * record.dontCare[size_t(i)] +
                                                             65536 * record.forceRecessive[size_t(i)]);
    file.entry(QStringLiteral("CAN_RAW_HAVE_MASK"), record.dontCareInUse);
    file.entry(QStringLiteral("CAN_RAW_HAVE_FORCE_RECESSIVE"), record.forceRecessiveInUse);
    file.entry(QStringLiteral("CAN_RAW_LEN"), record.length);
    file.entry(QStringLiteral("CAN_RAW_BIT_FIRST"), record.first);
    file.entry(QStringLiteral("CAN_RAW_BIT_LAST"), record.last);
    file.entry(QStringLiteral("CAN_RAW_ECC"), record.ecc);
    file.entry(QStringLiteral("CAN_RAW_BG_COL"), record.layoutValid);
    // The text of the field is stored next to the numeric CAN_RAW_ECC, because the record takes
    // over the field only when a pattern is generated.
    file.entry(QStringLiteral("GADOFFS_CAN_ECC"), control(base + id::kFrameEcc).text);
}

void FaultorEngine::ReadModeGroup(const SettingsReader& file)
{
    // The stored mode number is the index into this table, so its order belongs to the file
    // format. 2 selects the timestamp mode, and a number outside 0 to 4 falls back to the bit
    // pattern mode.
    static const int kModeOptions[] = {id::ModeBitpattern, id::ModeArbitration, id::ModeTimestamp,
                                       id::ModeFieldPosition, id::ModeExternal};
    const int64_t mode = file.integer(kMode, QStringLiteral("TRIGGER_MODE"), 0);
    selectMode(mode >= 0 && mode < 5 ? kModeOptions[mode] : id::ModeBitpattern);
    // Kept aside rather than put into the field. WriteModeGroup prefers this text as long as it is
    // not empty, so a timestamp survives loading and saving without having been shown.
    savedTimestampText_ = file.text(kMode, QStringLiteral("GAD_STR_TIMESTAMP"), {});
    setValue(id::Offset, int(file.integer(kMode, QStringLiteral("GAD_COMBO_TIMESTAMP"), 4)));
    setValue(id::FromStart, int(file.integer(kMode, QStringLiteral("GAD_CHECK_TIMESTAMP_START"), 1)));
    setText(id::EccText, file.text(kMode, QStringLiteral("GAD_STR_FIELDPOS"), {}));
    setValue(id::FieldPosition, int(file.integer(kMode, QStringLiteral("GAD_COMBO_FIELDPOS"), -1)));
    // Relies on the four external controls having consecutive ids from External0 on, as does the
    // loop that writes them.
    for (int n = 0; n < 4; ++n)
        setValue(id::External0 + n, int(file.integer(kMode, indexed("GAD_CHECK_EXT", n), 0)));
    setValue(id::ExternalInput, int(file.integer(kMode, QStringLiteral("GAD_CHECK_EXTINPUT"), 1)));
}

void FaultorEngine::WriteModeGroup(SettingsWriter& file)
{
    // Brings config_ up to date with the controls before its mode is written. This is why the
    // method is not const, unlike the other Write methods.
    CollectTriggerSettings();
    file.group(kMode);
    file.entry(QStringLiteral("TRIGGER_MODE"), config_.mode_trigger);
    const QString& field = control(id::TimestampText).text;
    // While the field shows the "Needs handle" notice, the saved text is written instead, even if
    // empty, so the notice never ends up in a file.
    const bool useSaved = !savedTimestampText_.isEmpty() || field == QLatin1String("Needs handle");
    file.entry(QStringLiteral("GAD_STR_TIMESTAMP"), useSaved ? savedTimestampText_ : field);
    file.entry(QStringLiteral("GAD_COMBO_TIMESTAMP"), control(id::Offset).value);
    file.entry(QStringLiteral("GAD_CHECK_TIMESTAMP_START"), control(id::FromStart).value);
    file.entry(QStringLiteral("GAD_STR_FIELDPOS"), control(id::EccText).text);
    file.entry(QStringLiteral("GAD_COMBO_FIELDPOS"), control(id::FieldPosition).value);
    for (int n = 0; n < 4; ++n)
        file.entry(indexed("GAD_CHECK_EXT", n), control(id::External0 + n).value);
    file.entry(QStringLiteral("GAD_CHECK_EXTINPUT"), control(id::ExternalInput).value);
}

// Delays and the repeat count pass through spinValue, while the check values are taken as stored.
// The call at the end has to follow the setting of Repeat.
void FaultorEngine::ReadOptionsGroup(const SettingsReader& file)
{
    setValue(id::ArmDelayed, int(file.integer(kOptions, QStringLiteral("GAD_CHECK_ARMDELAYED"), 0)));
    setValue(id::ArmDelay, spinValue(file.integer(kOptions, QStringLiteral("GAD_SPIN_ARMDELAY"), 10)));
    setValue(id::Repeat, int(file.integer(kOptions, QStringLiteral("GAD_CHECK_REPEAT"), 0)));
    setValue(id::RepeatCount, spinValue(file.integer(kOptions, QStringLiteral("GAD_SPIN_REPEAT"), 0)));
    setValue(id::ActionDelayed, int(file.integer(kOptions, QStringLiteral("GAD_CHECK_ACTIONDELAYED"), 0)));
    setValue(id::ActionDelay, spinValue(file.integer(kOptions, QStringLiteral("GAD_SPIN_ACTIONDELAY"), 10)));
    setValue(id::TriggerOption, int(file.integer(kOptions, QStringLiteral("GAD_CHECK_TRIGOPT1"), 0)));
    SetRepeatEnabled();
}

// Writes the control values unchanged; the limits for the spins are applied on reading.
void FaultorEngine::WriteOptionsGroup(SettingsWriter& file) const
{
    file.group(kOptions);
    file.entry(QStringLiteral("GAD_CHECK_ARMDELAYED"), control(id::ArmDelayed).value);
    file.entry(QStringLiteral("GAD_SPIN_ARMDELAY"), control(id::ArmDelay).value);
    file.entry(QStringLiteral("GAD_CHECK_REPEAT"), control(id::Repeat).value);
    file.entry(QStringLiteral("GAD_SPIN_REPEAT"), control(id::RepeatCount).value);
    file.entry(QStringLiteral("GAD_CHECK_ACTIONDELAYED"), control(id::ActionDelayed).value);
    file.entry(QStringLiteral("GAD_SPIN_ACTIONDELAY"), control(id::ActionDelay).value);
    file.entry(QStringLiteral("GAD_CHECK_TRIGOPT1"), control(id::TriggerOption).value);
}

// Any stored number other than 0 counts as checked. The checks are set directly in the map, and a
// single menuChanged covers them all along with the time format.
void FaultorEngine::ReadMenuGroup(const SettingsReader& file)
{
    for (const MenuKey& key : kMenuKeys)
        menuChecks_[key.item] = file.integer(kMenu, QLatin1String(key.key), key.fallback) != 0;
    timeFormat_ = int(file.integer(kMenu, QStringLiteral("MEN_VIEW_EV_TS_MODE"), 0));
    emit menuChanged();
}

// Walks the same table as ReadMenuGroup, so a new row there is enough to have a menu item both
// saved and restored.
void FaultorEngine::WriteMenuGroup(SettingsWriter& file) const
{
    file.group(kMenu);
    for (const MenuKey& key : kMenuKeys)
        file.entry(QLatin1String(key.key), menuChecked(key.item) ? 1 : 0);
    file.entry(QStringLiteral("MEN_VIEW_EV_TS_MODE"), timeFormat_);
}

// Only stores the placement. It is ApplySettings that then emits placementRequested to have it put
// into effect.
void FaultorEngine::ReadWindowGroup(const SettingsReader& file)
{
    placement_ = placementFrom(file);
}

// Writes placement_ as last stored. A width outside the limits is corrected by placementFrom at
// the next load.
void FaultorEngine::WriteWindowGroup(SettingsWriter& file) const
{
    file.group(kWindow);
    file.entry(QStringLiteral("WIN_POS_X"), placement_.x);
    file.entry(QStringLiteral("WIN_POS_Y"), placement_.y);
    file.entry(QStringLiteral("WIN_SIZE_X"), placement_.width);
    file.entry(QStringLiteral("WIN_STATE"), placement_.state);
}

}  // namespace faultor
