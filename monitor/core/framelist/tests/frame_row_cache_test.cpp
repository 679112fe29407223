// The frame-row cache over a store of made-up frames: which window a cache
// hint copies, and the texts and styles of special rows.
#include "framelist/frame_row_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using framelist::CFrameRowCache;

// A store of rows whose frame number is the row + 1; counts its reads.
class FakeStore final : public CFrameStore {
public:
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    int reads = 0;
    std::uint32_t lastFirst = 0, lastCount = 0;
    int locks = 0;

    void Fill(std::uint32_t count)
    {
        frames.assign(count, CapturedFrame{});
        times.assign(count, FrameTimeRecord{});
        for (std::uint32_t i = 0; i < count; ++i) {
            frames[i].id = 0x100 + i % 0x100;
            frames[i].len = 8;
            times[i].frameNumber = i + 1;
            times[i].flags = 8 | kTimeHardware;
        }
    }

    uint32_t GetKind() override { return kStoreRowPerFrame; }
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    uint32_t GetCount() override { return static_cast<uint32_t>(frames.size()); }
    void GetFrames(uint32_t firstRow, bool, CapturedFrame* outFrames, FrameTimeRecord* outTimes, uint8_t*,
                   StaticRowInfo*, uint32_t& count, uint32_t* fdCount) override
    {
        EXPECT_GT(locks, 0) << "read outside the store's lock";
        ++reads;
        count = std::min<uint32_t>(count, GetCount() - firstRow);
        lastFirst = firstRow, lastCount = count;
        std::copy_n(frames.begin() + firstRow, count, outFrames);
        std::copy_n(times.begin() + firstRow, count, outTimes);
        if (fdCount)
            *fdCount = 0;
    }
    void Clear() override { Fill(0); }
};

struct CacheTest : ::testing::Test {
    void SetUp() override { cache.SetStore(&store); }

    std::string text(std::uint32_t row, int column) { return cache.GetRowColumns(row, column).Text(); }

    FakeStore store;
    CFrameRowCache cache;
};

TEST_F(CacheTest, HintNearTheEndOfTheStoreTakesTheMarginBeforeItAndStopsAtTheLastRow)
{
    store.Fill(1005);
    cache.Prefetch(1000, 1010, 50);
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(cache.FirstRow(), 950u);
    EXPECT_EQ(cache.CachedRows(), 55u);
    EXPECT_EQ(text(1004, 0), "1005");
    EXPECT_EQ(text(949, 0), "") << "rows outside the window are empty";
    EXPECT_EQ(store.locks, 0);

    // A hint inside the window reads nothing.
    cache.Prefetch(960, 1004, 2);
    EXPECT_EQ(store.reads, 1);
}

TEST_F(CacheTest, WindowIsAtMost350RowsAndStartsAtZeroWhenTheMarginReachesBack)
{
    store.Fill(5000);
    cache.Prefetch(10, 2000, 20);
    EXPECT_EQ(cache.FirstRow(), 0u);
    EXPECT_EQ(cache.CachedRows(), CFrameRowCache::kWindowRows);
    EXPECT_EQ(store.lastCount, CFrameRowCache::kWindowRows);
    cache.Prefetch(5, 3, 0);  // last before first
    EXPECT_EQ(store.reads, 1);
}

TEST_F(CacheTest, CellsOfRemote29BitFdAndEventRows)
{
    store.Fill(4);
    // 29-bit remote frame
    store.frames[0].id = kIdFlag29Bit | 0x1234567;
    store.frames[0].len = kLenRemote | 3;
    // CAN FD frame of 12 bytes, without a bit-rate switch
    store.frames[1].id = 0x123;
    store.times[1].flags = 12 | kTimeFd | kTimeFdNoBitrateSwitch | kTimeHardware;
    for (int i = 0; i < 12; ++i)
        store.frames[1].data[i] = static_cast<std::uint8_t>(0xA0 + i);
    // controller event: bus off, two frames lost
    store.frames[2].id = kIdFlagEvent | 0;
    store.frames[2].len = 6;
    std::memset(store.frames[2].data, 0, 8);
    store.frames[2].data[1] = 0xC0;
    store.frames[2].data[3] = 2;
    // a lost count, a trigger start mark and a bookmark
    store.frames[3].lost = 3;
    store.frames[3].len = 0x20 | 2;
    store.frames[3].attributes = kAttributeBookmark;
    store.times[3].delta = -1500;
    cache.Prefetch(0, 3, 0);

    EXPECT_EQ(text(0, 5), "01234567");
    EXPECT_EQ(cache.GetRowColumns(0, 5).style, framelist::kStyleId29Remote);
    EXPECT_EQ(text(0, 6), "LR");
    EXPECT_EQ(text(0, 7), "3");
    EXPECT_EQ(text(0, 8), "") << "a remote request shows no data";

    EXPECT_EQ(text(1, 4), "<No CAN FD Plugin>");
    EXPECT_EQ(text(1, 6), "F-B");
    EXPECT_EQ(cache.GetRowColumns(1, 6).style, framelist::kStyleFd);
    EXPECT_EQ(text(1, 7), "12");
    EXPECT_EQ(text(1, 8), "A0");
    EXPECT_EQ(text(1, 15), "A7");
    EXPECT_EQ(text(1, 16), "Enable CAN FD plugin to view the full message");

    EXPECT_EQ(text(2, 4), "<VYLAN Event>");
    EXPECT_EQ(text(2, 6), "E");
    EXPECT_EQ(cache.GetRowColumns(2, 5).style, framelist::kStyleEvent);
    EXPECT_EQ(text(2, 16), "CONTROLLER(OFF!) LOST-MSG(2)");

    EXPECT_EQ(text(3, 0), "4 - 3 lost");
    EXPECT_EQ(cache.GetRowColumns(3, 0).style, framelist::kStyleBookmark);
    EXPECT_EQ(text(3, 1), "S");
    EXPECT_EQ(text(3, 3), "!! -- 1.500");
    EXPECT_EQ(text(3, 16), "__");

    EXPECT_EQ(text(0, 17), "") << "no plug-in columns without a plug-in";
    EXPECT_EQ(cache.GetCellText(2, 0), std::nullopt);
    EXPECT_TRUE(cache.GetCellText(0, 5).has_value());
}

TEST(FrameColumnsTest, DeltaAndIdentifierForms)
{
    struct Case {
        std::uint16_t flags;
        std::int32_t delta;
        const char* text;
    };
    const Case cases[] = {
        {kTimeHardware, 0x7FFFFFFF, ">> 2147483.647"},
        {kTimeHardware, static_cast<std::int32_t>(0x80000001u), ""},
        {kTimeHardware, 12345, "12.345"},
        {0, -1, "=0"},
        {0, 17, "17"},
    };
    framelist::FrameCells cells;
    std::string event;
    CapturedFrame frame{};
    frame.id = 0x7F;
    for (const Case& c : cases) {
        FrameTimeRecord time{};
        time.flags = c.flags;
        time.delta = c.delta;
        framelist::FormatFrameColumns(time, frame, {}, cells, event);
        EXPECT_STREQ(cells[3].Text(), c.text);
    }
    EXPECT_STREQ(cells[5].Text(), "07F");
    framelist::FrameColumnOptions decimal;
    decimal.hexIds = false;
    framelist::FormatFrameColumns(FrameTimeRecord{}, frame, decimal, cells, event);
    EXPECT_STREQ(cells[5].Text(), " 127");
}

}  // namespace
