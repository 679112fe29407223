// The engine's control model: the controls and their start states, the
// control and menu dispatch, the window placement and the quit prompt.

#include "faultor/engine.h"

#include "faultor/user_dialogs.h"
#include "faultor/vylan_binding.h"
#include "tables.h"
#include "win/messagebox.h"

#include <algorithm>
#include <iterator>

namespace faultor {
namespace {

// Fills a combo box from a fixed table. Labels and numbers go into two parallel lists, so the
// selected row finds both. The text is not touched, so an editable combo box needs it set
// separately, and no signal is sent.
template <size_t N>
void loadTable(ControlState& combo, const tables::Row (&rows)[N], int selected)
{
    combo.items.clear();
    combo.itemValues.clear();
    for (const tables::Row& row : rows) {
        combo.items.append(QString::fromLatin1(row.label));
        combo.itemValues.append(row.value);
    }
    combo.value = selected;
}

}  // namespace

// Formats the code of a table row with at least two digits: a value of 10 becomes "0x0A". Only the
// digits are upper-cased, so the prefix keeps its small x. The row indexes the table directly and
// must be valid; -1 is not allowed.
QString fieldPositionCode(int row)
{
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(tables::kFieldPositions[row].value, 2, 16, QLatin1Char('0')).toUpper();
}

QString lampName(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Grey:
        return QStringLiteral("grey");
    case Lamp::Green:
        return QStringLiteral("green");
    case Lamp::Yellow:
        return QStringLiteral("yellow");
    case Lamp::Blue:
        return QStringLiteral("blue");
    // Red has no case of its own and is handled here, so a name comes back for any value.
    default:
        return QStringLiteral("red");
    }
}

FaultorEngine::FaultorEngine(VylanBinding& binding, UserDialogs& dialogs, QObject* parent)
    : QObject(parent), binding_(binding), dialogs_(dialogs)
{
    buildControls();
    // These marks all start switched off. The time format entries are not kept in this map;
    // menuChecked() derives them from timeFormat_.
    for (int item = menu::ShowIfs; item <= menu::ShowRegisters; ++item)
        menuChecks_[item] = false;
    resetStatusFields();
    statusFields_[kStatusTextField] = QStringLiteral("Still enumerating CAN busses, PLEASE WAIT...");
    trigger_.dontCareInUse = 1;
    tx_.forceRecessiveInUse = 1;
}

FaultorEngine::~FaultorEngine() = default;

