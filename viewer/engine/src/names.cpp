#include "dictora/names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dictora {
namespace {

// Returns the first entry with an equal key, so the tables need no order. A missing key gives
// nullptr, which leaves the choice of a fallback to the caller. Key is deduced from the table and
// from the argument, so both must have exactly the same type or the call does not compile.
template <typename Key, size_t N>
const char* lookUp(const std::array<std::pair<Key, const char*>, N>& table, Key key)
{
    const auto it = std::find_if(table.begin(), table.end(), [key](const auto& entry) { return entry.first == key; });
    return it == table.end() ? nullptr : it->second;
}

// The keys are signed because some results are negative. The entry count is part of the type here
// and in the other tables: a new row without a higher count does not compile, while a count that
// is too high adds entries with key 0 and a null text.
constexpr std::array<std::pair<int32_t, const char*>, 42> kResultNames{{
    {0, "MCAL_OK"},
    {1, "CAN_RX_TIMEOUT"},
    {2, "CAN_TX_TIMEOUT"},
    {6, "MCAL_CAN_CONTR_BUSY"},
    {132, "MCAL_NO_NET"},
    {134, "MCAL_WRONG_NODE_STATE"},
    {157, "MCAL_OBJ_NO_MEMORY"},
    {171, "MCAL_DOWNLOAD_ABORT_SLAVE"},
    {186, "MCAL_WRONG_SLAVE_ANSWER"},
    {193, "MCAL_WRONG_SERVER_ANSWER"},
    {194, "MCAL_TOGGLE_ERROR"},
    {195, "MCAL_BUFFER_OVERFLOW"},
    {196, "ABORT"},
    {201, "MCAL_NODE_NOT_EXISTEND"},
    {202, "MCAL_WRONG_GUARD_ID"},
    {203, "MCAL_CONSISTENCY_ERROR"},
    {204, "MCAL_NEW_GUARD_PARA"},
    {205, "MCAL_NODE_NOT_FREE"},
    {206, "MCAL_NO_EVENT"},
    {207, "MCAL_FILE_READ_ERR"},
    {208, "MCAL_FILE_OPEN_ERR"},
    {209, "MCAL_UNSUPPORTED"},
    {256, "CANOPEN_DCF_WRONG_TYP"},
    {257, "CANOPEN_DCF_INIT_ERROR"},
    {258, "CANOPEN_DCF_OUT_OF_MEMORY"},
    {259, "CANOPEN_DCF_WRONG_NET_ID"},
    {260, "CANOPEN_DCF_WRONG_NODE_ID"},
    {261, "CANOPEN_DCF_WRONG_BAUDRATE"},
    {262, "CANOPEN_DCF_MISSING_SECTION"},
    {263, "CANOPEN_DCF_MISSING_ENTRY"},
    {264, "CANOPEN_WRONG_NET_NO"},
    {265, "CANOPEN_WRONG_MODULE_NO"},
    {266, "CANOPEN_DCF_WRONG_NODE_NAME"},
    {267, "CANOPEN_DCF_WRONG_PARAMETER"},
    {268, "CANOPEN_DCF_OUT_OF_RANGE"},
    {269, "CANOPEN_DCF_OUT_OF_LIMITS"},
    {270, "CANOPEN_DCF_DOUBLE_SECTION"},
    {271, "CANOPEN_DCF_DOUBLE_KEYWORD"},
    {272, "CANOPEN_DCF_UNKNOWN_KEYWORD"},
    {-1, "MCAL_SYS_ERROR"},
    {-2, "MCAL_PARA_ERROR"},
    {-4, "MCAL_EXERR"},
}};

// A code that is not listed gets an empty text, so its number has to be shown beside it, as
// failureText does with AbortCodeField.
constexpr std::array<std::pair<uint32_t, const char*>, 29> kAbortTexts{{
    {0x05030000, "Toggle bit not alternated."},
    {0x05040000, "SDO protocol timed out."},
    {0x05040001, "Client/server command specifier not valid or unknown."},
    {0x05040002, "Invalid block size (block mode only)."},
    {0x05040003, "Invalid sequence number (block mode only)."},
    {0x05040004, "CRC error (block mode only)."},
    {0x05040005, "Out of memory."},
    {0x06010000, "Unsupported access to an object."},
    {0x06010001, "Attempt to read a write only object."},
    {0x06010002, "Attempt to write a read only object."},
    {0x06020000, "Object does not exist in the object dictionary."},
    {0x06040041, "Object cannot be mapped to the PDO."},
    {0x06040042, "The number and length of the objects to be mapped would exceed PDO length."},
    {0x06040043, "General parameter incompatibility reason."},
    {0x06040047, "General internal incompatibility in the device."},
    {0x06060000, "Access failed due to an hardware error."},
    {0x06070010, "Data type does not match,length of service parameter does not match"},
    {0x06070012, "Data type does not match,length of service parameter too high"},
    {0x06070013, "Data type does not match,length of service parameter too low"},
    {0x06090011, "Sub-index does not exist."},
    {0x06090030, "Value range of parameter exceeded (only for write access)."},
    {0x06090031, "Value of parameter written too high."},
    {0x06090032, "Value of parameter written too low."},
    {0x06090036, "Maximum value is less than minimum value."},
    {0x08000000, "general error"},
    {0x08000020, "Data cannot be transferred or stored to the application."},
    {0x08000021, "Data cannot be transferred or stored to the application because of local control."},
    {0x08000022, "Data cannot be transferred or stored to the application because of the present device state."},
    {0x08000023, "Object dictionary dynamic generation fails"},
}};

// The keys are the object dictionary's own type numbers, which are also the indices of the type
// entries, so StandardObjectName can use an index as a key. The numbers have gaps, at 14 and 23
// for example.
constexpr std::array<std::pair<uint32_t, const char*>, 29> kDataTypes{{
    {1, "BOOLEAN"},          {2, "INTEGER8"},
    {3, "INTEGER16"},        {4, "INTEGER32"},
    {5, "UNSIGNED8"},        {6, "UNSIGNED16"},
    {7, "UNSIGNED32"},       {8, "REAL32"},
    {9, "VISIBLE_STRING"},   {10, "OCTET_STRING"},
    {11, "UNICODE_STRING"},  {12, "TIME_OF_DAY"},
    {13, "TIME_DIFFERENCE"}, {15, "DOMAIN"},
    {16, "INTEGER24"},       {17, "REAL64"},
    {18, "INTEGER40"},       {19, "INTEGER48"},
    {20, "INTEGER56"},       {21, "INTEGER64"},
    {22, "UNSIGNED24"},      {24, "UNSIGNED40"},
    {25, "UNSIGNED48"},      {26, "UNSIGNED56"},
    {27, "UNSIGNED64"},      {32, "PDO_COMMUNICATION_PARAMETER"},
    {33, "PDO_MAPPING"},     {34, "SDO_PARAMETER"},
    {35, "IDENTITY"},
}};

// Each entry names exactly one index. That holds for the starts of the large areas too: 0x2000 has
// a name, but 0x2001 gets an empty text.
constexpr std::array<std::pair<uint32_t, const char*>, 28> kStandardObjects{{
    {0x1000, "Device type"},
    {0x1001, "Error register"},
    {0x1002, "Manufacturer status register"},
    {0x1003, "Pre-defined error field"},
    {0x1004, "Number of PDOs supported"},
    {0x1005, "COB-ID SYNC-Message"},
    {0x1006, "Communication cycle period"},
    {0x1007, "Synchronous window length"},
    {0x1008, "Manufacturer device name"},
    {0x1009, "Manufacturer hardware version"},
    {0x100A, "Manufacturer software version"},
    {0x100B, "Node-ID"},
    {0x100C, "Guard time"},
    {0x100D, "Life time Factor"},
    {0x100E, "COB-ID guarding protocol"},
    {0x100F, "Number of SDOs supported"},
    {0x1010, "Store parameters"},
    {0x1011, "Restore default parameters"},
    {0x1012, "COB-ID time stamp"},
    {0x1013, "High resolution time stamp"},
    {0x1014, "COB-ID emergency"},
    {0x1015, "Inhibit time EMCY"},
    {0x1016, "Consumer heartbeat time"},
    {0x1017, "Producer heartbeat time"},
    {0x1018, "Identity object"},
    {0x2000, "Manufacturer-specific profile"},
    {0x6000, "Standardized profile"},
    {0xA000, "Standardized interface profile"},
}};

// Both ends belong to the range.
struct IndexRange {
    uint32_t first;
    uint32_t last;
    const char* name;
};

// The ranges do not overlap, so the first hit is the only one: 0x1401 is a communication parameter
// and 0x1601 a mapping parameter.
constexpr std::array<IndexRange, 6> kObjectRanges{{
    {0x1200, 0x127F, "Server SDO parameter"},
    {0x1280, 0x12FF, "Client SDO parameter"},
    {0x1400, 0x15FF, "Receive PDO communication parameter"},
    {0x1600, 0x17FF, "Receive PDO mapping parameter"},
    {0x1800, 0x19FF, "Transmit PDO communication parameter"},
    {0x1A00, 0x1BFF, "Transmit PDO mapping parameter"},
}};

// The display types agree with kDataTypes in the numbers 1 to 10, though not in every spelling,
// and then part: 16 is UNSIGNED64 here but INTEGER24 there, and 17 is INTEGER64 here but REAL64
// there. A display type above 10 therefore must not be passed to DataTypeName.
constexpr std::array<std::pair<int, const char*>, 12> kTypeNames{{
    {1, "BOOLEAN"},
    {2, "INTEGER8"},
    {3, "INTEGER16"},
    {4, "INTEGER32"},
    {5, "UNSIGNED8"},
    {6, "UNSIGNED16"},
    {7, "UNSIGNED32"},
    {8, "FLOAT"},
    {9, "Visible String"},
    {10, "Octet String"},
    {16, "UNSIGNED64"},
    {17, "INTEGER64"},
}};

// The reverse table is not the inverse of the one above: "BOOLEAN" selects
// INTEGER8 and the 64-bit signed type is spelled "INT64" here.
constexpr std::array<std::pair<const char*, int>, 17> kTypeCodes{{
    {"(gen)", 0},
    {"BOOLEAN", 2},
    {"INTEGER8", 2},
    {"INTEGER16", 3},
    {"INTEGER32", 4},
    {"UNSIGNED8", 5},
    {"UNSIGNED16", 6},
    {"UNSIGNED32", 7},
    {"FLOAT", 8},
    {"Visible String", 9},
    {"Octet String", 10},
    {"Date", 11},
    {"Time Of Day", 12},
    {"Time Difference", 13},
    {"Bit String", 100},
    {"UNSIGNED64", 16},
    {"INT64", 17},
}};

// Makes a missing entry an empty string, which callers can append to other text without a check.
QString textOrEmpty(const char* text)
{
    return text == nullptr ? QString() : QString::fromLatin1(text);
}

}  // namespace

