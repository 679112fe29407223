#pragma once

#include <cstdint>

// Built-in tables of the main window's combo boxes: (value, label) pairs.
namespace faultor::tables {

struct Row {
    int64_t value;
    const char* label;
};

extern const Row kBitrates[18];
extern const Row kFieldPositions[17];
extern const Row kPresets[15];
extern const Row kOffsets[6];

}  // namespace faultor::tables

#include <QString>

namespace faultor {
// "0x" and the segment code of a row of the field-position table.
QString fieldPositionCode(int row);
}  // namespace faultor
