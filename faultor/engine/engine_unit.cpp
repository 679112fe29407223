// The error-injection unit under control: open and close, the bit rate,
// the trigger settings, configure, start and stop, and the timestamp texts.

#include "faultor/engine.h"

#include "faultor/vylan_binding.h"
#include "tables.h"

namespace faultor {
namespace {

constexpr int32_t kQueueSize = 1000;
constexpr int32_t kTimeoutMs = 5000;
// Placeholder shown in the timestamp field while no handle is open. It must not be taken for user
// input, which is why timestampText() reads the saved text in that state.
const QString kNeedsHandle = QStringLiteral("Needs handle");
const QString kOpenHandleFirst = QStringLiteral("Open handle first...");

// "0x" or "0X" in front: hexadecimal, else decimal; no number reads as 0.
uint64_t ParseNumberText(const QString& text)
{
    bool ok = false;
    uint64_t value = 0;
    // The prefix is cut off before the conversion: "0x1F" gives 31, while "1F" without it is not
    // decimal and gives 0.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toULongLong(&ok, 16);
    else
        value = text.toULongLong(&ok, 10);
    // Empty text, trailing letters and values beyond 64 bits all end up as 0, so a caller cannot
    // tell them from a typed 0.
    return ok ? value : 0;
}

// Multiplies in 128 bits before dividing, so a large value times a high frequency does not
// overflow halfway; the quotient is rounded down. For 250 us at 80 MHz: 250 * 80000000 / 1000000 =
// 20000 ticks.
uint64_t scaled(uint64_t value, uint64_t multiplier, uint64_t divisor)
{
    return uint64_t((unsigned __int128)value * multiplier / divisor);
}

// The rest of a "+..." text in ticks of the timestamp frequency.
uint64_t offsetTicks(const QString& rest, uint64_t frequency)
{
    const auto decimal = [](const QString& digits) {
        bool ok = false;
        const uint64_t value = digits.toULongLong(&ok, 10);
        return ok ? value : 0;
    };
    // The two-letter units have to be tested before the plain "s", which they also end in.
    // Otherwise "5ms" would be cut to "5m", which is no number and reads as 0.
    if (rest.endsWith(QLatin1String("us")))
        return scaled(decimal(rest.chopped(2)), frequency, 1000000);
    if (rest.endsWith(QLatin1String("ms")))
        return scaled(decimal(rest.chopped(2)), frequency, 1000);
    if (rest.endsWith(QLatin1Char('s')))
        return scaled(decimal(rest.chopped(1)), frequency, 1);
    // Without a unit the number already counts ticks, so "0x10" means 16 ticks whatever the
    // frequency.
    return ParseNumberText(rest);
}

// Removes the whole run of plus signs, so "++5ms" becomes "5ms"; a text of nothing but pluses
// becomes empty and later counts as offset 0.
QString withoutLeadingPluses(const QString& text)
{
    int start = 0;
    while (start < text.size() && text[start] == QLatin1Char('+'))
        ++start;
    return text.mid(start);
}

}  // namespace

// While closed, the control holds the placeholder, so the real text comes from
// savedTimestampText_. Code that needs the timestamp has to ask here and not read the control.
QString FaultorEngine::timestampText() const
{
    return handle_ == VYLAN_NO_HANDLE ? savedTimestampText_ : control(id::TimestampText).text;
}

// Counterpart of timestampText(): while closed the text is stored, and EiuOpen puts it into the
// control.
void FaultorEngine::setTimestampText(const QString& text)
{
    if (handle_ == VYLAN_NO_HANDLE)
        savedTimestampText_ = text;
    else
        setText(id::TimestampText, text);
}

void FaultorEngine::setConfigureMark(bool changed)
{
    configChanged_ = changed;
    setText(id::Configure, changed ? QStringLiteral("*Configure*") : QStringLiteral("Configure"));
}

// For edits that affect both the unit and the settings file. The asterisks on the button stay
// until EiuConfigure succeeds or the unit is closed.
void FaultorEngine::markConfigurationChanged()
{
    setConfigureMark(true);
    setSettingsModified();
}

// Works as a toggle for the one button: with a unit open it closes it and stops there. Otherwise
// it works on a local handle and sets handle_ only after the requests that can abort the opening
// have succeeded.
void FaultorEngine::EiuOpen()
{
    if (EiuClose())
        return;
    const int row = control(id::Nets).value;
    // A combo box without a selection has row -1. The check also keeps the row inside netRows_,
    // which translates rows to net numbers.
    if (row < 0 || size_t(row) >= netRows_.size())
        return;
    const int net = netRows_[size_t(row)];
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (const VYLAN_RESULT result =
            binding_.BindCanOpen(net, 0, kQueueSize, kQueueSize, kTimeoutMs, kTimeoutMs, &handle);
        result != VYLAN_SUCCESS) {
        binding_.FormatVylanError(QStringLiteral("canOpen"), result);
        return;
    }
    // Early exit for the steps after canOpen: the local handle has to be closed here because
    // handle_ is still unset and EiuClose would not find it.
    const auto fail = [&](const QString& what, VYLAN_RESULT result) {
        binding_.BindCanClose(handle);
        binding_.FormatVylanError(what, result);
    };
    if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle, TVX_CREATE, &config_); result != VYLAN_SUCCESS)
        return fail(QStringLiteral("canIoctl(TVX_CREATE)"), result);
    // The status request has to name the unit, so the number is carried over from config_ after
    // TVX_CREATE and before TVX_STATUS.
    status_.unit = config_.unit;
    if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle, TVX_STATUS, &status_); result != VYLAN_SUCCESS)
        return fail(QStringLiteral("canIoctl(TVX_STATUS)"), result);
    // Other existing units can serve as trigger sources, the own one cannot. With units_total 3
    // and own_unit 1, boxes 0 and 2 are usable while 1 and 3 are cleared and disabled. Clearing
    // matters because CollectTriggerSettings reads the values without looking at the enabled
    // state.
    for (int n = 0; n < 4; ++n) {
        const bool usable = n < status_.units_total && n != status_.own_unit;
        if (!usable)
            setValue(id::External0 + n, 0);
        setEnabled(id::External0 + n, usable);
    }
    uint64_t frequency = 0;
    if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency);
        result != VYLAN_SUCCESS)
        return fail(QStringLiteral("canIoctl(GET_TIMESTAMP_FREQ)"), result);
    frequency_ = frequency;
    for (const int32_t event : {VYLAN_EV_BAUD_CHANGE, VYLAN_EV_CAN_ERROR, VYLAN_EV_CAN_ERROR_EXT})
        binding_.BindCanIdAdd(handle, event);
    // Gets the handle as an argument because handle_ is not set yet. A rejected bit rate is
    // reported but does not abort the opening.
    SetBitrateFromSelection(handle);

    // From here on the unit counts as open. This has to come before the calls below that check
    // handle_.
    handle_ = handle;
    net_ = net;
    failingRequests_.clear();
    setEnabled(id::Baudrate, false);
    setEnabled(id::Nets, false);
    setEnabled(id::Offset, true);
    // The text kept while closed replaces the placeholder; it has to be written before the saved
    // copy is cleared.
    setText(id::TimestampText, savedTimestampText_);
    savedTimestampText_.clear();
    // With "from start" ticked the text is derived from the offset combo box, so it is not
    // editable by hand.
    setEnabled(id::TimestampText, !control(id::FromStart).value);
    setText(id::Open, QStringLiteral("Close"));
    setEnabled(id::Configure, true);
    setEnabled(id::Start, true);

    setStatus(1, QString::number(net));
    // Whole units, rounded down: 80000000 shows as "80MHz" and 1250000000 as "1GHz".
    setStatus(3, frequency < 1000000000 ? QString::number(frequency / 1000000) + QStringLiteral("MHz")
                                        : QString::number(frequency / 1000000000) + QStringLiteral("GHz"));
    setStatus(7, QString::number(status_.own_unit));
    // The settings shown have not been sent through this handle yet, so Configure is marked as
    // pending.
    markConfigurationChanged();
    ShowBitrateDetails();
    EiuPollStatus();
    AddErrorEvent(nullptr);
}