// The text is never empty: a number without an entry, such as -3, becomes "ERROR". failureText
// prints the number in front, so the result can still be told.
QString CalResultName(int32_t result)
{
    const char* name = lookUp(kResultNames, result);
    return QString::fromLatin1(name == nullptr ? "ERROR" : name);
}

QString SdoAbortText(uint32_t code)
{
    return textOrEmpty(lookUp(kAbortTexts, code));
}

// The code is split into its two halves: 0x06090011 becomes " $(0609.0011) ". The spaces at both
// ends set it off from the words around it.
QString AbortCodeField(uint32_t code)
{
    return QString::asprintf(" $(%04X.%04X) ", code >> 16, code & 0xFFFF);
}

QString DataTypeName(uint32_t type)
{
    return textOrEmpty(lookUp(kDataTypes, type));
}

// Takes the object code alone, so ScanIndexRow masks out the low byte first. A code without a name
// stays visible as a number: 3 gives "obj 3".
QString ObjectCodeName(uint32_t code)
{
    switch (code) {
    case 0:
        return QStringLiteral("NULL");
    case 2:
        return QStringLiteral("DOMAIN");
    case 5:
        return QStringLiteral("DEFTYPE");
    case 6:
        return QStringLiteral("DEFSTRUCT");
    case 7:
        return QStringLiteral("VAR");
    case 8:
        return QStringLiteral("ARRAY");
    case 9:
        return QStringLiteral("RECORD");
    default:
        return QString::asprintf("obj %d", int(code));
    }
}

