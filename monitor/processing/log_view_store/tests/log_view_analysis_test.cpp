// The active plug-in while log files load into the log view: the loading
// notice, Analyze on every loaded frame it takes, and each row's private
// memory handed back with the row.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "generated_logs.h"
#include "plugin_host_test/analysis_test_plugin.h"
#include "processing/log_view_store.h"
#include "testsupport/test_folders.h"

namespace processing::test {
namespace {

// Bytes of private memory per row. BeginLoad receives it and the result array below uses it as
// element size, so both must agree.
constexpr std::uint32_t kStride = 16;

// Loads the same two recordings once per plug-in variant and compares how often the plug-in was
// called with what it left in the rows' memory.
TEST(LogViewAnalysis, LoadedFramesAreAnalysedWhenThePluginAsksAndRowsKeepTheirMemory)
{
    const auto folder = orvek::test::makeScratchFolder("logview-analysis");
    auto first = makeFrames(5, 1);
    // Frame i = 2 carries number 3, which is how the expected text "pm 200 #3" comes about.
    first[2].frame.id = 0x200;
    first[2].frame.len = 9;  // CAN FD, 12 bytes
    first[2].time.flags = kTimeFd | 12;
    // The mark shares the byte with the length 8. The plug-in has to see 08, while the stored row
    // keeps the full value.
    first[3].frame.len = 0xA0 | 8;  // the trigger's end mark
    writeLog(folder / "a.qrmlog", first);
    writeLog(folder / "b.qrmlog", makeFrames(3, 1, 1710000000));

    // calls is the expected number of analysed frames, fdCalls the CAN FD ones among them, and
    // fdRow the text expected in the memory of row 2.
    struct Case {
        const char* file;
        int notifyOut;  // -1: the plug-in leaves the in-word 0
        unsigned calls;
        unsigned fdCalls;
        const char* fdRow;
    };
    // The two files hold 5 + 3 = 8 frames. The plain plug-in gets 7 because the CAN FD frame is
    // withheld, the FD one gets 8. Leaving the notice unanswered or using the "off" plug-in gives
    // 0 calls, yet the rows still load.
    for (const Case& c :
         {Case{"tp_analysis.so", 1, 7, 0, "none"}, Case{"tp_analysis_fd.so", 1, 8, 1, "pm 200 #3 len 89"},
          Case{"tp_analysis.so", -1, 0, 0, "none"}, Case{"tp_analysis_off.so", 1, 0, 0, "none"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.notifyOut));
        plugins::AnalysisTestPlugin plugin(c.file);
        ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
        plugin.SetNotifyOut(c.notifyOut);
        CLogViewStore store;
        ASSERT_TRUE(store.BeginLoad(kStride, &plugin.Analysis()));
        for (const char* name : {"a.qrmlog", "b.qrmlog"}) {
            bool aborted = false;
            std::string error;
            ASSERT_TRUE(store.AddLogFile((folder / name).string(), &aborted, {}, &error)) << error;
        }
        ASSERT_TRUE(store.EndLoad());

        // One notice is expected for the whole load although two files are added, and it is the
        // same for plug-ins that end up analysing nothing.
        EXPECT_EQ(plugin.NotifyLog(), "1/7FFFFFFF/0 ");
        EXPECT_EQ(plugin.Calls(), c.calls);
        EXPECT_EQ(plugin.FdCalls(), c.fdCalls);
        EXPECT_EQ(plugin.MarkBits(), 0u) << "the len byte carries no trigger marks";
        if (c.calls) {
            EXPECT_EQ(plugin.FirstFrameCalls(), 2u) << "the first frame of each recording";
            EXPECT_EQ(plugin.LastContextFlags(), LUMORA_CONTEXT_LOG_VIEW_LOADING);
        }

        ASSERT_EQ(store.GetCount(), 8u);
        // The vector of fixed arrays is one contiguous block of 8 * 16 bytes, so GetFrames can
        // fill it through a single pointer.
        std::vector<std::array<std::uint8_t, kStride>> memory(8);
        std::vector<CapturedFrame> frames(8);
        std::uint32_t count = 8;
        store.GetFrames(0, false, frames.data(), nullptr, memory.data()->data(), nullptr, count, nullptr);
        ASSERT_EQ(count, 8u);
        const bool analysed = c.calls != 0;
        // Row 0 has i = 0, which is divisible by 3, so its identifier 0x100 carries the 29-bit
        // flag and prints as 20000100.
        EXPECT_EQ(plugin.Display(memory[0].data()), analysed ? "pm 20000100 #1 len 08" : "none");
        EXPECT_EQ(plugin.Display(memory[2].data()), c.fdRow);
        EXPECT_EQ(plugin.Display(memory[3].data()), analysed ? "pm 20000103 #4 len 08" : "none");
        // Row 6 is the second frame of b.qrmlog, since the first file fills rows 0 to 4. Its
        // number is 2 because that file counts from 1 again.
        EXPECT_EQ(plugin.Display(memory[6].data()), analysed ? "pm 101 #2 len 08" : "none");
        EXPECT_EQ(frames[3].len, 0xA0 | 8) << "the row keeps its mark";
    }
}

// Orders a plug-in column by the frame number the analysis kept in each
// row's memory, highest first; every pre-sort key is equal, so the order
// comes from comparing whole rows.
class MemorySortContext final : public CFrameSortContext {
public:
    // With 18 columns, index 17 is the last one; the test below sorts by it.
    std::int32_t GetColumnCount() override { return 18; }
    bool IsTextColumn(std::int32_t) override { return true; }
    std::int32_t Compare(std::int32_t, const CapturedFrame&, const FrameTimeRecord&, const std::uint8_t* memoryA,
                         const CapturedFrame&, const FrameTimeRecord&, const std::uint8_t* memoryB) override
    {
        // Without memory on both sides there is no number to read, so the rows count as equal.
        if (!memoryA || !memoryB)
            return 0;
        const std::uint32_t a = number(memoryA);
        const std::uint32_t b = number(memoryB);
        // The sign is reversed to put higher numbers first: 6 against 5 returns -1.
        return a > b ? -1 : a < b ? 1 : 0;
    }
    bool CommitColumnType(std::int32_t, bool& isText) override
    {
        isText = true;
        return false;
    }
    std::uint64_t GetSortKey(std::int32_t, const CapturedFrame&, const FrameTimeRecord&,
                             const std::uint8_t* memory) override
    {
        // Counts the key requests that arrive with memory the plug-in has filled, recognised by
        // the "P" its display text starts with.
        keysWithMemory += memory && memory[0] == 'P';
        return 0;
    }
    int keysWithMemory = 0;

private:
    static std::uint32_t number(const std::uint8_t* memory)
    {
        std::uint32_t value = 0;
        // memcpy avoids an unaligned read through the byte pointer. The four bytes at offset 8 lie
        // within the 16-byte stride.
        std::memcpy(&value, memory + 8, sizeof value);
        return value;
    }
};

TEST(LogViewAnalysis, SortingAPluginColumnHandsEachRowItsMemory)
{
    const auto folder = orvek::test::makeScratchFolder("logview-analysis-sort");
    writeLog(folder / "a.qrmlog", makeFrames(6, 1));
    plugins::AnalysisTestPlugin plugin("tp_analysis.so");
    ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
    plugin.SetNotifyOut(1);
    CLogViewStore store;
    ASSERT_TRUE(store.BeginLoad(kStride, &plugin.Analysis()));
    bool aborted = false;
    std::string error;
    ASSERT_TRUE(store.AddLogFile((folder / "a.qrmlog").string(), &aborted, {}, &error)) << error;
    ASSERT_TRUE(store.EndLoad());

    MemorySortContext context;
    store.SetSortContext(&context);
    store.Sort(17, false, error);
    EXPECT_EQ(error, "");
    // One request with filled memory for each of the six rows; a row handed over without its
    // memory would lower the count.
    EXPECT_EQ(context.keysWithMemory, 6);
    std::vector<FrameTimeRecord> times(6);
    std::uint32_t count = 6;
    store.GetFrames(0, false, nullptr, times.data(), nullptr, nullptr, count, nullptr);
    ASSERT_EQ(count, 6u);
    std::vector<std::uint32_t> numbers;
    for (const FrameTimeRecord& time : times)
        numbers.push_back(time.frameNumber);
    // The file was loaded as 1 to 6, so this order can come about only through Compare, as
    // GetSortKey returns 0 throughout.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace processing::test
