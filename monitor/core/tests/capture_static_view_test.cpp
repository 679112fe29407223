// The static view: one row per identifier with count and delta.

#include "core/capture_buffer.h"

#include "capture_test_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace captest;

// One row as GetFrames reported it. The frame and time are copies, so a test can hold them while
// it changes the buffer; info.entry still points at the buffer's own entry.
struct Row {
    CapturedFrame frame;
    FrameTimeRecord time;
    StaticRowInfo info;
};

// Asks for the count first, sizes three parallel arrays by it and fetches all rows from row 0 in
// one call. Index i in each array describes the same row, in the order the buffer currently shows.
// An empty buffer gives an empty vector.
std::vector<Row> ReadRows(CCaptureBuffer& buffer)
{
    uint32_t count = buffer.GetCount();
    std::vector<CapturedFrame> frames(count);
    std::vector<FrameTimeRecord> times(count);
    std::vector<StaticRowInfo> infos(count);
    buffer.GetFrames(0, true, frames.data(), times.data(), nullptr, infos.data(), count, nullptr);
    std::vector<Row> rows;
    for (uint32_t i = 0; i < count; ++i)
        rows.push_back(Row{frames[i], times[i], infos[i]});
    return rows;
}

// Sends a batch of one through the same entry point as the tests with many records. Leaving result
// null inserts the frame without a plug-in result.
void Insert(CCaptureBuffer& buffer, const CMSG_T& record, const FrameTimeRecord& time,
            const PluginFrameResult* result = nullptr)
{
    buffer.InsertFramesEx(kRecordCmsgT, sizeof record, reinterpret_cast<const uint8_t*>(&record), &time, nullptr,
                          result, 1);
}

class StaticView : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty buffer. ASSERT
    // stops a test whose buffer could not be set up.
    void SetUp() override
    {
        ASSERT_TRUE(buffer.SetStaticView(true));
        ASSERT_TRUE(buffer.Resize(100000, 0));
    }
    CCaptureBuffer buffer;
};

TEST_F(StaticView, CountsRepeatsAndMeasuresDeltasInBothTimeModes)
{
    // at is a plain function pointer, so it takes SoftwareTime directly and a lambda only as long
    // as that captures nothing. oneSecond is the delta expected for one second: microseconds with
    // hardware stamps, milliseconds without.
    struct Case {
        const char* mode;
        FrameTimeRecord (*at)(int64_t millisecondsSince1970, uint32_t number, uint16_t flags);
        int32_t oneSecond;
    };
    const Case cases[] = {
        {"hardware", [](int64_t ms, uint32_t n, uint16_t f) { return HardwareTime(ms * 1000 + 7, n, f); }, 1'000'000},
        {"software", SoftwareTime, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both modes share one buffer; without this the counts of the first mode would carry over
        // into the second.
        buffer.Clear();
        const CMSG_T frame = Classic(0x123, 2);
        Insert(buffer, frame, c.at(1'700'000'000'000, 50, 2));
        Insert(buffer, Classic(0x124, 1), c.at(1'700'000'000'500, 51, 1));
        Insert(buffer, frame, c.at(1'700'000'001'000, 52, 2));
        // The 0x123 row shows 2, its own count, in place of the frame number 52 passed in. Its
        // delta runs from the previous 0x123 frame, 1000 ms back, and not from the 0x124 frame 500
        // ms back.
        auto rows = ReadRows(buffer);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].frame.id, 0x123u);
        EXPECT_EQ(rows[0].time.frameNumber, 2u) << "the per-identifier count";
        EXPECT_EQ(rows[0].time.delta, c.oneSecond);
        EXPECT_EQ(rows[1].time.frameNumber, 1u);
        EXPECT_EQ(rows[1].time.delta, 0);

        // An older time stamp than the stored one gives the out-of-range delta.
        Insert(buffer, frame, c.at(1'700'000'000'000, 53, 2));
        // The stored stamp is one second later than the new one. The frame is still counted, so
        // only the delta shows that time ran backwards.
        rows = ReadRows(buffer);
        EXPECT_EQ(rows[0].time.delta, kDeltaLimit);
        EXPECT_EQ(rows[0].time.frameNumber, 3u);
    }
}

