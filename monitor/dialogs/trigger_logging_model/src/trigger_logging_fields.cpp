/*
 * Turns a settings record into the texts and check marks of the dialog and back again, without a
 * window. Loading formats the values and shows -1 as an empty text; reading parses the texts into
 * a working record. The parsers and clamps share one adjusted flag, passed by reference, which
 * they set but never clear, so a single changed field makes the whole read return false. The
 * unattended start chains load, read, file name check and Validate, and returns the working record
 * after success and failure alike.
 */
#include "dialogs/trigger_logging_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace dialogs {

using processing::CTriggerSettings;
using processing::TriggerFrameCondition;

namespace {

// The largest 32-bit value. ReadNumberField treats a number that reaches it as too large, whatever
// maximum the caller gives.
constexpr std::int32_t kOverflow = 2147483647;
// The largest identifiers of 6, 29 and 11 bits, for LIN, extended and standard CAN frames.
constexpr std::int32_t kLinIdLimit = 63;
constexpr std::int32_t kId29Limit = 0x1FFFFFFF;
constexpr std::int32_t kId11Limit = 2047;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // A text of blanks only has to end here, since substr throws when it starts at npos. Line
    // breaks are not trimmed, so they make a number unreadable.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "%d", empty for -1; a count or time field also shows 0 as empty.
std::string numberText(std::int32_t value, bool zeroEmpty = true)
{
    if (value == -1 || (zeroEmpty && value == 0))
        return {};
    return std::to_string(value);
}

std::string hexByte(std::uint8_t value)
{
    // Two digits and the terminator; a byte never needs more than FF.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Keeps the notation the user typed: 18 is shown as 0x12 with the hex flag and as 18 without it.
std::string idText(std::int32_t id, bool hex)
{
    if (id == -1)
        return {};
    if (!hex)
        return std::to_string(id);
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(id));
    return text;
}

FrameBlockFields loadFrameBlock(const TriggerFrameCondition& condition)
{
    FrameBlockFields block;
    block.bit29 = condition.can_29Bit;
    block.rtr = condition.can_rtr;
    block.from = idText(condition.can_id_from, condition.can_id_from_hex);
    block.to = idText(condition.can_id_to, condition.can_id_to_hex);
    // Here 0 is a value of its own and is shown as "0"; only -1 leaves the field empty.
    block.len = numberText(condition.can_len, false);
    for (std::size_t i = 0; i < 8; ++i) {
        // The data, mask and differ fields of an unused byte all stay empty, so reading them back
        // gives an unused byte again.
        if (!condition.can_valid[i])
            continue;
        block.data[i] = hexByte(condition.can_data[i]);
        block.mask[i] = hexByte(condition.can_mask[i]);
        block.differ[i] = hexByte(condition.can_maskNE[i]);
    }
    return block;
}

bool hexPrefixed(const std::string& text)
{
    const std::string value = trimmed(text);
    // At least one character must follow the prefix, so "0x" alone does not set the hex flag that
    // idText uses later.
    return value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
}

void readFrameBlock(const FrameBlockFields& block, TriggerFrameCondition& condition, bool linMode, bool& adjusted)
{
    condition.can_id_from = ReadNumberField(block.from, false, kFieldMaximum, adjusted);
    condition.can_id_to = ReadNumberField(block.to, false, kFieldMaximum, adjusted);
    condition.can_id_from_hex = hexPrefixed(block.from);
    condition.can_id_to_hex = hexPrefixed(block.to);
    condition.can_len = ReadNumberField(block.len, false, kFieldMaximum, adjusted);
    condition.can_29Bit = block.bit29;
    condition.can_rtr = block.rtr;
    // The identifiers were read with the general maximum and get their real limit here: 3000
    // becomes 2047 for an 11-bit frame, stays 3000 with bit29 set and becomes 63 in LIN mode.
    condition.can_id_from = ClampTriggerId(condition.can_id_from, block.bit29, linMode, adjusted);
    condition.can_id_to = ClampTriggerId(condition.can_id_to, block.bit29, linMode, adjusted);
    for (std::size_t i = 0; i < 8; ++i) {
        // The byte fields are hexadecimal without a prefix: "12" gives 18.
        const std::int32_t data = ReadNumberField(block.data[i], true, kFieldMaximum, adjusted);
        const std::int32_t mask = ReadNumberField(block.mask[i], true, kFieldMaximum, adjusted);
        const std::int32_t differ = ReadNumberField(block.differ[i], true, kFieldMaximum, adjusted);
        // A byte takes part only if its data field holds a number; a mask or differ value alone
        // does not make it valid.
        condition.can_valid[i] = data != -1;
        // The cast turns -1 into 0xFF. For an empty mask next to given data this means that all
        // eight bits count; for empty data the byte is marked not valid and loadFrameBlock skips
        // it.
        condition.can_data[i] = std::uint8_t(data);
        // Only a differ field given: no bit has to match.
        condition.can_mask[i] = mask == -1 && differ != -1 ? 0 : std::uint8_t(mask);
        // Without the test for -1 an empty differ field would become 0xFF and ask for a difference
        // where none was given.
        condition.can_maskNE[i] = differ == -1 ? 0 : std::uint8_t(differ);
    }
}

bool selectsEvents(const processing::TriggerEventCondition& condition)
{
    // An event condition that names none of the three kinds could never be met by choice of the
    // user, so ReadTriggerFields stores its box as unchecked.
    return condition.vyev_baud || condition.vyev_cs || condition.vyev_se;
}

// A value field and its check box: the box shows checked only with a value.
bool shownCheck(bool check, std::int32_t value)
{
    // Leaves out 0 as well as -1, the two values that numberText shows as an empty field.
    return check && value > 0;
}

// Values below a lower limit count as adjusted, checked or not.
void raiseToMinimum(std::int32_t& value, std::int32_t limit, bool& adjusted)
{
    // The test for 0 keeps -1, an empty field, out of it. A typed 0 is raised like any other small
    // number.
    if (value >= 0 && value < limit) {
        value = limit;
        adjusted = true;
    }
}

}  // namespace

