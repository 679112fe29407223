/*
 * Checks a set of 29-bit identifiers that is stored in pages, each of them empty, full or a
 * bitmap. The tests change the set through ranges and then look at both membership and page state,
 * since a uniform page has to drop its bitmap. The last test compares it with a plain bit vector
 * under random ranges.
 */
#include "core/paged_id_set.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using State = PagedIdSet::PageState;
constexpr uint32_t kPage = PagedIdSet::kIdsPerPage;

TEST(PagedIdSet, ARangeAcrossPagesFillsWholePagesAndEdgesBitByBit)
{
    PagedIdSet set;
    // A page holds 0x4000 identifiers, so this range takes the last one of page 0, all of page 1
    // and the first one of page 2.
    set.SetIdRange(0x3FFF, 0x8000, true);
    EXPECT_EQ(set.StateOfPage(0), State::Bitmap);
    EXPECT_EQ(set.StateOfPage(1), State::Full);
    EXPECT_EQ(set.StateOfPage(2), State::Bitmap);
    EXPECT_EQ(set.StateOfPage(3), State::Empty);
    for (uint32_t id : {0x0u, 0x3FFEu, 0x8001u, 0xBFFFu})
        EXPECT_FALSE(set.ContainsId(id)) << std::hex << id;
    for (uint32_t id : {0x3FFFu, 0x4000u, 0x7FFFu, 0x8000u})
        EXPECT_TRUE(set.ContainsId(id)) << std::hex << id;
}

TEST(PagedIdSet, PagesTurnBackIntoMarkersWhenUniform)
{
    PagedIdSet set;
    // 0x12345 / 0x4000 is 4, so the identifier lies in page 4.
    set.SetIdRange(0x12345, 0x12345, true);
    EXPECT_EQ(set.StateOfPage(4), State::Bitmap);
    set.SetIdRange(0x12345, 0x12345, false);
    EXPECT_EQ(set.StateOfPage(4), State::Empty) << "removing the only identifier frees the bitmap";

    // Completing a page bit by bit, from both sides of a word boundary.
    set.SetIdRange(4 * kPage, 4 * kPage + 40, true);
    set.SetIdRange(4 * kPage + 41, 5 * kPage - 1, true);
    EXPECT_EQ(set.StateOfPage(4), State::Full);
    // Clears the last bit of one 32-bit word and the first bit of the next; the neighbours 30 and
    // 33 must survive.
    set.SetIdRange(4 * kPage + 31, 4 * kPage + 32, false);
    EXPECT_EQ(set.StateOfPage(4), State::Bitmap);
    EXPECT_FALSE(set.ContainsId(4 * kPage + 31));
    EXPECT_FALSE(set.ContainsId(4 * kPage + 32));
    EXPECT_TRUE(set.ContainsId(4 * kPage + 30));
    EXPECT_TRUE(set.ContainsId(4 * kPage + 33));
}

TEST(PagedIdSet, AllAndNothingAndOutOfRange)
{
    PagedIdSet set;
    set.AddAllIds();
    EXPECT_TRUE(set.ContainsId(0));
    EXPECT_TRUE(set.ContainsId(PagedIdSet::kMaxId));
    EXPECT_FALSE(set.ContainsId(PagedIdSet::kMaxId + 1));
    set.SetIdRange(PagedIdSet::kMaxId - 1, PagedIdSet::kMaxId, false);
    EXPECT_EQ(set.StateOfPage(PagedIdSet::kPageCount - 1), State::Bitmap);
    EXPECT_FALSE(set.ContainsId(PagedIdSet::kMaxId));
    EXPECT_TRUE(set.ContainsId(PagedIdSet::kMaxId - 2));

    // This call and the next must change nothing. Clamping the second range to kMaxId would remove
    // 5.
    set.SetIdRange(10, 5, false);  // to < from
    set.SetIdRange(5, PagedIdSet::kMaxId + 1, false);  // beyond 29 bits
    EXPECT_TRUE(set.ContainsId(5));
    set.InitIdSet();
    EXPECT_FALSE(set.ContainsId(5));
    EXPECT_EQ(set.StateOfPage(PagedIdSet::kPageCount - 1), State::Empty);
}

// Random ranges around page and word edges against a plain bitmap of the
// first pages.
TEST(PagedIdSet, AgreesWithAPlainBitmapAtEdges)
{
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    constexpr uint32_t kIds = 6 * kPage;
    std::vector<bool> model(kIds);
    PagedIdSet set;
    const auto edgeNear = [&] {
        // Picks a page start, or a point one or two words behind it, and moves it by -2 to 2. The
        // clamp below keeps results such as -2 or 6 * kPage + 1 inside the model.
        const uint32_t base = (random() % 7) * kPage + (random() % 3) * 32;
        const int offset = static_cast<int>(random() % 5) - 2;
        return std::min<uint32_t>(kIds - 1, static_cast<uint32_t>(std::max<int>(0, int(base) + offset)));
    };
    for (int round = 0; round < 300; ++round) {
        uint32_t from = edgeNear();
        uint32_t to = edgeNear();
        if (to < from)
            std::swap(from, to);
        const bool inSet = random() % 2;
        set.SetIdRange(from, to, inSet);
        for (uint32_t id = from; id <= to; ++id)
            model[id] = inSet;
    }
    // Checks every identifier, so a range that spills over its ends is noticed too.
    for (uint32_t id = 0; id < kIds; ++id)
        ASSERT_EQ(set.ContainsId(id), model[id]) << "id " << id;
}

}  // namespace
