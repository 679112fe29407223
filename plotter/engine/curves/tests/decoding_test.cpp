/*
 * Checks the path from a frame's length byte to a scaled value: the length table, the storage of
 * imported frames, the decoding of each data type and the multiplexer markers. Expected values are
 * written out by hand, and many cases sit on a limit, such as byte 64 of a payload or a field of
 * 64 bits. The decoder tests go through ImportedFrame, so they also cover its inline and heap
 * storage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "curves/dlc_table.h"
#include "curves/imported_frame.h"
#include "curves/mux_filter.h"
#include "curves/value_decoder.h"

namespace {

TEST(DlcTable, LengthsOfLenBytes)
{
    // 0x8D has the CAN FD bit and code 13, hence 32 bytes. Bit 4 means a remote request only in
    // classic frames: 0x18 gives 0, but 0x98 gives 8. The entries with bits 5 or 6 set show that
    // these change nothing.
    const std::pair<std::uint8_t, int> cases[] = {
        {0x00, 0},  {0x08, 8},  {0x0C, 8}, {0x0F, 8},  {0x18, 0}, {0x14, 0}, {0x88, 8},  {0x89, 12},
        {0x8D, 32}, {0x8F, 64}, {0x98, 8}, {0x9F, 64}, {0x28, 8}, {0x48, 8}, {0xE9, 12}, {0x68, 8},
    };
    for (const auto& [len, length] : cases)
        EXPECT_EQ(dlcToDataLength(len), length) << std::hex << int(len);
}

// Position 0, scale 1 and offset 0, so the result depends on type, byte order and mask alone.
double decodeBytes(std::uint32_t type, int byteOrder, std::uint64_t mask, std::initializer_list<std::uint8_t> bytes)
{
    const ValueDecoder decoder(type, 0, byteOrder, mask, 1.0, 0.0);
    const std::vector<std::uint8_t> data(bytes);
    const ImportedFrame frame(data.data(), unsigned(data.size()), 0.0);
    double value = 0, raw = 0;
    EXPECT_TRUE(decoder.decodeImported(frame, value, raw));
    return raw;
}

TEST(ValueDecoder, ExtractsEveryTypeInBothByteOrders)
{
    constexpr std::uint64_t all = ~std::uint64_t{0};
    EXPECT_EQ(decodeBytes(2, 1, all, {0x12, 0x34}), 0x1234);
    EXPECT_EQ(decodeBytes(2, 0, all, {0x12, 0x34}), 0x3412);
    EXPECT_EQ(decodeBytes(0, 0, all, {0xFF}), -1);
    EXPECT_EQ(decodeBytes(1, 0, all, {0xFF}), 255);
    // The mask is applied before the conversion: 0xFF & 0x0F = 15.
    EXPECT_EQ(decodeBytes(1, 0, 0x0F, {0xFF}), 15);
    EXPECT_EQ(decodeBytes(2, 0, all, {0x00, 0x80}), -32768);
    EXPECT_EQ(decodeBytes(3, 0, all, {0x00, 0x80}), 32768);
    // Motorola bytes are reversed before the sign is taken: 0xFFFFFFFE is -2.
    EXPECT_EQ(decodeBytes(4, 1, all, {0xFF, 0xFF, 0xFF, 0xFE}), -2);
    EXPECT_EQ(decodeBytes(5, 0, all, {0xFE, 0xFF, 0xFF, 0xFF}), 4294967294.0);
    float f = 3.25f;
    std::uint8_t fb[4];
    std::memcpy(fb, &f, 4);
    EXPECT_EQ(decodeBytes(6, 0, all, {fb[0], fb[1], fb[2], fb[3]}), 3.25);
    // The host's bytes are passed in reverse order to form the Motorola layout of the same number.
    EXPECT_EQ(decodeBytes(6, 1, all, {fb[3], fb[2], fb[1], fb[0]}), 3.25);
    double d = -1.5e300;
    std::uint8_t db[8];
    std::memcpy(db, &d, 8);
    EXPECT_EQ(decodeBytes(7, 0, all, {db[0], db[1], db[2], db[3], db[4], db[5], db[6], db[7]}), -1.5e300);
    // Real64 masks with all 64 bits; the 32-bit types with the low word only.
    EXPECT_EQ(decodeBytes(5, 0, 0xFFFFFFFF0000FFFFull, {0x78, 0x56, 0x34, 0x12}), 0x5678);
}

TEST(ValueDecoder, ScalesAndRefusesShortFramesAndBadPositions)
{
    const std::uint8_t data[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    // Unsigned16 at bytes 2 and 3, so the frame needs 4 bytes. Raw 10 gives 10 * 0.5 - 1 = 4.
    const ValueDecoder decoder(3, 2, 0, ~0ull, 0.5, -1.0);
    double value = 0, raw = 0;
    EXPECT_TRUE(decoder.decodeImported(ImportedFrame(data, 4, 0), value, raw));
    EXPECT_EQ(raw, 10);
    EXPECT_EQ(value, 4.0);
    EXPECT_FALSE(decoder.decodeImported(ImportedFrame(data, 3, 0), value, raw));
    // Position past the first 8 bytes reads the heap block of a CAN FD frame.
    EXPECT_TRUE(ValueDecoder(1, 11, 0, ~0ull, 1, 0).decodeImported(ImportedFrame(data, 12, 0), value, raw));
    EXPECT_EQ(raw, 7);
    // Pos 0 and a value beyond byte 64 are refused.
    EXPECT_FALSE(ValueDecoder(1, -1, 0, ~0ull, 1, 0).isValid());
    // Two bytes from position 63 would end at 65, past the payload; the single byte in the next
    // check ends at exactly 64.
    EXPECT_FALSE(ValueDecoder(3, 63, 0, ~0ull, 1, 0).isValid());
    EXPECT_TRUE(ValueDecoder(1, 63, 0, ~0ull, 1, 0).isValid());
    std::uint8_t full[64] = {};
    // The frame has the full 64 bytes, so the refusal comes from the position and not from the
    // length.
    EXPECT_FALSE(ValueDecoder(1, -1, 0, ~0ull, 1, 0).decodeImported(ImportedFrame(full, 64, 0), value, raw));
    // A type above 7 decodes as Integer8.
    EXPECT_EQ(ValueDecoder(9, 0, 0, ~0ull, 1, 0).width(), 1);
}

TEST(ImportedFrame, InlineHeapAndOversized)
{
    // Each byte holds its own index, so a wrong offset shows up as a wrong number.
    std::uint8_t data[65];
    for (int i = 0; i < 65; ++i)
        data[i] = std::uint8_t(i);
    // Eight bytes is the longest payload that still fits inline.
    const ImportedFrame small(data, 8, 1.5);
    EXPECT_FALSE(small.hasHeapData());
    EXPECT_EQ(small.firstWord(), 0x0706050403020100ull);
    const ImportedFrame fd(data, 64, 2.0);
    EXPECT_TRUE(fd.hasHeapData());
    EXPECT_EQ(*fd.dataAt(63), 63);
    const ImportedFrame tooLong(data, 65, 0);
    EXPECT_EQ(tooLong.length, 0);
    // The five missing bytes read as 0, although the source array goes on with other values.
    EXPECT_EQ(ImportedFrame(data, 3, 0).firstWord(), 0x020100ull);
}

TEST(MuxMarker, MarkersOfUnitTexts)
{
    struct Case {
        const char* text;
        bool valid;
        std::uint64_t mask;
        std::uint64_t value;
        std::uint32_t minLength;
    };
    // A refused marker must leave mask, value and length at 0. "##M4:1##" is refused because 4 / 8
    // leaves no whole byte, and "##M9-8:1##" because its range runs backwards. The value of
    // "##M8-15:2##" is moved up to its field, giving 0x200.
    const Case cases[] = {
        {"rpm ##M8:0x05##", true, 0xFF, 5, 1}, {"##M8-15:2##", true, 0xFF00, 0x200, 2},
        {"##M64:1##", true, ~0ull, 1, 8},      {"##M0-63:1##", true, ~0ull, 1, 8},
        {"##M4:1##", false, 0, 0, 0},          {"##M65:1##", false, 0, 0, 0},
        {"##M0:1##", false, 0, 0, 0},          {"##M9-8:1##", false, 0, 0, 0},
        {"##M8:zz##", false, 0, 0, 0},         {"rpm", false, 0, 0, 0},
        {"##M16:010##", true, 0xFFFF, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MuxFilter f;
        EXPECT_EQ(parseMuxMarker(QString::fromLatin1(c.text), &f), c.valid);
        EXPECT_EQ(f.mask, c.mask);
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.minLength, c.minLength);
    }
    MuxFilter wide;
    // The parser accepts 0x105 although the field has only 8 bits; the masked word can never have
    // bit 8 set.
    ASSERT_TRUE(parseMuxMarker(QStringLiteral("##M8:0x105##"), &wide));
    EXPECT_FALSE(wide.passes(0x05, 8));  // a value wider than its field never matches
    MuxFilter second;
    ASSERT_TRUE(parseMuxMarker(QStringLiteral("##M8-15:2##"), &second));
    // 0x0211 & 0xFF00 = 0x0200 matches whatever the low byte holds. The same word with one byte
    // fails on length, and 0x0311 fails on the value.
    EXPECT_TRUE(second.passes(0x0211, 2));
    EXPECT_FALSE(second.passes(0x0211, 1));
    EXPECT_FALSE(second.passes(0x0311, 2));
}

TEST(ValueDecoder, RawRangeFromValueRange)
{
    double rawMin = 0, rawMax = 0;
    // The inverse of the default Integer8 scaling: (100 - offset) / scale leads back to 127. A
    // tolerance is needed because 200 / 255 has no exact binary form.
    rawRangeFromValueRange(-100, 100, 200.0 / 255, 100 - 127 * 200.0 / 255, rawMin, rawMax);
    EXPECT_NEAR(rawMin, -128, 1e-9);
    EXPECT_NEAR(rawMax, 127, 1e-9);
}

}  // namespace