// Returns 1 if a unit was closed and 0 if none was open; EiuOpen uses this to decide whether the
// click meant "Close".
int FaultorEngine::EiuClose()
{
    if (handle_ == VYLAN_NO_HANDLE)
        return 0;
    // Has to run while handle_ is still valid, since EiuNamedIoctl would otherwise show the "open
    // handle first" box.
    EiuNamedIoctl(TVX_STOP, QStringLiteral("TVX_STOP"));
    binding_.BindCanClose(handle_);
    handle_ = VYLAN_NO_HANDLE;
    net_ = -1;
    started_ = false;

    setText(id::Open, QStringLiteral("Open"));
    setEnabled(id::Nets, true);
    setEnabled(id::Baudrate, true);
    setEnabled(id::Configure, false);
    setText(id::Start, QStringLiteral("Start"));
    setEnabled(id::Start, false);
    setEnabled(id::Trigger, false);
    setEnabled(id::Offset, false);
    // Reads the control directly: handle_ is already reset, so timestampText() would return the
    // old saved text. It also has to happen before the placeholder overwrites the control.
    savedTimestampText_ = control(id::TimestampText).text;
    setText(id::TimestampText, kNeedsHandle);
    setEnabled(id::TimestampText, false);

    resetStatusFields();
    setStatus(kStatusTextField, QStringLiteral("No handle opened"));
    setConfigureMark(false);
    return 1;
}

