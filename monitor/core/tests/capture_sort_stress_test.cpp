// The static view sorted on one thread while frame intake inserts on
// another: the row index must stay a set of distinct rows, and under
// ThreadSanitizer no access may race.

#include "core/capture_buffer.h"
#include "core/capture_lock.h"

#include "capture_test_frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace captest;

// Bytes of plug-in memory per row. It is both the stride of the intake's array and the size given
// to Resize, and the two must agree.
constexpr uint32_t kPluginMemory = 4;

// Compares by a data byte or by plug-in memory, as the frame list would.
class ByteOrder : public CFrameSortContext {
public:
    int32_t GetColumnCount() override { return 18; }
    bool IsTextColumn(int32_t column) override { return column == 17; }
    // Columns 8 to 15 compare data bytes 0 to 7, column 17 the first plug-in byte, and the others
    // the frame number. Bytes have only 256 values, so sorting thousands of rows by them meets
    // many ties, which return 0.
    int32_t Compare(int32_t column, const CapturedFrame& a, const FrameTimeRecord& timeA, const uint8_t* memoryA,
                    const CapturedFrame& b, const FrameTimeRecord& timeB, const uint8_t* memoryB) override
    {
        uint32_t left = timeA.frameNumber, right = timeB.frameNumber;
        if (column >= 8 && column < 16) {
            left = a.data[column - 8];
            right = b.data[column - 8];
        } else if (column == 17) {
            left = memoryA[0];
            right = memoryB[0];
        }
        return left < right ? -1 : left > right ? 1 : 0;
    }
    bool CommitColumnType(int32_t, bool& isText) override
    {
        isText = false;
        return false;
    }
    uint64_t GetSortKey(int32_t, const CapturedFrame&, const FrameTimeRecord&, const uint8_t*) override { return 0; }
};

// Receive thread: batches of mixed identifiers, now and then a clear.
// Returns the row keys present since the last clear.
std::set<uint32_t> RunIntake(CCaptureBuffer& buffer, std::atomic<bool>& done, uint32_t seed)
{
    std::mt19937 random(seed);
    std::set<uint32_t> keys;
    std::vector<CMSG_T> records(500);
    std::vector<FrameTimeRecord> times(records.size());
    std::vector<uint8_t> memory(records.size() * kPluginMemory);
    uint32_t posted = 0;
    const PostMessageFn window = [&](uint32_t, uintptr_t, intptr_t) { ++posted; };
    for (int batch = 0; batch < 300; ++batch) {
        for (size_t i = 0; i < records.size(); ++i) {
            const bool remote = random() % 4 == 0;
            const uint32_t number = random() % 3000;
            const bool is29Bit = number >= 2048;
            // Numbers from 2048 up become 29-bit identifiers. The largest, 2999 * 977 = 2930023,
            // stays well inside 29 bits, so different numbers keep different identifiers.
            const uint32_t id = is29Bit ? kIdFlag29Bit | (number * 977) : number;
            records[i] = Classic(id, 8, static_cast<uint8_t>(random()), remote);
            times[i] = HardwareTime(int64_t{batch} * 100000 + int64_t(i), batch * 500u + uint32_t(i) + 1, 8);
            memory[i * kPluginMemory] = static_cast<uint8_t>(random());
            // Rebuilds the store's row key: a high bit for 29-bit identifiers, the number shifted
            // up by one, and the remote flag lowest. Identifier 5 gives 10 as a data frame and 11
            // as a remote frame, so it has two rows. At most 6000 keys can arise, far below the
            // 100000 rows reserved.
            keys.insert((is29Bit ? 0x40000000u : 0u) + ((id & kIdNumberMask) << 1) + (remote ? 1 : 0));
        }
        std::lock_guard lock(g_captureLock);
        // Batches 69, 139, 209 and 279 clear the store instead of being inserted. Their keys were
        // already added above, so the set is emptied too, under the same lock. The 20 batches
        // after the last clear decide the final rows.
        if (batch % 70 == 69) {
            buffer.Clear();
            keys.clear();
            continue;
        }
        buffer.InsertFramesEx(kRecordCmsgT, sizeof(CMSG_T), reinterpret_cast<const uint8_t*>(records.data()),
                              times.data(), memory.data(), nullptr, static_cast<uint32_t>(records.size()));
        buffer.PostFramesAvailable(window);
    }
    done = true;
    return keys;
}

// Every row key once; read like the frame list's prefetch.
void ExpectDistinctRows(CCaptureBuffer& buffer)
{
    // Counting and reading happen under one lock. A clear or insert between them would leave the
    // array with the wrong size for the rows read.
    buffer.Lock();
    uint32_t count = buffer.GetCount();
    std::vector<StaticRowInfo> infos(count);
    buffer.GetFrames(0, false, nullptr, nullptr, nullptr, infos.data(), count, nullptr);
    buffer.Unlock();
    std::set<uint32_t> keys;
    std::set<const IdLatestEntry*> entries;
    for (const StaticRowInfo& info : infos) {
        keys.insert(info.rowKey);
        entries.insert(info.entry);
    }
    ASSERT_EQ(keys.size(), infos.size()) << "a row appears twice";
    ASSERT_EQ(entries.size(), infos.size());
}

TEST(CaptureSortStress, SortingNeverRacesWithInsertion)
{
    const uint32_t seed = std::random_device{}();
    // The seed differs from run to run and is printed with a failure, so the same random choices
    // can be repeated. Thread timing still varies.
    SCOPED_TRACE("seed " + std::to_string(seed));
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.SetStaticView(true));
    ASSERT_TRUE(buffer.Resize(100000, kPluginMemory));
    buffer.SetTimeoutMarking(true);
    ByteOrder order;
    buffer.SetSortContext(&order);

    std::atomic<bool> done{false};
    std::set<uint32_t> keys;
    // The intake thread writes keys when it finishes, so the set may be read only after join.
    std::thread intake([&] { keys = RunIntake(buffer, done, seed); });

    std::mt19937 random(seed + 1);
    std::string error;
    int sorts = 0;
    // At least 20 sorts are made even if the intake finishes early, and sorting goes on for as
    // long as the intake runs.
    while (!done || sorts < 20) {
        const int32_t column = static_cast<int32_t>(random() % 20) - 1;  // -1 and 18 sort by key
        buffer.SetSelectedRow(static_cast<int32_t>(random() % 100));
        buffer.Sort(column, random() % 2, error);
        ++sorts;
        ExpectDistinctRows(buffer);
        {
            // The list refresh.
            std::lock_guard lock(g_captureLock);
            buffer.GetCount();
            buffer.ClearFramesAvailablePosted();
        }
        // The row may not exist just after a clear, so the result is ignored. The call is there to
        // change marks between sorts while frames arrive.
        buffer.ToggleMark(static_cast<int32_t>(random() % 50), nullptr, nullptr);
        buffer.MarkLateEntries(0);
        buffer.TakeRowsChanged();
    }
    intake.join();
    EXPECT_TRUE(error.empty());

    ExpectDistinctRows(buffer);
    uint32_t count = buffer.GetCount();
    std::vector<StaticRowInfo> infos(count);
    buffer.GetFrames(0, false, nullptr, nullptr, nullptr, infos.data(), count, nullptr);
    std::set<uint32_t> stored;
    for (const StaticRowInfo& info : infos)
        stored.insert(info.rowKey);
    // Comparing whole sets finds both lost rows and rows left over from before the clear, which
    // the check for distinct rows alone would miss.
    EXPECT_EQ(stored, keys) << "every identifier since the last clear has its row";
}

}  // namespace