// Fills the model directly and emits nothing, since it runs in the constructor before anyone can
// be connected. Only what differs from ControlState's defaults is set.
void FaultorEngine::buildControls()
{
    const auto add = [this](int id, ControlKind kind, const QString& text = {}) -> ControlState& {
        ControlState& control = controls_[id];
        control.kind = kind;
        control.text = text;
        return control;
    };
    for (const int base : {id::kTriggerBase, id::kTxBase}) {
        for (int field = id::kFrameId; field <= id::kFrameEcc; ++field)
            add(base + field, ControlKind::Text);
        add(base + id::kGenerate, ControlKind::Button, QStringLiteral("Generate Bitstream"));
        for (const int spin : {id::kFirst, id::kLast}) {
            ControlState& control = add(base + spin, ControlKind::Spin);
            // The spin boxes hold bit positions counted from zero, so the highest one is one less
            // than the number of bits.
            control.maximum = int(kPatternBits) - 1;
        }
        add(base + id::kDominant, ControlKind::Button, QStringLiteral("Dominant"));
        add(base + id::kRecessive, ControlKind::Button, QStringLiteral("Recessive"));
        add(base + id::kAddBit, ControlKind::Button, QStringLiteral("+"));
        add(base + id::kRemoveBit, ControlKind::Button, QStringLiteral("-"));
        add(base + id::kWaveform, ControlKind::Image);
    }
    loadTable(add(id::Presets, ControlKind::Combo), tables::kPresets, 0);
    add(id::PresetsLabel, ControlKind::Label, QStringLiteral("Trigger presets and examples:"));
    ControlState& nets = add(id::Nets, ControlKind::Combo);
    // No row can be selected while the list is still empty.
    nets.value = -1;
    nets.enabled = false;
    ControlState& baud = add(id::Baudrate, ControlKind::EditableCombo);
    loadTable(baud, tables::kBitrates, 0);
    // loadTable() sets only the row, so the text of the editable combo box is matched to it here.
    // The table must have at least one row for front().
    baud.text = baud.items.front();
    baud.enabled = false;
    add(id::Open, ControlKind::Button, QStringLiteral("Open")).enabled = false;
    add(id::Configure, ControlKind::Button, QStringLiteral("Configure")).enabled = false;
    add(id::Start, ControlKind::Button, QStringLiteral("Start")).enabled = false;
    add(id::Trigger, ControlKind::Button, QStringLiteral("Trigger")).enabled = false;
    const char* modes[] = {"Bitpattern", "Arbitration", "Timestamp", "At field position", "Manual", "External"};
    // The labels follow the consecutive mode ids, so their order must match the ids. Only k == 0
    // gets the value 1, which makes Bitpattern the one mode selected at the start.
    for (int k = 0; k < 6; ++k)
        add(id::ModeBitpattern + k, ControlKind::Option, QLatin1String(modes[k])).value = k == 0;
    ControlState& offsets = add(id::Offset, ControlKind::Combo);
    loadTable(offsets, tables::kOffsets, 4);
    offsets.enabled = false;
    ControlState& timestamp = add(id::TimestampText, ControlKind::Text, QStringLiteral("Needs handle"));
    timestamp.enabled = false;
    add(id::FromStart, ControlKind::Check, QStringLiteral("From Start"));
    // Starts with no field selected, which is why the code text next to it starts empty as well.
    loadTable(add(id::FieldPosition, ControlKind::Combo), tables::kFieldPositions, -1);
    add(id::EccText, ControlKind::Text);
    for (int n = 0; n < 4; ++n)
        add(id::External0 + n, ControlKind::Check, QString::number(n));
    add(id::ExternalInput, ControlKind::Check, QStringLiteral("EXT"));
    add(id::Repeat, ControlKind::Check, QStringLiteral("Repeat"));
    for (const int spin : {id::RepeatCount, id::ArmDelay, id::ActionDelay})
        add(spin, ControlKind::Spin).maximum = 9999;
    // Repeat starts unchecked, so its count and the arm delay start disabled to match. The action
    // delay does not depend on it and stays enabled.
    state(id::RepeatCount).enabled = false;
    state(id::ArmDelay).enabled = false;
    add(id::ArmDelayed, ControlKind::Check, QStringLiteral("Trigger Arm Delay")).enabled = false;
    add(id::ActionDelayed, ControlKind::Check, QStringLiteral("Trigger Action Delay"));
    add(id::TriggerOption, ControlKind::Check, QStringLiteral("Trigger option 1"));
    add(id::EventList, ControlKind::List);
    add(id::Legend, ControlKind::Image);
    add(id::CopyUp, ControlKind::Button, QStringLiteral("Copy Up"));
    add(id::CopyDown, ControlKind::Button, QStringLiteral("Copy Down"));
    add(id::Swap, ControlKind::Button, QStringLiteral("Swap"));
}

// Reads without inserting: an unknown id gets a shared default state. That object is static so
// that the returned reference stays valid.
const ControlState& FaultorEngine::control(int id) const
{
    static const ControlState none;
    const auto found = controls_.find(id);
    return found == controls_.end() ? none : found->second;
}

// Unlike control(), this creates an entry for an unknown id, so it should be given ids that
// buildControls() has set up.
ControlState& FaultorEngine::state(int id)
{
    return controls_[id];
}

// Stores text without a signal. In an editable combo box the row follows the text: the label of
// the second item gives row 1, free text gives -1.
void FaultorEngine::setControlText(int id, const QString& text)
{
    ControlState& control = state(id);
    control.text = text;
    if (control.kind == ControlKind::EditableCombo)
        control.value = int(control.items.indexOf(text));
}

// Stores a value after fitting it to the kind of control, so the model never takes an out-of-range
// spin value or row from here. No signal is sent, except by selectMode() for the options it
// changes.
void FaultorEngine::setControlValue(int id, int value)
{
    ControlState& control = state(id);
    switch (control.kind) {
    case ControlKind::Spin:
        // With a maximum of 9999, an input of 12000 is stored as 9999.
        control.value = std::clamp(value, control.minimum, control.maximum);
        break;
    case ControlKind::Combo:
    case ControlKind::EditableCombo:
        // With five items, row 4 is kept, while 5 or -2 become -1 for no selection. In that case
        // an editable combo box keeps its present text.
        control.value = value >= 0 && value < control.items.size() ? value : -1;
        if (control.kind == ControlKind::EditableCombo && control.value >= 0)
            control.text = control.items[control.value];
        break;
    case ControlKind::Option:
        // Zero is ignored, since a mode goes off only by choosing another one; otherwise no mode
        // would be left selected.
        if (value)
            selectMode(id);
        break;
    default:
        control.value = value ? 1 : 0;
        break;
    }
}