void FaultorEngine::StopAndCloseUnit()
{
    // EiuClose stops the unit before it closes the handle.
    EiuClose();
}

// A selected row supplies its stored word; row -1 means the user typed a text, as in "n500000" for
// 500000 with the numeric flag, or "b" and hexadecimal digits for a BTR value. Without a prefix
// the text is the hexadecimal word itself.
void FaultorEngine::SetBitrateFromSelection(VYLAN_HANDLE handle)
{
    const ControlState& baud = control(id::Baudrate);
    uint32_t word = 0;
    if (baud.value >= 0) {
        word = uint32_t(baud.itemValues[baud.value]);
    } else {
        const QString text = baud.text.trimmed();
        const auto rest = [&](QChar letter) {
            int start = 0;
            while (start < text.size() && text[start] == letter)
                ++start;
            return text.mid(start);
        };
        bool ok = false;
        if (text.startsWith(QLatin1Char('n')))
            word = uint32_t(rest(QLatin1Char('n')).toULong(&ok, 10)) | VYLAN_BAUD_NUMERIC;
        else if (text.startsWith(QLatin1Char('b')))
            word = uint32_t(rest(QLatin1Char('b')).toULong(&ok, 16)) | VYLAN_BAUD_BTR;
        else
            word = uint32_t(text.toULong(&ok, 16));
        if (!ok)
            word &= VYLAN_BAUD_NUMERIC | VYLAN_BAUD_BTR;  // a text that is no number reads as 0
    }
    // With this value no call is made, and the bit rate of the net is left as it is.
    if (word == VYLAN_NO_BAUDRATE)
        return;
    if (const VYLAN_RESULT result = binding_.BindCanSetBaudrate(handle, word); result != VYLAN_SUCCESS)
        binding_.FormatVylanError(QStringLiteral("canSetBaudrate(") +
                                      QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper() +
                                      QLatin1Char(')'),
                                  result);
}

