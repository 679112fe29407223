// The mode word against the configuration byte, both ways, and the year byte.
#include "chrona/chrona.h"
#include "mode_word.h"

#include <gtest/gtest.h>

namespace {

// Expected bytes are written out by hand rather than built from the CHRONA_MODE constants, so a
// changed constant shows up here as well.
TEST(ModeWord, ConfigurationByteOfEachMode)
{
    struct Case {
        uint32_t mode;
        int configuration;  // -1: refused
        bool yearForm;
    };
    // 0x300 is refused although both upper flags are known, because neither 0x01 nor 0x10 is
    // present. The extra 0x20 in 0x10 | 0x20 changes nothing.
    const Case cases[] = {
        {0x01, 0x00, false},         {0x10, 0x02, false},
        {0x01 | 0x100, 0x08, false}, {0x10 | 0x200, 0x0E, true},
        {0x01 | 0x200, 0x0C, true},  {0x10 | 0x100 | 0x200, 0x0A, false},  // 0x100 with 0x200 selects bit 3 alone
        {0x10 | 0x20, 0x02, false},  {0x11, -1, false},
        {0x00, -1, false},           {0x300, -1, false},
    };
    for (const Case& c : cases) {
        const auto configuration = chrona::configurationOf(c.mode);
        if (c.configuration < 0) {
            EXPECT_FALSE(configuration) << std::hex << c.mode;
            // A refused mode has no value to look into, so the remaining checks are skipped.
            continue;
        }
        ASSERT_TRUE(configuration) << std::hex << c.mode;
        EXPECT_EQ(configuration->configuration, c.configuration) << std::hex << c.mode;
        EXPECT_EQ(configuration->yearForm, c.yearForm) << std::hex << c.mode;
    }
}

TEST(ModeWord, ModeOfEachConfigurationByte)
{
    // 0x0F splits into 0x03, giving 0x20, and 0x0C, giving 0x200, together 0x220. In 0xF2 the
    // upper four bits are ignored, which leaves 0x10.
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0x00, 0x01},  {0x01, 0x01},  {0x02, 0x10}, {0x03, 0x20}, {0x08, 0x101},
        {0x0E, 0x210}, {0x0F, 0x220}, {0x04, 0x01}, {0xF2, 0x10},
    };
    for (const auto& [configuration, mode] : cases)
        EXPECT_EQ(chrona::modeOf(configuration), mode) << std::hex << int(configuration);
}

// The low 32 bits are filled in one case to show that a fraction never rounds the year up.
TEST(ModeWord, YearByteCountsFrom1900InUtc)
{
    EXPECT_EQ(chrona::yearByteOf(uint64_t(1704067200) << 32), 124);  // 2024-01-01 00:00:00 UTC
    EXPECT_EQ(chrona::yearByteOf((uint64_t(1704067199) << 32) | 0xFFFFFFFF), 123);  // its last second before
    EXPECT_EQ(chrona::yearByteOf(0), 70);
    EXPECT_EQ(chrona::yearByteOf(uint64_t(0x7FFFFFFF) << 32), 138);  // 2038
    EXPECT_FALSE(chrona::yearByteOf(uint64_t(0x80000000) << 32));  // negative seconds
}

}  // namespace