TEST_F(StaticView, RemoteAndDataRowsOfOneIdentifierStayApartInKeyOrder)
{
    const FrameTimeRecord time = HardwareTime(1'000'000, 1, 0);
    // The frames arrive out of key order, so the order read back can only come from the keys.
    // 0x123 occurs as data, remote and 29-bit frame, which must give three rows.
    Insert(buffer, Classic(kIdFlagEvent | 1, 4), time);
    Insert(buffer, Classic(0x123, 0, 0, true), time);
    Insert(buffer, Classic(kIdFlag29Bit | 0x123, 8), time);
    Insert(buffer, Classic(0x123, 8, 0xA0), time);
    Insert(buffer, Classic(kIdFlag29Bit | 0x123, 0, 0, true), time);
    Insert(buffer, Classic(0x7FF, 1), time);
    Insert(buffer, Classic(0x123, 8, 0xB0), time);

    const auto rows = ReadRows(buffer);
    struct Expected {
        uint32_t id;
        bool remote;
        uint32_t key;
        uint32_t count;
    };
    // A row key is the identifier shifted left by one with the remote flag in bit 0: 0x123 gives
    // 0x246 for data and 0x247 for remote. A data row therefore comes right before its remote row,
    // 11-bit rows come before 29-bit ones, and events come last.
    const Expected expected[] = {
        {0x123, false, 0x246, 2},
        {0x123, true, 0x247, 1},
        {0x7FF, false, 0xFFE, 1},
        {kIdFlag29Bit | 0x123, false, 0x40000246, 1},
        {kIdFlag29Bit | 0x123, true, 0x40000247, 1},
        {kIdFlagEvent | 1, false, 0x80000002, 1},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].frame.id, expected[i].id);
        EXPECT_EQ((rows[i].frame.len & kLenRemote) != 0, expected[i].remote);
        EXPECT_EQ(rows[i].info.rowKey, expected[i].key);
        EXPECT_EQ(rows[i].time.frameNumber, expected[i].count);
    }
    EXPECT_EQ(rows[0].frame.data[0], 0xB0) << "the latest frame is kept";
}

// 0x800 is one above the largest 11-bit number and lacks the 29-bit flag. The count of 1 shows
// that the rest of the batch is dropped too: merely skipping the bad record would also store 0x11
// and give 2.
TEST_F(StaticView, AnElevenBitNumberOutOfRangeEndsTheBatch)
{
    const std::vector<CMSG_T> records = {Classic(0x10, 1), Classic(0x800, 1), Classic(0x11, 1)};
    const std::vector<FrameTimeRecord> times(3, HardwareTime(0, 1, 1));
    buffer.InsertFramesEx(kRecordCmsgT, sizeof(CMSG_T), reinterpret_cast<const uint8_t*>(records.data()), times.data(),
                          nullptr, nullptr, 3);
    EXPECT_EQ(buffer.GetCount(), 1u);
}

// Orders rows by their first data byte; everything else compares equal.
// duringSort runs at the first comparison, while the sort holds no lock.
class FirstByteOrder : public CFrameSortContext {
public:
    std::function<void()> duringSort;

    int32_t GetColumnCount() override { return 17; }
    bool IsTextColumn(int32_t) override { return false; }
    int32_t Compare(int32_t column, const CapturedFrame& a, const FrameTimeRecord&, const uint8_t*,
                    const CapturedFrame& b, const FrameTimeRecord&, const uint8_t*) override
    {
        // The member is emptied before the function runs, so it fires once and not at each further
        // comparison. A test must assign it again for its next sort.
        if (duringSort)
            std::exchange(duringSort, nullptr)();
        if (column != 8)
            return 0;
        // Equal bytes must return 0, as the tests on ties rely on the sort seeing them as equal.
        return a.data[0] < b.data[0] ? -1 : a.data[0] > b.data[0] ? 1 : 0;
    }
    bool CommitColumnType(int32_t, bool& isText) override
    {
        isText = false;
        return false;
    }
    // The same key for every row carries no order, so whatever order the tests see comes from
    // Compare.
    uint64_t GetSortKey(int32_t, const CapturedFrame&, const FrameTimeRecord&, const uint8_t*) override { return 0; }
};

// Reduces the rows to their identifiers in display order, so that one expectation can check a
// whole order.
std::vector<uint32_t> IdsOf(const std::vector<Row>& rows)
{
    std::vector<uint32_t> ids;
    for (const Row& row : rows)
        ids.push_back(row.frame.id);
    return ids;
}