// Copies the controls into config_ without sending anything, so it also works while closed. Fields
// that the chosen mode does not use keep their earlier values.
void FaultorEngine::CollectTriggerSettings()
{
    const int mode = selectedMode();
    const uint8_t option = control(id::TriggerOption).value ? 1 : 0;
    switch (mode) {
    case id::ModeBitpattern:
        config_.mode_trigger = TVX_TRIGGER_MATCH;
        config_.mode_trigger_option = option;
        break;
    case id::ModeArbitration:
        config_.mode_trigger = TVX_TRIGGER_ARBITRATION;
        config_.mode_trigger_option = option;
        break;
    case id::ModeTimestamp:
        config_.mode_trigger = TVX_TRIGGER_TIMESTAMP;
        // A "+" text is relative to the start and has no absolute value yet; EiuStartStop works it
        // out when the unit is started.
        if (!timestampText().startsWith(QLatin1Char('+')))
            config_.timestamp_send = ParseNumberText(timestampText());
        config_.mode_trigger_option = option;
        break;
    case id::ModeFieldPosition:
        config_.mode_trigger = TVX_TRIGGER_FIELD_POSITION;
        // The register value is one byte, so higher bits are dropped: "0x119" is stored as 0x19.
        config_.trigger_ecc = uint8_t(ParseNumberText(control(id::EccText).text));
        // This mode has no option. Writing 0 keeps the state of the hidden check box out of the
        // configuration.
        config_.mode_trigger_option = 0;
        break;
    case id::ModeExternal:
        config_.mode_trigger = TVX_TRIGGER_EXTERNAL_INPUT;
        // Rebuilt from zero so that unticked sources disappear. Boxes 0 and 2 together with the
        // external input give 0x80000005.
        config_.external_trigger_mask = 0;
        for (int n = 0; n < 4; ++n)
            if (control(id::External0 + n).value)
                config_.external_trigger_mask |= 1u << n;
        if (control(id::ExternalInput).value)
            config_.external_trigger_mask |= 1u << 31;
        config_.mode_trigger_option = 0;
        break;
    default:  // Manual: timestamp mode that only "Trigger" fires
        config_.mode_trigger = TVX_TRIGGER_TIMESTAMP;
        config_.timestamp_send = TVX_TIMESTAMP_NEVER;
        config_.mode_trigger_option = 0;
        break;
    }
    if (control(id::ActionDelayed).value) {
        config_.mode_triggeraction_delay = TVX_TRIGGERDELAY_BITTIMES;
        config_.triggeraction_delay = uint32_t(control(id::ActionDelay).value);
    } else {
        // The mode alone switches the delay off; the number of bit times left in the other field
        // is not reset.
        config_.mode_triggeraction_delay = TVX_TRIGGERDELAY_NONE;
    }
    if (control(id::ArmDelayed).value) {
        config_.mode_triggerarm_delay = TVX_TRIGGERDELAY_BITTIMES;
        config_.triggerarm_delay = uint32_t(control(id::ArmDelay).value);
    } else {
        config_.mode_triggerarm_delay = TVX_TRIGGERDELAY_NONE;
    }
    if (control(id::Repeat).value) {
        config_.mode_repeat = TVX_REPEAT;
        config_.repeat = uint32_t(control(id::RepeatCount).value);
    } else {
        config_.mode_repeat = TVX_REPEAT_ONCE;
        config_.repeat = 0;
    }
}

// Sends settings and patterns together. The patterns are filled after the settings are collected,
// because their form depends on the trigger mode and its option.
void FaultorEngine::EiuConfigure()
{
    if (handle_ == VYLAN_NO_HANDLE) {
        binding_.ShowErrorBox(kOpenHandleFirst);
        return;
    }
    CollectTriggerSettings();
    config_.reserved9[0] = 0;
    // The option bit means "destuffed" in match mode alone; in arbitration and timestamp mode the
    // same bit stands for "Abort on error" and "Bus free".
    const bool destuffed = config_.mode_trigger == TVX_TRIGGER_MATCH && (config_.mode_trigger_option & 1);
    FillConfigPatterns(config_, trigger_, tx_, destuffed);
    const VYLAN_RESULT result = binding_.BindCanIoctl(handle_, TVX_CONFIGURE, &config_);
    if (result != VYLAN_SUCCESS) {
        // The unit does not hold this configuration: the mark stays.
        binding_.FormatVylanError(QStringLiteral("canIoctl(TVX_CONFIGURE)"), result);
        return;
    }
    setConfigureMark(false);
}

// Toggles on started_. The configuration below is sent in the stopped branch, in line with the
// rule that the unit must be stopped for a new one.
void FaultorEngine::EiuStartStop()
{
    if (started_) {
        setText(id::Start, QStringLiteral("Start"));
        setEnabled(id::Trigger, false);
        EiuNamedIoctl(TVX_STOP, QStringLiteral("TVX_STOP"));
        started_ = false;
        return;
    }
    const QString text = timestampText();
    // A relative time is resolved at the click on Start, so the time passed since Configure does
    // not count.
    if (selectedMode() == id::ModeTimestamp && text.startsWith(QLatin1Char('+'))) {
        uint64_t now = 0;
        if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle_, VYLAN_IOCTL_GET_TIMESTAMP, &now);
            result != VYLAN_SUCCESS) {
            binding_.FormatVylanError(QStringLiteral("canIoctl(GET_TIMESTAMP)"), result);
            return;
        }
        // With now at 1000000 ticks, "+2ms" at 80 MHz adds 160000 and gives 1160000.
        config_.timestamp_send = now + offsetTicks(withoutLeadingPluses(text), frequency_);
        if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle_, TVX_CONFIGURE, &config_);
            result != VYLAN_SUCCESS)
            binding_.FormatVylanError(QStringLiteral("canIoctl(TVX_CONFIGURE)"), result);
    }
    EiuNamedIoctl(TVX_START, QStringLiteral("TVX_START"));
    setText(id::Start, QStringLiteral("Stop"));
    setEnabled(id::Trigger, true);
    started_ = true;
}

