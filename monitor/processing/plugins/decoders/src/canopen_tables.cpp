/*
 * Turns raw CANopen numbers into display text and sorts CAN identifiers into object kinds. The
 * numeric codes are looked up in constant tables through a shared linear search, the small command
 * and state sets go through switches, and each lookup has its own fallback text, so callers get a
 * non-null pointer for an unknown value too. Classify works separately on the identifier:
 * single-purpose identifiers first, then ranges that also yield a node number. Nothing here keeps
 * mutable state, so calls can come in any order.
 */
#include "canopen_tables.h"

namespace plugins::canopen {

// Matches the whole byte, so values between the listed ones give the fallback. The result points
// to a string literal and must not be freed or written to.
const char* NmtCommandName(std::uint8_t command)
{
    switch (command) {
    case 1:
        return "Start";
    case 2:
        return "Stop";
    case 128:
        return "Enter preoperational";
    case 129:
        return "Reset application";
    case 130:
        return "Reset communication";
    default:
        return "Reserved?";
    }
}

// The whole byte is compared, so a caller whose byte carries another flag in the top bit must mask
// it first: 0x05 gives "Operational", but 0x85 gives "Reserved?".
const char* NodeStateName(std::uint8_t state)
{
    switch (state) {
    case 0:
        return "Boot-up";
    case 4:
        return "Stopped";
    case 5:
        return "Operational";
    case 127:
        return "Preoperational";
    default:
        return "Reserved?";
    }
}

namespace {

// One row of a lookup table. What code holds depends on the table: a full emergency code, only its
// high byte, or a 32-bit abort code.
struct CodeText {
    std::uint32_t code;
    const char* text;
};

// The dash of three texts is the Windows-1252 en dash (0x96).
constexpr CodeText kExactCodes[] = {
    {0x0000, ""},
    {0x1000, "Generic error"},
    {0x2000, "Current \x96 generic error"},
    {0x2100, "Current, CANopen device input side - generic"},
    {0x2200, "Current inside the CANopen device - generic"},
    {0x2300, "Current, CANopen device output side - generic"},
    {0x3000, "Voltage \x96 generic error"},
    {0x3100, "Mains voltage \x96 generic"},
    {0x3200, "Voltage inside the CANopen device - generic"},
    {0x3300, "Output voltage - generic"},
    {0x4000, "Temperature - generic error"},
    {0x4100, "Ambient temperature - generic"},
    {0x4200, "Device temperature - generic"},
    {0x5000, "CANopen device hardware - generic error"},
    {0x6000, "CANopen device software - generic error"},
    {0x6100, "Internal software - generic"},
    {0x6200, "User software - generic"},
    {0x6300, "Data set - generic"},
    {0x7000, "Additional modules - generic error"},
    {0x8000, "Monitoring - generic error"},
    {0x8100, "Communication - generic"},
    {0x8110, "CAN overrun (objects lost)"},
    {0x8120, "CAN in error passive mode"},
    {0x8130, "Life guard error or heartbeat error"},
    {0x8140, "recovered from bus off"},
    {0x8150, "CAN-ID collision"},
    {0x8200, "Protocol error - generic"},
    {0x8210, "PDO not processed due to length error"},
    {0x8220, "PDO length exceeded"},
    {0x8230, "DAM MPDO not processed, destination object not available"},
    {0x8240, "Unexpected SYNC data length"},
    {0x8250, "RPDO timeout"},
    {0x9000, "External error - generic error"},
    {0xF000, "Additional functions - generic error"},
    {0xFF00, "Device specific - generic error"},
};

// Fallback for emergency codes without an exact entry, keyed by the code shifted right by 8.
// Entries here must stay below 0x100, or no 16-bit code can reach them.
constexpr CodeText kHighBytes[] = {
    {0x10, "Generic error"},
    {0x20, "Current"},
    {0x21, "Current, CANopen device input side"},
    {0x22, "Current inside the CANopen device"},
    {0x23, "Current, CANopen device output side"},
    {0x30, "Voltage"},
    {0x31, "Mains voltage"},
    {0x32, "Voltage inside the CANopen device"},
    {0x33, "Output voltage"},
    {0x40, "Temperature"},
    {0x41, "Ambient temperature"},
    {0x42, "CANopen device temperature"},
    {0x50, "CANopen device hardware"},
    {0x60, "CANopen device software"},
    {0x61, "Internal software"},
    {0x62, "User software"},
    {0x63, "Data set"},
    {0x70, "Additional modules"},
    {0x80, "Monitoring"},
    {0x81, "Communication"},
    {0x82, "Protocol error"},
    {0x90, "External error"},
    {0xF0, "Additional functions"},
    {0xFF, "CANopen device specific"},
};

// Keyed by the full 32-bit abort code. There is no fallback by group as for emergency codes, so
// each code that needs its own text must be listed.
constexpr CodeText kAbortCodes[] = {
    {0x05000000, "General SDO protocol error detected"},
    {0x05030000, "Toggle bit not alternated"},
    {0x05040000, "SDO protocol timed out"},
    {0x05040001, "Client/server command specifier not valid or unknown"},
    {0x05040002, "Invalid block size (block mode only)"},
    {0x05040003, "Invalid sequence number (block mode only)"},
    {0x05040004, "CRC error (block mode only)"},
    {0x05040005, "Out of memory"},
    {0x06010000, "Unsupported access to an object"},
    {0x06010001, "Attempt to read a write only object"},
    {0x06010002, "Attempt to write a read only object"},
    {0x06020000, "Object does not exist in the object dictionary"},
    {0x06040041, "Object cannot be mapped to the PDO"},
    {0x06040042, "The number and length of the objects to be mapped would exceed PDO length"},
    {0x06040043, "General parameter incompatibility reason"},
    {0x06040047, "General internal incompatibility in the device"},
    {0x06060000, "Access failed due to an hardware error"},
    {0x06070010, "Data type does not match, length of service parameter does not match"},
    {0x06070012, "Data type does not match, length of service parameter too high"},
    {0x06070013, "Data type does not match, length of service parameter too low"},
    {0x06090011, "Sub-index does not exist"},
    {0x06090030, "Invalid value for parameter (download only)"},
    {0x06090031, "Value of parameter written too high (download only)"},
    {0x06090032, "Value of parameter written too low (download only)"},
    {0x06090036, "Maximum value is less than minimum value"},
    {0x060A0023, "Resource not available: SDO connection"},
    {0x08000000, "General error"},
    {0x08000020, "Data cannot be transferred or stored to the application"},
    {0x08000021, "Data cannot be transferred or stored to the application because of local control"},
    {0x08000022, "Data cannot be transferred or stored to the application because of the present device state"},
    {0x08000023, "Object dictionary dynamic generation fails or no object dictionary is present"},
    {0x08000024, "No data available"},
};

// Linear search over any of the tables, with the length deduced from the array so that added rows
// are picked up without a count to maintain. The first match wins, so a duplicate code further
// down would be ignored. A miss is nullptr, which stays distinct from an entry whose text is
// empty.
template <std::size_t N>
const char* find(const CodeText (&table)[N], std::uint32_t code)
{
    for (const CodeText& entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

}  // namespace

// Goes from the most specific match to the least. 0x8130 has an exact text; 0x2310 has none, so
// its high byte 0x23 gives "Current, CANopen device output side"; 0x8F80 misses every step and
// ends as unknown. Some exact texts contain the single byte 0x96, which is not valid UTF-8, so a
// display must decode them as Windows-1252.
const char* EmergencyCodeText(std::uint16_t code)
{
    // Tests the pointer, not the text: code 0x0000 is found and returns its empty string here, so
    // it does not reach the "no error?" case below.
    if (const char* text = find(kExactCodes, code))
        return text;
    // The low byte runs from 1 to 127, the same span as the node numbers in Classify, but the text
    // does not include it.
    if (code >= 0x8F01 && code <= 0x8F7F)
        return "H-beat error caused by node";
    // Codes 0x0001 to 0x00FF have high byte 0, which kHighBytes lacks; without this check they
    // would be reported as unknown.
    if (code < 0x0100)
        return "no error?";
    if (const char* text = find(kHighBytes, code >> 8))
        return text;
    return "unknown eec code";
}

// Walks the bits from lowest to highest and joins the names. For 0x05, bits 0 and 2 give "Generic,
// Voltage, ", and cutting the tail leaves "Generic, Voltage".
std::string ErrorRegisterText(std::uint8_t reg)
{
    // Must return before the trimming below: with no bit set the text would be empty, and size() -
    // 2 would wrap to a huge length.
    if (reg == 0)
        return "error reset";
    // Indexed by bit number. Every entry has to end in a two-character separator, because the
    // final resize removes exactly two characters.
    static const char* const kBits[] = {"Generic, ",       "Current, ",        "Voltage, ",   "Temperature, ",
                                        "Communication, ", "Device profile, ", "Reserved?, ", "Manufacturer, "};
    std::string text;
    for (int bit = 0; bit < 8; ++bit)
        if (reg & (1u << bit))
            text += kBits[bit];
    text.resize(text.size() - 2);
    return text;
}

const char* SdoAbortText(std::uint32_t code)
{
    const char* text = find(kAbortCodes, code);
    return text ? text : "Reserved?";
}

// The offset of 10 is needed because the same specifier means different things in each direction:
// 1 is a download segment response from the server, while 11 is an initiate download request from
// the client. Abort is 4 in both directions, hence the shared case. Anything else gives an empty
// string.
const char* SdoCommandName(int specifier)
{
    switch (specifier) {
    case 0:
        return "Upload segment response";
    case 1:
        return "Download segment response";
    case 2:
        return "Initiate upload response";
    case 3:
        return "Initiate download response";
    case 4:
    case 14:
        return "Abort transfer request";
    case 10:
        return "Download segment request";
    case 11:
        return "Initiate download request";
    case 12:
        return "Initiate upload request";
    case 13:
        return "Upload segment request";
    default:
        return "";
    }
}

// Compares the identifier as a whole number, so any flag bits must be removed beforehand. For 389
// the range 385 to 511 matches, and 389 - 384 gives node 5 of "TX-PDO1" with transmitPdo set.
ObjectOf Classify(std::uint32_t id)
{
    // An inclusive identifier range; the node number is the identifier minus base.
    struct Range {
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t base;
        Object object;
        const char* name;
        bool transmitPdo;
    };
    // Each range starts at base + 1 and ends at base + 127, so nodes come out as 1 to 127 and a
    // base itself matches no range. The ranges do not overlap, so their order does not affect the
    // result.
    static constexpr Range kRanges[] = {
        {129, 255, 128, Object::Emcy, "EMCY", false},       {385, 511, 384, Object::Pdo, "TX-PDO1", true},
        {513, 639, 512, Object::Pdo, "RX-PDO1", false},     {641, 767, 640, Object::Pdo, "TX-PDO2", true},
        {769, 895, 768, Object::Pdo, "RX-PDO2", false},     {897, 1023, 896, Object::Pdo, "TX-PDO3", true},
        {1025, 1151, 1024, Object::Pdo, "RX-PDO3", false},  {1153, 1279, 1152, Object::Pdo, "TX-PDO4", true},
        {1281, 1407, 1280, Object::Pdo, "RX-PDO4", false},  {1409, 1535, 1408, Object::TxSdo, "TX-SDO", false},
        {1537, 1663, 1536, Object::RxSdo, "RX-SDO", false}, {1793, 1919, 1792, Object::Heartbeat, "H.BEAT", false},
    };
    // Identifiers that belong to no single node; they report node 0. 128 and 256 are also the
    // values just below and just above the EMCY range.
    switch (id) {
    case 0:
        return {Object::Nmt, 0, "NMT", false};
    case 128:
        return {Object::Sync, 0, "SYNC", false};
    case 256:
        return {Object::Time, 0, "TIME", false};
    case 2020:
        return {Object::SlaveLss, 0, "S-LSS", false};
    case 2021:
        return {Object::MasterLss, 0, "M-LSS", false};
    default:
        break;
    }
    for (const Range& range : kRanges)
        if (id >= range.first && id <= range.last)
            return {range.object, int(id - range.base), range.name, range.transmitPdo};
    // Identifiers in the gaps, such as 384 or 1700, get the defaults: Object::None, node 0 and an
    // empty name.
    return {};
}

}  // namespace plugins::canopen