// An empty text is a valid way to say "no value" and leaves the flag alone; text that has to be
// dropped or limited sets it. For example, "0x1F" gives 31, while "12ab" as a decimal stops at the
// a and gives -1 with the flag set.
std::int32_t ReadNumberField(const std::string& text, bool hexDefault, std::int32_t maximum, bool& adjusted)
{
    std::string value = trimmed(text);
    if (value.empty())
        return -1;
    if (value == "0x") {
        adjusted = true;
        return -1;
    }
    int base = hexDefault ? 16 : 10;
    // from_chars does not accept a prefix and would stop at the x, so it is removed and the base
    // set by hand.
    if (value.size() > 2 && value[0] == '0' && value[1] == 'x') {
        value.erase(0, 2);
        base = 16;
    }
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number, base);
    // The end pointer must reach the end of the text, or trailing characters would be ignored. For
    // a number too large for long long it still points behind the digits, so such a text passes
    // here and is limited below.
    if (error == std::errc::invalid_argument || end != value.data() + value.size()) {
        adjusted = true;
        return -1;
    }
    // A typed negative count is no count at all, not the largest one.
    if (error != std::errc::result_out_of_range && number < 0) {
        adjusted = true;
        return -1;
    }
    // With the preceding maximum, 6000000 gives 5000000 and sets the flag.
    if (error == std::errc::result_out_of_range || number >= kOverflow || number > maximum) {
        adjusted = true;
        return maximum;
    }
    return std::int32_t(number);
}