// For requests that take config_ as their argument. The name serves the error message alone and
// has to match the code passed.
void FaultorEngine::EiuNamedIoctl(uint32_t code, const QString& name)
{
    if (handle_ == VYLAN_NO_HANDLE) {
        binding_.ShowErrorBox(kOpenHandleFirst);
        return;
    }
    if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle_, code, &config_); result != VYLAN_SUCCESS)
        binding_.FormatVylanError(QStringLiteral("canIoctl(") + name + QLatin1Char(')'), result);
}

void FaultorEngine::SetTimestampFromOffset()
{
    const int row = std::max(control(id::Offset).value, 0);
    // Rows double the time: row 0 is 0 s, row 1 is 1 s, row 2 is 2 s and row 4 is 8 s. No
    // selection counts as row 0.
    const uint64_t seconds = row == 0 ? 0 : uint64_t(1) << (row - 1);
    if (handle_ == VYLAN_NO_HANDLE) {
        binding_.ShowErrorBox(kOpenHandleFirst);
        return;
    }
    // Relative form, such as "+4s", which stays unresolved until Start.
    if (control(id::FromStart).value) {
        setTimestampText(QLatin1Char('+') + QString::number(seconds) + QLatin1Char('s'));
    } else {
        uint64_t now = 0;
        if (const VYLAN_RESULT result = binding_.BindCanIoctl(handle_, VYLAN_IOCTL_GET_TIMESTAMP, &now);
            result != VYLAN_SUCCESS) {
            binding_.FormatVylanError(QStringLiteral("canIoctl(GET_TIMESTAMP)"), result);
            return;
        }
        // Absolute form: the current time plus the offset in ticks. The "0x" is needed because
        // ParseNumberText would read the digits as decimal without it; it is added outside
        // toUpper() and stays lower case.
        setTimestampText(QStringLiteral("0x") + QString::number(now + seconds * frequency_, 16).toUpper());
    }
    markConfigurationChanged();
}

// Works without a handle too: the derived text is then saved and appears when the unit is opened.
// Unticking leaves the text as it is and just makes it editable again.
void FaultorEngine::FromStartChanged()
{
    if (control(id::FromStart).value) {
        const int row = std::max(control(id::Offset).value, 0);
        const uint64_t seconds = row == 0 ? 0 : uint64_t(1) << (row - 1);
        setTimestampText(QLatin1Char('+') + QString::number(seconds) + QLatin1Char('s'));
        setEnabled(id::TimestampText, false);
    } else if (handle_ != VYLAN_NO_HANDLE) {
        setEnabled(id::TimestampText, true);
    }
    markConfigurationChanged();
}

// One check box serves three modes under different labels. Settings are collected first so that
// config_ follows the new mode, though nothing is sent to the unit.
void FaultorEngine::UpdateTriggerOptionLabel()
{
    CollectTriggerSettings();
    switch (selectedMode()) {
    case id::ModeBitpattern:
        setText(id::TriggerOption, QStringLiteral("Match destuffed"));
        setVisible(id::TriggerOption, true);
        break;
    case id::ModeArbitration:
        setText(id::TriggerOption, QStringLiteral("Abort on error"));
        setVisible(id::TriggerOption, true);
        break;
    case id::ModeTimestamp:
        setText(id::TriggerOption, QStringLiteral("Bus free"));
        setVisible(id::TriggerOption, true);
        break;
    default:
        setVisible(id::TriggerOption, false);
        break;
    }
}

// The arm delay controls are usable just while repeating is on, together with the repeat count.
void FaultorEngine::SetRepeatEnabled()
{
    const bool repeat = control(id::Repeat).value;
    setEnabled(id::RepeatCount, repeat);
    setEnabled(id::ArmDelayed, repeat);
    setEnabled(id::ArmDelay, repeat);
}

}  // namespace faultor
