// The cell writer's "%.3f" against printf's, values near rounding ties included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "plugin_decoders/cell_writer.h"

namespace plugins {
namespace {

// The array holds even 1e300, which takes 305 characters with its decimals. A size passed in must
// not exceed 400, the length of the array.
std::string fixed3(double value, std::size_t width, std::size_t size = 400)
{
    char text[400];
    CellWriter(text, size).fixed3(value, width);
    return text;
}

// What snprintf writes into size bytes.
std::string printed(double value, int width, std::size_t size = 400)
{
    // Formats in full first and cuts afterwards, keeping size - 1 characters because the
    // terminator takes the last byte. A size of 0 would wrap round and cut nothing.
    char text[400];
    std::snprintf(text, sizeof text, "%*.3f", width, value);
    return std::string(text).substr(0, size - 1);
}

// The texts must match character for character, signs of zero, infinities and NaN included. The
// factor 0.0625 gives exact ties: -1993 * 0.0625 is -124.5625, halfway between two thousandths.
TEST(CellWriterTest, FixedThreeDecimalsAsPrintf)
{
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,       -0.0,  0.0004, -0.0004,  0.0005,          -0.0005,     0.0015,
                                  1.0005,    2.675, -2.675, 0.1 * 3,  -0.1 * 3,        123456.789,  999.9995,
                                  -999.9995, 4.35,  1e-300, 5e-324,   8796093022.2075, 8.8e9,       1e10,
                                  -1e12,     1e15,  1e300,  infinity, -infinity,       std::nan("")};
    // Scaled raw values as DBC signals give them.
    for (const double factor : {0.1, 0.01, 0.05, 0.001, 0.0625, 1 / 3.0, 0.3333, 1e-5, -0.5})
        for (const double offset : {0.0, -40.0, 0.05, -1000.5})
            for (int raw = -2000; raw <= 2000; raw += 7)
                values.push_back(raw * factor + offset);
    // Large values, where the product by 1000 is no longer exact.
    for (const double large : {1e11, 3.3e12, 7.7e13})
        for (int k = 0; k < 2000; ++k)
            values.push_back(large + k * 0.00037);
    // Width 0 checks the bare number and width 10 the padding; numbers longer than ten characters
    // must not be shortened by it.
    for (const double value : values)
        for (const int width : {0, 10})
            ASSERT_EQ(fixed3(value, std::size_t(width)), printed(value, width)) << value;
}

// Six bytes leave five characters: width 10 pads to " -1234.568" and keeps " -123", width 0 keeps
// "-1234". The cut drops the end, whatever digits are lost.
TEST(CellWriterTest, FixedIsCutAtTheCellSize)
{
    EXPECT_EQ(fixed3(-1234.5678, 10, 6), printed(-1234.5678, 10, 6));
    EXPECT_EQ(fixed3(-1234.5678, 0, 6), printed(-1234.5678, 0, 6));
}

}  // namespace
}  // namespace plugins
