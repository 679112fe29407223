/*
 * Checks canFormatFrame by decoding the bit streams it produces. Small helpers read single bits
 * and whole fields while skipping those marked as stuff bits, and the tests compare the decoded
 * values with the original frame. One test covers stuffing, CRC and field positions over several
 * frames; the other compares a deliberately broken stream with an intact one.
 */
#include "vylan/vylan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Bits are packed from the lowest bit of each byte: position 10 is bit 2 of byte 1.
bool bitAt(const uint8_t* stream, size_t position)
{
    return (stream[position / 8] >> (position % 8)) & 1;
}

// The stream without its stuff bits, from SOF to the end of the CRC.
std::vector<uint8_t> destuffed(const FrameLayout& layout)
{
    std::vector<uint8_t> bits;
    for (size_t i = 0; i < layout.pos_crc_delimiter; ++i)
        if (!bitAt(layout.stuff_flags, i))
            bits.push_back(bitAt(layout.bits, i));
    return bits;
}

// Fields are sent highest bit first, so the bits 1, 0, 0, 0 give 8. The loop counts payload bits
// rather than positions, because stuff bits inside a field make it longer in the stream.
uint32_t fieldValue(const FrameLayout& layout, size_t position, unsigned width)
{
    uint32_t value = 0;
    for (size_t i = position; width > 0; ++i)
        if (!bitAt(layout.stuff_flags, i)) {
            value = (value << 1) | bitAt(layout.bits, i);
            --width;
        }
    return value;
}

TEST(VylanFrameLayout, StreamsAreStuffedAndCarryTheirCrc)
{
    // The ids and data of all zeros or all ones force long runs and thus many stuff bits; the
    // remote frame has a length of 2 but no data.
    const CMSG frames[] = {
        {0x000, 0, 0, {}, {}},
        {0x123, 8, 0, {}, {0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0xDD, 0xEA, 0x15}},
        {0x7FF, VYLAN_LEN_RTR | 2, 0, {}, {}},
        {VYLAN_IDFLAG_29BIT | 0x1ABCDEF, 3, 0, {}, {0xFF, 0x00, 0x55}},
        {VYLAN_IDFLAG_29BIT | 0x1FFFFFFF, 8, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.id);
        FrameLayout layout{};
        ASSERT_EQ(canFormatFrame(&frame, &layout, 0), VYLAN_SUCCESS);
        // No six equal bits in the stuffed part; every stuff bit breaks a run of five.
        unsigned run = 0;
        for (size_t i = 0; i < layout.pos_crc_delimiter; ++i) {
            // Stuff bits count towards the run as well, since they can start a new one.
            run = (i > 0 && bitAt(layout.bits, i) == bitAt(layout.bits, i - 1)) ? run + 1 : 1;
            ASSERT_LE(run, 5u) << "at bit " << i;
        }
        // The CRC over SOF to data followed by the CRC itself leaves no remainder.
        uint16_t remainder = 0;
        for (const uint8_t bit : destuffed(layout)) {
            // A 15-bit CRC register: the bit shifted out, combined with the input bit, decides
            // whether the polynomial 0x4599 is applied.
            const bool feedback = bit ^ ((remainder >> 14) & 1);
            remainder = uint16_t((remainder << 1) & 0x7FFF) ^ (feedback ? 0x4599 : 0);
        }
        EXPECT_EQ(remainder, 0);
        EXPECT_EQ(fieldValue(layout, layout.pos_crc, 15), layout.crc);
        EXPECT_EQ(fieldValue(layout, layout.pos_dlc, 4), frame.len & 0x0Fu);
        EXPECT_EQ(bitAt(layout.bits, layout.pos_rtr), bool(frame.len & VYLAN_LEN_RTR));
        const bool extended = frame.id & VYLAN_IDFLAG_29BIT;
        // An extended id is sent in two parts: 0x1ABCDEF has 0x6A in the upper 11 bits and 0x3CDEF
        // in the lower 18.
        const uint32_t id =
            extended ? (fieldValue(layout, layout.pos_id, 11) << 18) | fieldValue(layout, layout.pos_id_ext, 18)
                     : fieldValue(layout, layout.pos_id, 11);
        EXPECT_EQ(id, uint32_t(frame.id) & 0x1FFFFFFF);
        // A remote frame states a length but carries no data bytes to compare.
        if (!(frame.len & VYLAN_LEN_RTR)) {
            for (unsigned b = 0; b < (frame.len & 0x0Fu); ++b)
                EXPECT_EQ(fieldValue(layout, layout.pos_data[b], 8), frame.data[b]);
        }
        // The seven end-of-frame bits are the last ones counted; the intermission begins just past
        // them.
        EXPECT_EQ(layout.pos_eof + 7u, layout.bit_count);
        EXPECT_EQ(layout.pos_intermission, layout.bit_count);
    }
}

TEST(VylanFrameLayout, ASegmentCodeInvertsTheFirstBitOfItsField)
{
    const CMSG frame{0x42, 8, 0, {}, {0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0xDD, 0xEA, 0x15}};
    FrameLayout clean{}, broken{};
    ASSERT_EQ(canFormatFrame(&frame, &clean, 0), VYLAN_SUCCESS);
    ASSERT_EQ(canFormatFrame(&frame, &broken, 0x0B), VYLAN_SUCCESS);
    // Comparing with != flips the expected bit at pos_dlc alone, so stuffing and CRC must stay
    // those of the intact frame.
    for (size_t i = 0; i < clean.bit_count; ++i)
        EXPECT_EQ(bitAt(broken.bits, i), bitAt(clean.bits, i) != (i == clean.pos_dlc)) << i;
    // An unknown segment code and a null frame are both refused.
    EXPECT_EQ(canFormatFrame(&frame, &broken, 0x77), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canFormatFrame(nullptr, &broken, 0), VYLAN_INVALID_PARAMETER);
}

}  // namespace
