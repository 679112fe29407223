#pragma once

#include <QString>

#include <cstdint>

// The viewer's name tables: library results, SDO abort codes, CANopen data
// types and object codes, standard objects and the display types of the
// type combo boxes.
namespace dictora {

// Name of a library result ("MCAL_OK", "ABORT", ...; "ERROR" when unknown).
QString CalResultName(int32_t result);
// Text of an SDO abort code; empty when the code is not in the table.
QString SdoAbortText(uint32_t code);
// " $(hhhh.llll) ": the abort code's high and low 16 bits.
QString AbortCodeField(uint32_t code);

// CiA 301 data type names ("UNSIGNED32"); empty for other numbers.
QString DataTypeName(uint32_t type);
// "VAR", "ARRAY", ... or "obj n".
QString ObjectCodeName(uint32_t code);
// Name of a standard object or of the range it lies in; empty otherwise.
QString StandardObjectName(uint32_t index);
// "hhhh " and the standard name: the description button's text.
QString ShowDescription(uint32_t index);

// Display types of a row (the Write Object dialog starts from them).
enum DisplayTypeCode : int {
    kNoRow = -1,
    kTypeNone = 0,
    kTypeInteger8 = 2,
    kTypeInteger16 = 3,
    kTypeInteger32 = 4,
    kTypeUnsigned8 = 5,
    kTypeUnsigned16 = 6,
    kTypeUnsigned32 = 7,
    kTypeFloat = 8,
    kTypeVisibleString = 9,
    kTypeOctetString = 10,
    kTypeUnsigned64 = 16,
    kTypeInteger64 = 17,
};

// The type combo's text of a display type ("(gen)" for codes without one).
QString TypeNameTable(int code);
// The display type of a type combo text (0 for texts not in the table).
int TypeCodeFromName(const QString& name);

}  // namespace dictora