TEST_F(StaticView, SortsStablyByColumnAndBackByKeyKeepingTheSelection)
{
    const FrameTimeRecord time = HardwareTime(0, 1, 8);
    // First data bytes: 0x10 -> 5, 0x11 -> 3, 0x12 -> 5, 0x13 -> 1.
    const std::pair<uint32_t, uint8_t> frames[] = {{0x10, 5}, {0x11, 3}, {0x12, 5}, {0x13, 1}};
    for (const auto& [id, first] : frames)
        Insert(buffer, Classic(id, 8, first), time);
    FirstByteOrder order;
    // The buffer is handed the address of a local object, so order has to outlive the Sort calls
    // below.
    buffer.SetSortContext(&order);
    // The selection belongs to the entry and not to the row number: 0x12 is followed from row 2 to
    // 3, then to 1, and at the end to 3 again.
    buffer.SetSelectedRow(2);  // 0x12
    std::string error;

    // The second argument means descending. With false the first bytes come out as 1, 3, 5, 5, and
    // 0x10 stays ahead of 0x12 because it was ahead before.
    buffer.Sort(8, false, error);
    EXPECT_EQ(IdsOf(ReadRows(buffer)), (std::vector<uint32_t>{0x13, 0x11, 0x10, 0x12}));
    EXPECT_EQ(buffer.GetSelectedRow(), 3);
    EXPECT_TRUE(buffer.TakeRowsChanged());

    // Descending is not the ascending result reversed: that would put 0x12 before 0x10.
    buffer.Sort(8, true, error);
    EXPECT_EQ(IdsOf(ReadRows(buffer)), (std::vector<uint32_t>{0x10, 0x12, 0x11, 0x13})) << "ties keep their order";
    EXPECT_EQ(buffer.GetSelectedRow(), 1);

    // A new identifier arriving in sorted order is appended.
    Insert(buffer, Classic(0x01, 8, 9), time);
    // Its first byte 9 is the largest and would lead a descending order, so the last place shows
    // that an insert does not sort again.
    EXPECT_EQ(IdsOf(ReadRows(buffer)).back(), 0x01u);

    // Column -1 returns to key order, which stays ascending although descending is requested. 0x01
    // moves to the front and pushes 0x12 to row 3.
    buffer.Sort(-1, true, error);
    EXPECT_EQ(IdsOf(ReadRows(buffer)), (std::vector<uint32_t>{0x01, 0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(buffer.GetSelectedRow(), 3);
    EXPECT_TRUE(error.empty());
}

TEST_F(StaticView, FramesArrivingDuringASortAreKeptAndAClearWins)
{
    const FrameTimeRecord time = HardwareTime(0, 1, 8);
    Insert(buffer, Classic(0x10, 8, 5), time);
    Insert(buffer, Classic(0x11, 8, 3), time);
    FirstByteOrder order;
    buffer.SetSortContext(&order);
    std::string error;

    // Intake adds a row and updates a sorted one while the rows are compared.
    order.duringSort = [&] {
        Insert(buffer, Classic(0x01, 8, 1), time);
        Insert(buffer, Classic(0x10, 8, 0x77), time);
    };
    buffer.Sort(8, false, error);
    auto rows = ReadRows(buffer);
    // 0x01 has the smallest first byte but arrived during the sort, so it is appended behind the
    // sorted rows. 0x10 keeps its sorted place and shows the newer data and a count of 2.
    EXPECT_EQ(IdsOf(rows), (std::vector<uint32_t>{0x11, 0x10, 0x01}));
    EXPECT_EQ(rows[1].frame.data[0], 0x77);
    EXPECT_EQ(rows[1].time.frameNumber, 2u);

    // The frames are cleared and new ones arrive: the sorted order no longer applies.
    order.duringSort = [&] {
        buffer.Clear();
        for (uint32_t id : {0x22, 0x20, 0x21, 0x23})
            Insert(buffer, Classic(id, 8, 0), time);
    };
    // Had the finished sort been applied, it would have brought back an order of rows that are
    // gone. The new rows appear by key and not in their arrival order, which began with 0x22.
    buffer.Sort(8, true, error);
    EXPECT_EQ(IdsOf(ReadRows(buffer)), (std::vector<uint32_t>{0x20, 0x21, 0x22, 0x23}));
}

TEST_F(StaticView, PluginKeysAndTimeoutsMarkLateRows)
{
    buffer.SetPluginKeying(true);
    buffer.SetTimeoutMarking(true);
    const int64_t start = 1'700'000'000'000;  // ms
    PluginFrameResult result{};
    result.value1 = 100;  // time-out in ms
    // value2 serves as the row key in place of the identifier, so 0x200 and 0x202, both with
    // 0x5000, share one row.
    result.value2 = 0x5000;
    Insert(buffer, Classic(0x200, 1), SoftwareTime(start, 1, 1), &result);
    result.value2 = 0x4000;
    Insert(buffer, Classic(0x201, 1), SoftwareTime(start, 2, 1), &result);
    // A second frame under the first key, 250 ms later: one row, marked late.
    result.value2 = 0x5000;
    Insert(buffer, Classic(0x202, 1), SoftwareTime(start + 250, 3, 1), &result);
    Insert(buffer, Classic(0x300, 1), SoftwareTime(start + 250, 4, 1));

    auto rows = ReadRows(buffer);
    ASSERT_EQ(rows.size(), 3u);
    // With plug-in keying the key is the plain identifier, 0x300, and not the shifted form that
    // the key order test expects.
    EXPECT_EQ(rows[0].info.rowKey, 0x300u) << "a frame without result is keyed by its identifier";
    EXPECT_EQ(rows[1].info.rowKey, 0x4000u);
    EXPECT_EQ(rows[2].info.rowKey, 0x5000u);
    EXPECT_EQ(rows[2].frame.id, 0x202u);
    EXPECT_EQ(rows[2].time.frameNumber, 2u);
    EXPECT_EQ(rows[2].info.timeout, 100u);
    EXPECT_EQ(rows[2].frame.attributes, kEntryLate);
    EXPECT_EQ(rows[1].frame.attributes, 0);

    // By start + 300, 0x4000 has been silent for more than its time-out; 0x5000 has not.
    EXPECT_TRUE(buffer.MarkLateEntries(start + 300));
    EXPECT_TRUE(buffer.TakeRowsChanged());
    rows = ReadRows(buffer);
    // At start + 300 the row 0x4000 has been silent for 300 ms against a time-out of 100 and gets
    // both bits. Row 0x5000 was last seen at start + 250, only 50 ms ago, and just keeps its
    // earlier late mark.
    EXPECT_EQ(rows[1].frame.attributes, kEntryTimedOut | kEntryLate);
    EXPECT_EQ(rows[2].frame.attributes, kEntryLate);
    EXPECT_FALSE(buffer.MarkLateEntries(start + 300)) << "nothing changes twice";

    buffer.ClearLateMarks(&rows[1].frame, 0, false);
    EXPECT_EQ(ReadRows(buffer)[1].frame.attributes, kEntryTimedOut) << "keeps the timed-out bit";
    // Without a frame and with true as last argument, the call clears the timed-out bit as well,
    // and in both marked rows.
    buffer.ClearLateMarks(nullptr, -1, true);
    rows = ReadRows(buffer);
    EXPECT_EQ(rows[1].frame.attributes, 0);
    EXPECT_EQ(rows[2].frame.attributes, 0);
}

TEST_F(StaticView, EntriesCanBeRecognisedHighlightedAndRead)
{
    // A 29-bit identifier is used because its entry lives in the hash table, which the last check
    // depends on. It sorts behind 0x55 and so becomes row 1.
    Insert(buffer, Classic(kIdFlag29Bit | 0x1ABCDEF, 3, 0x33), HardwareTime(0, 1, 3));
    Insert(buffer, Classic(0x55, 1), HardwareTime(0, 1, 1));
    auto rows = ReadRows(buffer);
    auto* entry = const_cast<IdLatestEntry*>(rows[1].info.entry);
    EXPECT_TRUE(buffer.IsEntry(entry));
    // The address of a local vector plays a pointer that the buffer never handed out.
    EXPECT_FALSE(buffer.IsEntry(reinterpret_cast<IdLatestEntry*>(&rows)));
    EXPECT_TRUE(buffer.SetHighlight(entry, true));
    EXPECT_EQ(ReadRows(buffer)[1].frame.attributes, kEntryHighlighted);
    CapturedFrame frame{};
    ASSERT_TRUE(buffer.GetEntry(entry, &frame, nullptr, nullptr));
    EXPECT_EQ(frame.data[0], 0x33);
    EXPECT_EQ(buffer.FindRowOfEntry(entry), 1);
    // From here on entry dangles, so it may only be passed to IsEntry and must not be read
    // through.
    buffer.Clear();
    EXPECT_FALSE(buffer.IsEntry(entry)) << "hash entries are freed by Clear";
}

TEST_F(StaticView, AFullHashTableStopsCreatingRows)
{
    std::vector<CMSG_T> records;
    // Five identifiers more than the 100000 rows expected below. The largest, 100004 * 5 = 500020,
    // fits well into 29 bits, so all of them are distinct and valid.
    for (uint32_t id = 0; id < 100005; ++id)
        records.push_back(Classic(kIdFlag29Bit | (id * 5), 0));
    const std::vector<FrameTimeRecord> times(records.size(), HardwareTime(0, 1, 0));
    buffer.InsertFramesEx(kRecordCmsgT, sizeof(CMSG_T), reinterpret_cast<const uint8_t*>(records.data()), times.data(),
                          nullptr, nullptr, static_cast<uint32_t>(records.size()));
    EXPECT_TRUE(buffer.IsHashFull());
    EXPECT_EQ(buffer.GetCount(), 100000u);
    // An 11-bit frame still gets its row, so such rows do not count against the limit of the hash
    // table.
    Insert(buffer, Classic(0x12, 0), times[0]);
    EXPECT_EQ(buffer.GetCount(), 100001u) << "11-bit rows go on";
}

}  // namespace