// Looks for an exact entry, then for a range, and last in the area of the data types. No index
// fits more than one of these, so their order does not change the result.
QString StandardObjectName(uint32_t index)
{
    if (const char* name = lookUp(kStandardObjects, index)) {
        return QString::fromLatin1(name);
    }
    for (const IndexRange& range : kObjectRanges) {
        if (index >= range.first && index <= range.last) {
            return QString::fromLatin1(range.name);
        }
    }
    // In this area the index is the type number: 0x0007 gives "UNSIGNED32". A number without a
    // type, such as 0x0040, still comes out empty.
    if (index >= 0x0001 && index <= 0x025F) {
        return DataTypeName(index);
    }
    return {};
}

// 0x1018 becomes "1018 Identity object". For an index without a name the digits and the space
// remain, so the text is never empty.
QString ShowDescription(uint32_t index)
{
    return QString::asprintf("%04X ", index) + StandardObjectName(index);
}

// Codes without an entry come out as "(gen)", among them 0 and also 11, 12, 13 and 100, which
// TypeCodeFromName can return.
QString TypeNameTable(int code)
{
    const char* name = lookUp(kTypeNames, code);
    return QString::fromLatin1(name == nullptr ? "(gen)" : name);
}

// The comparison is exact, including case and spaces: "INT64" gives 17, "INTEGER64" gives 0. As 0
// is also the code of "(gen)", a caller cannot tell an unknown name from the general type.
int TypeCodeFromName(const QString& name)
{
    for (const auto& [text, code] : kTypeCodes) {
        if (name == QLatin1String(text)) {
            return code;
        }
    }
    return 0;
}

}  // namespace dictora
