#pragma once

#include <QColor>

#include <cstdint>

// A Windows colour value (0x00BBGGRR), the form the monitor keeps its
// colours in, as a Qt colour.
inline QColor FromColorRef(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