void FaultorEngine::setText(int id, const QString& text)
{
    ControlState& control = state(id);
    if (control.text == text)
        return;
    setControlText(id, text);
    emit controlChanged(id);
}

// Emits even if the value is unchanged, unlike setText(). A widget showing a number that was
// clamped here is thus brought back to the stored one.
void FaultorEngine::setValue(int id, int value)
{
    setControlValue(id, value);
    emit controlChanged(id);
}

// Emits only on a real change, as setVisible() does, so callers can set the wanted state again and
// again without causing refreshes.
void FaultorEngine::setEnabled(int id, bool enabled)
{
    ControlState& control = state(id);
    if (control.enabled == enabled)
        return;
    control.enabled = enabled;
    emit controlChanged(id);
}

void FaultorEngine::setVisible(int id, bool visible)
{
    ControlState& control = state(id);
    if (control.visible == visible)
        return;
    control.visible = visible;
    emit controlChanged(id);
}

// Keeps the modes exclusive and reports only options that change: going from Bitpattern to Manual
// emits twice. The signals are sent during the loop, so a receiver can briefly see two modes set,
// or none, before the last step.
void FaultorEngine::selectMode(int option)
{
    for (int k = id::ModeBitpattern; k <= id::ModeExternal; ++k) {
        const int checked = k == option ? 1 : 0;
        if (state(k).value != checked) {
            state(k).value = checked;
            emit controlChanged(k);
        }
    }
}

int FaultorEngine::selectedMode() const
{
    for (int k = id::ModeBitpattern; k <= id::ModeExternal; ++k)
        if (control(k).value)
            return k;
    // Falls back to the first mode if none is set, so callers get a valid mode id in any case.
    return id::ModeBitpattern;
}

void FaultorEngine::setStatus(int field, const QString& text)
{
    statusFields_[size_t(field)] = text;
    emit statusChanged();
}

void FaultorEngine::setLamp(Lamp lamp)
{
    lamp_ = lamp;
    emit statusChanged();
}

// Writes the start texts without emitting statusChanged(), so a caller with a visible window has
// to announce the change itself.
void FaultorEngine::resetStatusFields()
{
    const char* start[kStatusFields] = {
        "Net#:",        "--",      "Freq.:", "--- MHz", "Baud:",      "--- kBit/s", "EIU#:", "--",
        "EIUs in use:", "--/--",   "REP#:",  "---",     "Err.Cnts.:", "RX",         "---",   "TX",
        "---",          "Status:", "",       ""};
    // The last field is left out on purpose of the loop bound and keeps its present text through a
    // reset.
    for (int field = 0; field < kStatusFields - 1; ++field)
        statusFields_[size_t(field)] = QLatin1String(start[field]);
    lamp_ = Lamp::Red;
}