std::string FormatDuration(std::int32_t seconds)
{
    if (seconds == -1)
        return {};
    char text[32];
    // Hours are neither padded nor wrapped into days: 90 gives 0:01:30 and 360000 gives 100:00:00.
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::int32_t ParseDuration(const std::string& text, bool& adjusted)
{
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            compact += c;
    if (compact.empty())
        return -1;
    // Up to three numbers separated by colons, as "%d:%d:%d" reads them; a
    // part beyond the field's maximum is held there so the sum cannot wrap.
    long long parts[3] = {};
    int count = 0;
    const char* at = compact.c_str();
    while (count < 3) {
        char* end = nullptr;
        const long long part = std::strtoll(at, &end, 10);
        // No digits were found at this place, as in an empty text after a colon; the parts read so
        // far still count.
        if (end == at)
            break;
        // The lower bound of -1 keeps a negative part recognisable, and the upper one lies just
        // above the maximum, so an oversized part still fails the total check. Even that many
        // hours times 3600 fits in long long.
        parts[count++] = std::clamp<long long>(part, -1, kFieldMaximum + 1LL);
        if (*end != ':')
            break;
        at = end + 1;
    }
    if (count < 1) {
        adjusted = true;
        return -1;
    }
    // The parts are assigned from the right: "5" is five seconds, "2:30" is 150 seconds and only a
    // third part gives hours.
    const long long seconds = parts[count - 1];
    const long long minutes = count >= 2 ? parts[count - 2] : 0;
    const long long hours = count == 3 ? parts[0] : 0;
    if (hours < 0 || minutes < 0 || seconds < 0) {
        adjusted = true;
        return -1;
    }
    const long long total = hours * 3600 + minutes * 60 + seconds;
    // Has to come before the casts to 32 bits below.
    if (total > kFieldMaximum) {
        adjusted = true;
        return kFieldMaximum;
    }
    // Compares with the text as typed, so blanks, trailing characters and unusual forms all count
    // as adjusted: "1:75" is 135 seconds and becomes 0:02:15.
    if (FormatDuration(std::int32_t(total)) != text)
        adjusted = true;
    // "0:00:00" passes the comparison above and is stored as -1 without setting the flag.
    return total == 0 ? -1 : std::int32_t(total);
}

std::int32_t ClampTriggerId(std::int32_t id, bool bit29, bool linMode, bool& adjusted)
{
    // LIN mode wins over bit29: 100 becomes 63 there even with the 29-bit box checked.
    const std::int32_t limit = linMode ? kLinIdLimit : bit29 ? kId29Limit : kId11Limit;
    if (id == -1 || id <= limit)
        return id;
    adjusted = true;
    return limit;
}

bool IsOutputFileNameEmpty(const std::string& fileName)
{
    const std::string name = trimmed(fileName);
    // The test for empty must come first, as back may not be called on an empty string. Both
    // separators end a folder name, whatever the platform.
    return name.empty() || name.back() == '/' || name.back() == '\\';
}

TriggerLoggingFields LoadTriggerFields(const CTriggerSettings& source)
{
    TriggerLoggingFields fields;
    fields.staticView = source.staticViewMode;
    fields.tabIndex = source.dialogTabIndex;

    fields.precedingCheck = shownCheck(source.preceding_check, source.preceding_value);
    fields.preceding = numberText(source.preceding_value);
    // Derived from the two conditions and not stored on its own; ReadTriggerFields does not look
    // at it.
    fields.startImmediately = !source.start_can_check && !source.start_vyev;
    fields.startFrameCheck = source.start_can_check;
    fields.startFrame = loadFrameBlock(source.startFrame);
    fields.startEventCheck = source.start_vyev;
    fields.startEvent = source.startEvent;

    fields.numberCheck = shownCheck(source.number_check, source.number_value);
    fields.number = numberText(source.number_value);
    fields.timeCheck = shownCheck(source.time_check, source.time_value);
    fields.time = numberText(source.time_value);
    fields.bufferCheck = source.buffer_check;
    fields.endWithoutStart = source.endwostart_check;
    // If the record has both this and buffer_check set, auto restart wins, and the next read
    // stores the buffer box as off without counting it as an adjustment.
    fields.autoRestart = source.autorestart_check;
    // Auto restart and stop-when-full exclude each other.
    if (fields.autoRestart)
        fields.bufferCheck = false;
    fields.framesTrailCheck = shownCheck(source.framestrail_check, source.framestrail_value);
    fields.framesTrail = numberText(source.framestrail_value);
    fields.timeTrailCheck = shownCheck(source.timetrail_check, source.timetrail_value);
    fields.timeTrail = numberText(source.timetrail_value);
    fields.endFrameCheck = source.end_can_check;
    fields.endFrame = loadFrameBlock(source.endFrame);
    fields.endEventCheck = source.end_vyev;
    fields.endEvent = source.endEvent;

    const processing::TriggerOutputSettings& output = source.output;
    fields.logToFile = output.output_check;
    fields.fileName = output.filename;
    fields.convert = output.convert_check;
    fields.prependDate = output.prependdate_check;
    fields.overwrite = output.overwrite_check;
    fields.append = output.append_check;
    fields.splitNumberCheck = shownCheck(output.splitnumber_check, output.splitnumber_value);
    fields.splitNumber = numberText(output.splitnumber_value);
    fields.splitSizeCheck = shownCheck(output.splitsize_check, output.splitsize_value);
    fields.splitSize = numberText(output.splitsize_value);
    fields.splitDurationCheck = shownCheck(output.splitdur_check, output.splitdur_value);
    fields.splitDuration = FormatDuration(output.splitdur_value);
    fields.splitCircularCheck = shownCheck(output.splitcirc_check, output.splitcirc_value);
    fields.splitCircular = numberText(output.splitcirc_value);
    return fields;
}

bool ReadTriggerFields(const TriggerLoggingFields& fields, CTriggerSettings& working, bool linMode)
{
    // Reading goes on after the first adjusted field, so that one reload of the dialog shows all
    // corrections together.
    bool adjusted = false;
    working.staticViewMode = fields.staticView;

    working.preceding_check = fields.precedingCheck;
    working.preceding_value = ReadNumberField(fields.preceding, false, kPrecedingMaximum, adjusted);
    working.start_can_check = fields.startFrameCheck;
    readFrameBlock(fields.startFrame, working.startFrame, linMode, adjusted);

    working.number_check = fields.numberCheck;
    working.number_value = ReadNumberField(fields.number, false, kFieldMaximum, adjusted);
    working.time_check = fields.timeCheck;
    working.time_value = ReadNumberField(fields.time, false, kFieldMaximum, adjusted);
    working.buffer_check = fields.bufferCheck;
    working.endwostart_check = fields.endWithoutStart;
    working.autorestart_check = fields.autoRestart;
    working.framestrail_check = fields.framesTrailCheck;
    working.framestrail_value = ReadNumberField(fields.framesTrail, false, kFieldMaximum, adjusted);
    working.timetrail_check = fields.timeTrailCheck;
    working.timetrail_value = ReadNumberField(fields.timeTrail, false, kFieldMaximum, adjusted);
    working.end_can_check = fields.endFrameCheck;
    readFrameBlock(fields.endFrame, working.endFrame, linMode, adjusted);

    processing::TriggerOutputSettings& output = working.output;
    output.output_check = fields.logToFile;
    output.filename = fields.fileName;
    output.convert_check = fields.convert;
    output.prependdate_check = fields.prependDate;
    output.overwrite_check = true;
    output.append_check = fields.append;
    output.splitnumber_check = fields.splitNumberCheck;
    output.splitnumber_value = ReadNumberField(fields.splitNumber, false, kFieldMaximum, adjusted);
    output.splitsize_check = fields.splitSizeCheck;
    output.splitsize_value = ReadNumberField(fields.splitSize, false, kFieldMaximum, adjusted);
    output.splitdur_check = fields.splitDurationCheck;
    output.splitdur_value = ParseDuration(fields.splitDuration, adjusted);
    output.splitcirc_check = fields.splitCircularCheck;
    output.splitcirc_value = ReadNumberField(fields.splitCircular, false, kFieldMaximum, adjusted);
    working.dialogTabIndex = fields.tabIndex;

    // The minimums apply after parsing and before the result is returned: 500 frames become 1000,
    // 10 kilobytes become 50 and a series of 1 becomes 2. Empty fields stay -1.
    raiseToMinimum(output.splitnumber_value, 1000, adjusted);
    raiseToMinimum(output.splitsize_value, 50, adjusted);
    raiseToMinimum(output.splitcirc_value, 2, adjusted);

    working.startEvent = fields.startEvent;
    working.endEvent = fields.endEvent;
    // A checked box without any selected event is stored as off; this does not set the adjusted
    // flag.
    working.start_vyev = fields.startEventCheck && selectsEvents(fields.startEvent);
    working.end_vyev = fields.endEventCheck && selectsEvents(fields.endEvent);
    return !adjusted;
}

UnattendedOutcome ConfirmTriggerLoggingUnattended(const CTriggerSettings& source, bool loggingOnly, bool linMode,
                                                  CTriggerSettings& result)
{
    // A separate record, so source and result may be the same object. What ReadTriggerFields does
    // not assign keeps its default and is not taken from source.
    CTriggerSettings working;
    UnattendedOutcome outcome;
    // There is nobody to confirm a corrected value, so a record that needs one is turned down. The
    // order of the checks is that of the dialog's accept, without the overwrite question.
    if (!ReadTriggerFields(LoadTriggerFields(source), working, linMode)) {
        outcome.error = kReasonAdjusted;
    } else if (working.output.output_check && IsOutputFileNameEmpty(working.output.filename)) {
        outcome.error = kReasonFileNameEmpty;
    } else {
        if (loggingOnly)
            working.instantLogging = true;
        // Validate receives the outcome's error text to put its reason in.
        outcome.accepted = working.Validate(&outcome.error);
    }
    // Copied after a failure too, so the caller can see the adjusted values.
    result = working;
    return outcome;
}

}  // namespace dialogs
