/*
 * Converts driver event frames into short texts for display. The identifier number of an event
 * frame selects the kind of event, and the payload is then decoded as controller state, bitrate
 * change, error capture or bus load. Bitrate words and error registers are passed on to the
 * formatters shared with other displays. Frames that are no events, unknown kinds and unsuitable
 * payload lengths give no value.
 */
#include "processing/frame_texts.h"

#include "processing/text_format.h"
#include "processing/bitrate_texts.h"
#include "processing/error_event_texts.h"
#include "processing/little_endian.h"

namespace processing {

namespace {

constexpr std::uint32_t kEventControllerState = 0;
constexpr std::uint32_t kEventBitrateChange = 1;
constexpr std::uint32_t kEventErrorCapture = 2;
constexpr std::uint32_t kEventBusLoad = 3;

std::string controllerStateText(const std::uint8_t* d)
{
    std::string text = formatText("CONTROLLER(%s)", ControllerStateName(d[1]));
    // Byte 3 counts lost messages and byte 5 FIFO losses. State 64 with 2 and 0 gives
    // "CONTROLLER(WARN!) LOST-MSG(2)".
    if (d[3] || d[5])
        text += " LOST";
    if (d[3])
        text += formatText("-MSG(%u)", d[3]);
    if (d[5])
        text += formatText("-FIFO(%u)", d[5]);
    return text;
}

std::string bitrateChangeText(const std::uint8_t* d, std::uint32_t length, bool linMode)
{
    const std::uint32_t word = le::getU32(d);
    // Four bytes carry just the setting; with eight, the measured rate in bit/s follows it.
    if (length == 4)
        return formatText("BITRATE(%s)", FormatBitrateSetting(word).c_str());
    const double measured = le::getU32(d + 4);
    if (linMode) {
        // Bit 29 is removed to leave the plain rate. A nominal 19200 measured as 19392 gives
        // "BITRATE(19200+1.0%)".
        const double nominal = word & ~0x20000000u;
        return formatText("BITRATE(%.0f%+.1f%%)", nominal, (measured - nominal) * 100.0 / nominal);
    }
    return formatText("BITRATE(%.1f,%s)", measured / 1000.0, FormatBitrateSetting(word).c_str());
}

}  // namespace

// The optional index numbers the known states from 1 to 4 in order of severity and is 0 for an
// unknown state.
const char* ControllerStateName(std::uint8_t state, int* index)
{
    int i = 0;
    const char* name = "UNKNOWN!";
    switch (state) {
    case 0:
        i = 1, name = "ok";
        break;
    case 64:
        i = 2, name = "WARN!";
        break;
    case 128:
        i = 3, name = "PASSIVE!";
        break;
    case 192:
        i = 4, name = "OFF!";
        break;
    default:
        break;
    }
    if (index)
        *index = i;
    return name;
}

std::optional<std::string> FormatEventText(const CapturedFrame& frame, std::uint32_t length,
                                           std::uint8_t controllerType, bool linMode)
{
    if (!(frame.id & kIdFlagEvent))
        return std::nullopt;
    const std::uint8_t* d = frame.data;
    switch (frame.id & kIdNumberMask) {
    case kEventControllerState:
        // The state text reads up to byte 5, so it needs the full six bytes.
        if (length == 6)
            return controllerStateText(d);
        break;
    case kEventBitrateChange:
        if (length == 4 || length == 8)
            return bitrateChangeText(d, length, linMode);
        break;
    case kEventErrorCapture:
        // The values are assigned by position and must follow the member order of
        // ErrorEventFields. A controller type without error capture gives an empty string here,
        // not a missing value.
        if (length >= 4)
            return FormatErrorEventSummary({controllerType, d[1], d[0], d[2], d[3], d[4]});
        break;
    case kEventBusLoad:
        return formatText("BUSLOAD bits(%llu)", static_cast<unsigned long long>(le::getU64(d)));
    default:
        break;
    }
    return std::nullopt;
}

}  // namespace processing
