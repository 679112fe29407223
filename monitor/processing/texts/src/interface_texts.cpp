/*
 * Maps numeric codes of a CAN or LIN interface to names: feature flags, bus state, controller type
 * and driver results. The functions are independent of each other and keep no state. Codes without
 * a name are shown as hex for bus state and controller type, while results fall back to a fixed
 * text. Controller names can also be searched for in a text to get the code back.
 */
#include "processing/interface_texts.h"

#include <array>
#include <utility>

#include "processing/text_format.h"

namespace processing {

// Builds a list of abbreviations, each followed by a blank. Flags 0x8022 with timestamps in use
// and outside LIN mode give " 2b Ts Fd "; in LIN mode the same flags leave " Ts ".
std::string FormatFeatureFlags(std::uint32_t f, bool timestampsInUse, bool filterMarker, bool linMode)
{
    // Most letters describe CAN features and are suppressed in LIN mode; the timestamp and LIN
    // entries do not depend on it.
    const bool can = !linMode;
    std::string text = " ";
    auto add = [&text](bool condition, const char* letters) {
        if (condition)
            text += letters;
    };
    add(can && (f & 0x1), "Fc ");
    add(can && (f & 0x2), "2b ");
    // Brackets mark a timestamp feature that is present but not in use. When it is in use, bit
    // 0x2000 selects "Ir" instead of "Ts".
    if (f & 0x20)
        text += !timestampsInUse ? "(Ts) " : (f & 0x2000) ? "Ir " : "Ts ";
    add(can && (f & 0x80), "Sd ");
    add(can && (f & 0x40), "Lo ");
    add(can && (f & 0x800), "St ");
    // Brackets are used in the same way here, when the filter marker is not set.
    add(can && (f & 0x200), filterMarker ? "Rf " : "(Rf) ");
    add(can && (f & 0x100000), "Df ");
    // "Df" replaces "D", so the two never appear together.
    add(can && (f & 0x80000) && !(f & 0x100000), "D ");
    add(can && (f & 0x8000), "Fd ");
    add(f & 0x8000000, "LIN");
    return text;
}

std::string BusStateName(std::uint8_t status)
{
    // The whole byte must match: 96 is not taken as a warning but shown as "$60".
    switch (status) {
    case 0:
        return "Ok";
    case 64:
        return "Warn";
    case 128:
        return "Error Passive";
    case 192:
        return "Bus Off";
    default:
        return formatText("$%02X", status);
    }
}

std::string ControllerTypeName(std::uint32_t typeCode)
{
    static constexpr std::array<const char*, 18> kNames = {"SJA1000",  "I82527", "FUJI",  "LPC",   "MSCAN",   "ATSAM",
                                                           "Nuvicore", "STM32",  "CC770", "SPEAR", "FLEXCAN", "SITARA",
                                                           "MCP2515",  "MCAN",   "CAST",  nullptr, "LIN",     "MCSAM"};
    // Only the low byte holds the type, so 0x106 is still Nuvicore.
    const std::uint8_t code = static_cast<std::uint8_t>(typeCode);
    // Code 15 has no name and needs the null check; it is shown as "$0F". The size check turns 18
    // and above into hex as well.
    if (code < kNames.size() && kNames[code])
        return kNames[code];
    return formatText("$%02X", code);
}

std::uint8_t ParseControllerType(const std::string& text)
{
    // Nuvicore is listed in both spellings because the search is case-sensitive.
    static constexpr std::array<std::pair<const char*, std::uint8_t>, 15> kSearched = {{
        {"SJA1000", 0},
        {"I82527", 1},
        {"FUJI", 2},
        {"LPC", 3},
        {"MSCAN", 4},
        {"ATSAM", 5},
        {"NUVICORE", 6},
        {"Nuvicore", 6},
        {"STM32", 7},
        {"CC770", 8},
        {"SPEAR", 9},
        {"FLEXCAN", 10},
        {"SITARA", 11},
        {"MCP2515", 12},
        {"MCAN", 13},
    }};
    // The name may stand anywhere in the text, and the first table row that matches wins, not the
    // first name in the text.
    for (const auto& [name, code] : kSearched)
        if (text.find(name) != std::string::npos)
            return code;
    // No match gives the same code as SJA1000, so callers cannot tell the two apart.
    return 0;
}

// The parameter is unsigned so that codes from 0xE0000001 up match their case labels. Several of
// the small codes, such as 6, 87 and 995 to 997, equal the Win32 system error numbers.
std::string VylanResultName(std::uint32_t result)
{
    switch (result) {
    case 0:
        return "SUCCESS";
    case 1:
        return "NOT_IMPLEMENTED";
    case 2:
        return "NET_NOT_FOUND";
    case 6:
        return "INVALID_HANDLE";
    case 21:
        return "CAN_DEVICE_NOT_ACCESSIBLE/WRONG_STATE";
    case 38:
        return "CAN_DEVICE_CLOSED/EOF";
    case 50:
        return "NOT_SUPPORTED";
    case 87:
        return "INVALID_PARAMETER";
    case 995:
        return "OPERATION_ABORTED";
    case 996:
        return "IO_INCOMPLETE";
    case 997:
        return "IO_PENDING";
    case 1450:
        return "INSUFFICIENT_RESOURCES";
    case 0xE0000001:
        return "RX_TIMEOUT";
    case 0xE0000002:
        return "TX_TIMEOUT";
    case 0xE0000004:
        return "TX_ERROR";
    case 0xE0000005:
        return "CAN_CONTROLLER_OFF_BUS";
    case 0xE0000006:
        return "CAN_CONTROLLER_BUSY";
    case 0xE0000007:
        return "CAN_CONTROLLER_WARN";
    case 0xE0000009:
        return "NO_ID_ENABLED";
    case 0xE000000A:
        return "ID_ALREADY_ENABLED";
    case 0xE000000B:
        return "ID_NOT_ENABLED";
    case 0xE000000D:
        return "INVALID_FIRMWARE";
    case 0xE000000E:
        return "MESSAGE_LOST";
    case 0xE000000F:
        return "INVALID_HARDWARE";
    case 0xE0000010:
        return "PENDING_WRITE";
    case 0xE0000011:
        return "PENDING_READ";
    case 0xE0000012:
        return "INVALID_DRIVER";
    case 0xE0000080:
        return "NETWORK_SOCKET_CONNECTION_TIMEOUT";
    case 0xE0000081:
        return "NETWORK_SOCKET_COMMAND_TIMEOUT";
    case 0xE0000082:
        return "NETWORK_SOCKET_HOST_NOT_FOUND";
    default:
        return "<unknown>";
    }
}

}  // namespace processing