// Carries out what follows from a user's change to a control. The new value must already be in the
// model, because the cases read it from there and not from a parameter.
void FaultorEngine::ControlDispatch(int id)
{
    // The 30 ids from kTxBase on belong to the TX row: kTxBase + kAddBit gives kTxBase. All other
    // ids get the trigger base, which matters only to the pattern cases below.
    const int base = id >= id::kTxBase && id < id::kTxBase + 30 ? id::kTxBase : id::kTriggerBase;
    switch (id) {
    case id::kTriggerBase + id::kGenerate:
    case id::kTxBase + id::kGenerate:
        generate(base);
        return;
    case id::kTriggerBase + id::kFirst:
    case id::kTxBase + id::kFirst:
        // The pattern is changed first, then the spin boxes and the drawing are refreshed, so both
        // show the result. The other pattern cases keep the same order.
        SetPatternFirst(patternOf(base), control(id).value);
        showWindowSpins(base);
        RedrawPattern(base);
        return;
    case id::kTriggerBase + id::kLast:
    case id::kTxBase + id::kLast:
        SetPatternLast(patternOf(base), control(id).value);
        showWindowSpins(base);
        RedrawPattern(base);
        return;
    case id::kTriggerBase + id::kDominant:
    case id::kTxBase + id::kDominant:
    case id::kTriggerBase + id::kRecessive:
    case id::kTxBase + id::kRecessive:
        // On a CAN bus a dominant bit is a logical 0 and a recessive bit a 1, hence the fill bytes
        // 0x00 and 0xFF.
        FillPattern(patternOf(base), id - base == id::kDominant ? 0x00 : 0xFF);
        showWindowSpins(base);
        RedrawPattern(base);
        return;
    case id::kTriggerBase + id::kAddBit:
    case id::kTxBase + id::kAddBit:
        AddPatternBit(patternOf(base));
        showWindowSpins(base);
        RedrawPattern(base);
        return;
    case id::kTriggerBase + id::kRemoveBit:
    case id::kTxBase + id::kRemoveBit:
        RemovePatternBit(patternOf(base));
        showWindowSpins(base);
        RedrawPattern(base);
        return;
    case id::Presets:
        ApplyPreset(control(id).value);
        return;
    case id::Open:
        EiuOpen();
        return;
    case id::Configure:
        EiuConfigure();
        return;
    case id::Start:
        EiuStartStop();
        return;
    case id::Trigger:
        EiuNamedIoctl(TVX_TRIGGER_NOW, QStringLiteral("TVX_TRIGGER_NOW"));
        return;
    case id::Offset:
        SetTimestampFromOffset();
        return;
    case id::FieldPosition:
        // Row -1 stands for no selection and must not reach fieldPositionCode(), which indexes its
        // table directly.
        if (const int row = control(id).value; row >= 0)
            setText(id::EccText, fieldPositionCode(row));
        markConfigurationChanged();
        return;
    case id::FromStart:
        FromStartChanged();
        return;
    case id::TriggerOption:
        markConfigurationChanged();
        // The option also decides whether stuff bits are shaded, so a redraw is needed besides
        // noting the change.
        renderBoth();
        return;
    case id::Repeat:
        SetRepeatEnabled();
        markConfigurationChanged();
        return;
    case id::CopyUp:
        // The buttons share the code of the menu entries; "up" is from TX to trigger.
        CopyOrSwapPatterns(menu::CopyTxToTrigger);
        return;
    case id::CopyDown:
        CopyOrSwapPatterns(menu::CopyTriggerToTx);
        return;
    case id::Swap:
        CopyOrSwapPatterns(menu::SwapWaveforms);
        return;
    default:
        break;
    }
    if (id >= id::ModeBitpattern && id <= id::ModeExternal) {
        UpdateTriggerOptionLabel();
        // The meaning of the option depends on the mode, so it is cleared on a change. Otherwise a
        // tick made for one mode would switch on something else in the next.
        setValue(id::TriggerOption, 0);
        markConfigurationChanged();
    } else if (id >= id::TimestampText && id <= id::ExternalInput) {
        markConfigurationChanged();
    }
}

// Passes the position in image pixels on to the pattern and redraws only if a bit was really
// changed. Any id other than TxWaveform counts as the trigger waveform.
void FaultorEngine::doubleClickWaveform(int id, MouseButton button, int x, int y)
{
    const int base = id == id::TxWaveform ? id::kTxBase : id::kTriggerBase;
    if (TogglePatternBit(patternOf(base), button, x, y))
        RedrawPattern(base);
}

bool FaultorEngine::menuChecked(int id) const
{
    // The time formats exclude each other, so a single index stands for all of them: with
    // timeFormat_ at 1, only AbsoluteTicks + 1 is checked.
    if (id >= menu::AbsoluteTicks && id <= menu::RelativeMicroseconds)
        return timeFormat_ == id - menu::AbsoluteTicks;
    const auto found = menuChecks_.find(id);
    return found != menuChecks_.end() && found->second;
}

void FaultorEngine::setMenuChecked(int id, bool checked)
{
    menuChecks_[id] = checked;
    emit menuChanged();
}

