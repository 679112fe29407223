/*
 * Checks the trigger settings and prepares the run state from them. Arm validates, works out which
 * kinds of end condition exist, compiles both frame matchers and loads the counters; Rearm resets
 * the state for another round and relies on what Arm left behind. The remaining functions turn
 * state and settings into text, copy the output part between objects and map byte positions to
 * dialog controls.
 */
#include "processing/trigger_settings.h"

#include "processing/text_format.h"
#include "win/clock.h"

namespace processing {

namespace {

const char* onOff(bool value)
{
    return value ? "on" : "off";
}

// Only zero switches a check off; the unset value -1 leaves it on.
void switchOffWhenZero(bool& check, std::int32_t value)
{
    if (value == 0)
        check = false;
}

}  // namespace

// Indexed by TriggerState, so the order must follow that enum.
CTriggerSettings::CTriggerSettings() : stateNames{"", "WAITING", "TRIGGERED", "DELAY", "ENDED"}
{ }

void CTriggerSettings::switchOffZeroValues()
{
    switchOffWhenZero(preceding_check, preceding_value);
    switchOffWhenZero(number_check, number_value);
    switchOffWhenZero(time_check, time_value);
    switchOffWhenZero(framestrail_check, framestrail_value);
    switchOffWhenZero(timetrail_check, timetrail_value);
}

// Not a pure test: checks with a zero value are switched off even when the result is false. The
// message may be null and is written only on failure.
bool CTriggerSettings::Validate(std::string* message)
{
    // Comes first so that a check with value 0 counts as absent: preceding_check with 0 frames
    // does not block static view, and number_check with 0 does not count as a condition.
    switchOffZeroValues();
    if (instantLogging)
        return true;
    if (staticViewMode && (buffer_check || preceding_check)) {
        if (message) {
            *message = "Not allowed in \"Static View\" mode:\n\n";
            if (buffer_check)
                *message += "End trigger:\tStop when display buffer full\n";
            if (preceding_check)
                *message += "Start trigger:\tFrames preceding trigger\n";
        }
        return false;
    }
    // Preceding and trailing settings do not count, as they only extend a trigger; logging to a
    // file is enough by itself.
    if (start_can_check || start_vyev || number_check || time_check || end_can_check || end_vyev || buffer_check ||
        output.output_check)
        return true;
    if (message)
        *message = "The set of trigger conditions is empty.\n\nCheck some of:\n\nStart trigger:\tCAN Frame\n"
                   "End trigger:\tCombinable trigger conditions...\nOutput:       \tLog to file\n";
    return false;
}

bool CTriggerSettings::Arm(std::string* message)
{
    if (!Validate(message))
        return false;
    switchOffZeroValues();
    // buffer_check is not included, so with it as the sole end setting noEndCondition is still
    // true.
    hasEndConditions = number_check || time_check || end_can_check || end_vyev;
    hasTrailing = framestrail_check || timetrail_check;
    endFrameCounter = number_value;
    noEndCondition = !hasEndConditions;
    trailingFrameCounter = framestrail_value;
    waitingForStart = start_can_check || start_vyev;
    // With a start condition and endwostart_check off, end conditions wait for the start; without
    // a start condition they apply at once in trigger mode.
    endPhase = triggerMode && (!waitingForStart || endwostart_check);
    trailing = false;
    triggerTick = win::GetTickCount();
    startFrame.Compile();
    endFrame.Compile();
    loggingNow = triggerMode && output.output_check && !waitingForStart;
    return true;
}

// Uses hasEndConditions and the compiled matchers from the last Arm, so changed conditions need
// Arm again. Unlike Arm it sets state, and it leaves loggingNow alone.
void CTriggerSettings::Rearm()
{
    state = kTriggerWaiting;
    waitingForStart = start_can_check || start_vyev;
    endPhase = !waitingForStart || endwostart_check;
    trailing = false;
    noEndCondition = !hasEndConditions;
    endFrameCounter = number_value;
    trailingFrameCounter = framestrail_value;
    triggerTick = win::GetTickCount();
}

// The range test guards the array index: 2 gives "TRIG:TRIGGERED", 0 gives an empty text, and 5 or
// -1 gives "unknown".
void CTriggerSettings::FormatStateText(std::int32_t stateValue, std::string& text) const
{
    if (stateValue == kTriggerNone)
        text.clear();
    else if (stateValue >= kTriggerWaiting && stateValue <= kTriggerEnded)
        text = "TRIG:" + stateNames[static_cast<std::size_t>(stateValue)];
    else
        text = "unknown";
}

std::string CTriggerSettings::StartSummary() const
{
    std::string text = formatText("preceding:%s,%d can_frame:%s vylan_ev:%s", onOff(preceding_check), preceding_value,
                                  onOff(start_can_check), onOff(start_vyev));
    // Frame details follow only when the check is on; Summary starts with a space, so no separator
    // is added.
    if (start_can_check)
        text += startFrame.Summary();
    return text;
}

std::string CTriggerSettings::EndSummary() const
{
    std::string text =
        formatText("frames:%s,%d time_period:%s,%d stop_full:%s end_w/o_start:%s post_frames:%s,%d post_time:%s,%d "
                   "can_frame:%s vylan_ev:%s",
                   onOff(number_check), number_value, onOff(time_check), time_value, onOff(buffer_check),
                   onOff(endwostart_check), onOff(framestrail_check), framestrail_value, onOff(timetrail_check),
                   timetrail_value, onOff(end_can_check), onOff(end_vyev));
    if (end_can_check)
        text += endFrame.Summary();
    return text;
}

// Leaves conditions and run state alone; loggingNow keeps the value Arm gave it.
void CTriggerSettings::SetOutputSettings(const CTriggerSettings& source)
{
    output = source.output;
}

void CTriggerSettings::GetOutputSettings(CTriggerSettings& destination) const
{
    destination.output = output;
}

// Indexes 0 to 7 map to consecutive identifiers, so 3 gives 1133; an index outside that range
// falls back to the first control of the row. The mask rows work the same way.
int DataByteEditId(int byteIndex)
{
    return 1130 + (byteIndex >= 1 && byteIndex <= 7 ? byteIndex : 0);
}
int MaskByteEditId(int byteIndex)
{
    return 1138 + (byteIndex >= 1 && byteIndex <= 7 ? byteIndex : 0);
}
int MaskNeByteEditId(int byteIndex)
{
    return 1463 + (byteIndex >= 1 && byteIndex <= 7 ? byteIndex : 0);
}

}  // namespace processing
