#pragma once

#include "dictora/viewer_engine.h"

#include <QString>

#include <cstdint>
#include <vector>

// The logic of the Write Object dialog: the texts prepared from a row, the
// type table, the conversion of a value and the result text.
namespace write_object {

constexpr int kTextLength = 999;  // bytes: the value text's own length
constexpr int kLongestText = dictora::kSdoBufferSize;

struct TypeInfo {
    int bytes;
    int code;
};
TypeInfo typeOf(const QString& comboText);

// The hex, string and float texts offered for a row, and its type.
struct Prepared {
    QString hexText;
    QString stringText;
    QString floatText;
    int type = 0;
};
Prepared prepare(const QString& rowHex, const QString& rowString, uint32_t index, uint32_t sub, int displayType);
// The value offered for a type: the string text for strings, the float
// text for FLOAT, else the hex text.
QString valueFor(const Prepared& prepared, int type);
QString floatTextOf(uint32_t bits);

// A value converted for a type; refused (with its warning) when too long.
struct Converted {
    std::vector<uint8_t> bytes;
    QString refusal;
};
// Converts value for the type of comboText; the prepared texts follow it.
Converted convert(const QString& value, const QString& comboText, Prepared& prepared);

QString resultText(int32_t result, uint32_t abortCode);

}  // namespace write_object