void FaultorEngine::MenuDispatch(int id)
{
    switch (id) {
    case menu::Open:
        OpenSettings({});
        return;
    case menu::Save:
        // With no current file the name is empty, which makes this the same call as Save As.
        SaveSettingsAs(currentSettingsFile_);
        return;
    case menu::SaveAs:
        SaveSettingsAs({});
        return;
    case menu::ExportTx:
        ExportTxPattern();
        return;
    case menu::SaveDefault:
        SaveSettingsAs(QLatin1String(kDefaultSettingsFile));
        return;
    case menu::RestoreDefault:
        OpenSettings(QLatin1String(kDefaultSettingsFile));
        return;
    case menu::RestoreFactory:
        RestoreFactorySettings(true);
        return;
    case menu::Quit:
        QuitPrompt();
        return;
    case menu::CopyTxToTrigger:
    case menu::CopyTriggerToTx:
    case menu::SwapWaveforms:
        CopyOrSwapPatterns(id);
        return;
    case menu::About:
        emit aboutRequested();
        return;
    case menu::Help:
        emit helpRequested();
        return;
    default:
        break;
    }
    // The remaining entries are handled by id range, so ids within a group must stay consecutive.
    // This group changes how waveforms are drawn, the next one what the event lines show.
    if (id >= menu::ShowIfs && id <= menu::BitCountMarker) {
        setMenuChecked(id, !menuChecked(id));
        renderBoth();
    } else if (id >= menu::ShowIndex && id <= menu::ShowRegisters) {
        setMenuChecked(id, !menuChecked(id));
        RefreshErrorEvents();
    } else if (id >= menu::AbsoluteTicks && id <= menu::RelativeMicroseconds) {
        // Choosing a format replaces the former one instead of toggling. setMenuChecked() is not
        // involved, so menuChanged() is emitted here.
        timeFormat_ = id - menu::AbsoluteTicks;
        emit menuChanged();
        RefreshErrorEvents();
    }
}

QString FaultorEngine::saveMenuText() const
{
    if (currentSettingsFile_.isEmpty() || currentSettingsFile_ == QLatin1String(kDefaultSettingsFile))
        return QStringLiteral("Save...");
    // Without a slash lastIndexOf() returns -1 and mid(0) keeps the whole name, so both
    // "dir/a.cfg" and "a.cfg" give "Save a.cfg".
    const int slash = currentSettingsFile_.lastIndexOf(QLatin1Char('/'));
    return QStringLiteral("Save ") + currentSettingsFile_.mid(slash + 1);
}

// Takes over the window's geometry and lays out both patterns for the clamped width, not for the
// width passed in.
void FaultorEngine::LayoutWindow(int x, int y, int width, uint32_t state)
{
    innerWidth_ = std::clamp(width, kMinimumWidth, kMaximumWidth);
    // Position and width are stored only in state 0. In any other state the last ones are kept, so
    // that geometry is still there to return to.
    if (state == 0) {
        placement_.x = x;
        placement_.y = y;
        placement_.width = innerWidth_;
    }
    placement_.state = state;
    for (const int base : {id::kTriggerBase, id::kTxBase}) {
        LayoutPatternCells(patternOf(base), innerWidth_ - 20);
        emit patternChanged(base);
    }
    // Moving or resizing the window counts as a change, so QuitPrompt() will offer to save it.
    setSettingsModified();
}

// Returns true if quitting went ahead and false if the program stays open. With unsaved changes,
// No quits without saving and Cancel stays; without changes, a plain yes or no question is asked.
bool FaultorEngine::QuitPrompt()
{
    if (settingsModified_) {
        const int answer = dialogs_.messageBox(
            QStringLiteral("Faultor is about to quit,\rdo you want to save current state as new default?"),
            QStringLiteral("Faultor"), win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
        if (answer == win::IDCANCEL)
            return false;
        if (answer == win::IDYES) {
            SaveSettingsAs(QLatin1String(kDefaultSettingsFile));
            // SaveSettingsAs() is used without a result here, so the flag still being set is the
            // sign that nothing was saved.
            if (settingsModified_)
                return false;  // not saved: the user keeps the state rather than lose it
        }
    } else if (dialogs_.messageBox(QStringLiteral("Do you really want to quit?"), QStringLiteral("Faultor"),
                                   win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES) {
        return false;
    }
    // An armed unit would go on injecting errors into the bus after we left.
    StopAndCloseUnit();
    // Cleared before the signal goes out, so that receivers already find the engine stopped.
    running_ = false;
    emit quitRequested();
    return true;
}

// The trigger option stands for matching on the destuffed bitstream only in bit pattern mode. In
// other modes the same check box means something else, so both have to be set.
bool FaultorEngine::triggerShadesStuffBits() const
{
    return control(id::ModeBitpattern).value && control(id::TriggerOption).value;
}

}  // namespace faultor
