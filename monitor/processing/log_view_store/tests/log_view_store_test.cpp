/*
 * Exercises CLogViewStore from loading files to sorting, marking and reading rows back. Most tests
 * write recordings into a scratch folder with the generated-log helpers, load them between
 * BeginLoad and EndLoad, and compare what GetFrames returns with the generated frames. Rows are
 * addressed in two ways, by current row and by load index; the two agree until a sort moves the
 * rows. The sorting test also attaches a bookmark fake and a sort context, through which the store
 * reports moved rows and asks about columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "generated_logs.h"
#include "plain_sort_context.h"
#include "testsupport/test_folders.h"
#include "processing/log_view_store.h"

namespace processing::test {
namespace {

// Keeps bookmark positions in a plain map, so a test can see where the store moved each one. The
// key is the load index, which stays fixed while the row changes with sorting.
class FakeBookmarks final : public BookmarkRows {
public:
    std::map<std::int32_t, std::int32_t> rows;  // load index -> row
    std::vector<std::int32_t> BookmarkedIndexes() const override
    {
        std::vector<std::int32_t> indexes;
        for (const auto& [index, row] : rows)
            indexes.push_back(index);
        return indexes;
    }
    bool SetRow(std::int32_t index, std::int32_t row) override
    {
        // find is used instead of operator[], which would add an entry for an index that has no
        // bookmark.
        auto found = rows.find(index);
        if (found == rows.end())
            return false;
        found->second = row;
        return true;
    }
    bool ResetRows() override
    {
        bool changed = false;
        for (auto& [index, row] : rows) {
            // Tested before the row is overwritten, and accumulated, so one moved bookmark is
            // enough to report a change.
            changed = changed || row != index;
            row = index;
        }
        return changed;
    }
};

struct Row {
    CapturedFrame frame;
    FrameTimeRecord time;
};

// Reads the whole store in its current order, with payloads. Frames and times arrive in two
// parallel arrays and are paired by position.
std::vector<Row> readAll(CLogViewStore& store)
{
    std::vector<Row> rows(store.GetCount());
    std::vector<CapturedFrame> frames(rows.size());
    std::vector<FrameTimeRecord> times(rows.size());
    // Goes in as the room available and comes back as the number of rows delivered. Shrinking the
    // result to it lets a caller notice missing rows.
    std::uint32_t count = static_cast<std::uint32_t>(rows.size());
    store.GetFrames(0, true, frames.data(), times.data(), nullptr, nullptr, count, nullptr);
    rows.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        rows[i] = Row{frames[i], times[i]};
    return rows;
}

std::vector<std::uint32_t> frameNumbers(CLogViewStore& store)
{
    std::vector<std::uint32_t> numbers;
    for (const Row& row : readAll(store))
        numbers.push_back(row.time.frameNumber);
    return numbers;
}

// Runs one complete load and returns true if every file loaded. When error is given, it holds the
// text of the last file, not of the first failure.
bool load(CLogViewStore& store, const std::vector<std::filesystem::path>& paths, std::string* error = nullptr)
{
    store.BeginLoad();
    bool all = true;
    for (const auto& path : paths) {
        bool aborted = false;
        std::string text;
        // AddLogFile stands left of && so that later files are still added after one has failed.
        all = store.AddLogFile(path.string(), &aborted, {}, &text) && all;
        if (error)
            *error = text;
    }
    store.EndLoad();
    return all;
}

// Opening the stream empties an existing file, so the same path can be reused from case to case;
// an empty vector leaves a file of zero bytes.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Uses two recordings to cover the numbering across files, and then reads windows that reach the
// end of the store.
TEST(LogViewStore, ReadsBackFramesAndTimesOfGeneratedLogs)
{
    const auto folder = orvek::test::makeScratchFolder("logview");
    const auto first = makeFrames(2500, 1);
    // The frames are numbered 7, 8 and 9; the middle number is then cleared, so the expected 8 has
    // to come from counting on from 7.
    auto second = makeFrames(3, 7, 1710000000);
    second[1].time.frameNumber = 0;  // continues from the frame before
    writeLog(folder / "a.qrmlog", first);
    writeLog(folder / "b.qrmlog", second);

    CLogViewStore store;
    ASSERT_TRUE(load(store, {folder / "a.qrmlog", folder / "b.qrmlog"}));
    EXPECT_EQ(store.GetKind(), 13u);
    ASSERT_EQ(store.GetCount(), 2503u);
    const std::vector<Row> rows = readAll(store);
    ASSERT_EQ(rows.size(), 2503u);
    for (std::uint32_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(rows[i].frame.id, first[i].frame.id);
        EXPECT_EQ(0, std::memcmp(rows[i].frame.data, first[i].frame.data, 8));
        EXPECT_EQ(rows[i].time.seconds, first[i].time.seconds);
        EXPECT_EQ(rows[i].time.milliseconds, first[i].time.milliseconds);
        EXPECT_EQ(rows[i].time.frameNumber, first[i].time.frameNumber);
        EXPECT_EQ(rows[i].time.delta, 1000);
    }
    // The second recording keeps its own numbers; a 0 continues from the last.
    EXPECT_EQ(rows[2500].time.frameNumber, 7u);
    EXPECT_EQ(rows[2501].time.frameNumber, 8u);
    EXPECT_EQ(rows[2502].time.frameNumber, 9u);
    EXPECT_NE(store.GetHeaderText().find("[F1] Source:"), std::string::npos);
    EXPECT_NE(store.GetHeaderText().find("b.qrmlog"), std::string::npos);

    // A window in the middle, with only the 16-byte head when payloads are not asked.
    std::vector<CapturedFrame> frames(10);
    // The fill byte shows whether GetFrames writes past the head: data[8] lies beyond it and must
    // still be 0xEE afterwards.
    for (CapturedFrame& frame : frames)
        frame.data[8] = 0xEE;
    std::uint32_t count = 10;
    store.GetFrames(2498, false, frames.data(), nullptr, nullptr, nullptr, count, nullptr);
    // Of the 2503 rows, 2498 to 2502 remain, so the requested 10 become 5.
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(frames[0].id, first[2498].frame.id);
    EXPECT_EQ(frames[0].data[8], 0xEE);
    count = 1;
    // A start just behind the last row delivers nothing and sets the count to 0.
    store.GetFrames(2503, true, frames.data(), nullptr, nullptr, nullptr, count, nullptr);
    EXPECT_EQ(count, 0u);
}

// Derives damaged files from one good log of four frames and checks the error text together with
// the number of rows that survive.
TEST(LogViewStore, LoadErrorsNameTheFaultAndKeepEarlierRows)
{
    const auto folder = orvek::test::makeScratchFolder("logview-errors");
    writeLog(folder / "good.qrmlog", makeFrames(4));
    const std::vector<std::uint8_t> good = readBytes(folder / "good.qrmlog");
    const std::size_t header = 2093;
    // Offset of the first frame record. This relies on the four 38-byte records being the last
    // thing in the file.
    const std::size_t frames = good.size() - 4 * 38;

    // Appends one record whose stated size and actual byte count are chosen separately, so they
    // can contradict each other. Type and size are stored low byte first: a size of 20000 (0x4E20)
    // becomes 20 4E 00 00 at bytes 2 to 5. bytes must be at least 6 to hold both fields.
    auto withRecordAfterFrames = [&](std::uint16_t type, std::uint32_t size, std::size_t bytes) {
        std::vector<std::uint8_t> file = good;
        std::vector<std::uint8_t> record(bytes, 0);
        record[0] = static_cast<std::uint8_t>(type);
        record[1] = static_cast<std::uint8_t>(type >> 8);
        for (int k = 0; k < 4; ++k)
            record[2 + k] = static_cast<std::uint8_t>(size >> (8 * k));
        file.insert(file.end(), record.begin(), record.end());
        return file;
    };
    // Drops everything before the first frame, so the file begins with a frame record where a
    // header is expected.
    std::vector<std::uint8_t> frameFirst(good.begin() + static_cast<std::ptrdiff_t>(frames), good.end());
    std::vector<std::uint8_t> badVersion = good;
    // Clears the eight bytes 1315 to 1322, which the loader rejects as version information.
    std::fill(badVersion.begin() + 1315, badVersion.begin() + 1323, 0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool loads;
        const char* error;
        std::uint32_t rows;
    };
    // Cutting 10 bytes damages just the fourth frame, so 3 rows remain. The appended records come
    // after four intact frames and leave 4 rows. The CAN FD record states 98 bytes but has 50,
    // whereas the unknown type has its full 60 and is passed over without an error.
    const std::vector<Case> cases = {
        {"empty", {}, true, "", 0},
        {"twenty bytes", std::vector<std::uint8_t>(20, 1), false, "Unexpected end of file / file truncated [4]", 0},
        {"frame first", frameFirst, false, "Invalid header at the beginning of the file.", 0},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + header - 100), false,
         "Unexpected end of file / file truncated [9]", 0},
        {"bad version", badVersion, false, "Invalid version info in header (zero or ones).", 0},
        {"cut frame", std::vector<std::uint8_t>(good.begin(), good.end() - 10), false,
         "Unexpected end of file / file truncated [4]", 3},
        {"huge record", withRecordAfterFrames(5, 20000, 38), false, "Bad header length", 4},
        {"record below 38", withRecordAfterFrames(5, 20, 38), false, "Unexpected end of file / file truncated [5]", 4},
        {"cut CAN FD record", withRecordAfterFrames(16, 98, 50), false, "Unexpected end of file / file truncated [9]",
         4},
        {"unknown record skipped", withRecordAfterFrames(9, 60, 60), true, "", 4},
    };
    // One store serves the whole table. The row counts hold only because BeginLoad discards the
    // rows of the case before.
    CLogViewStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder / "case.qrmlog", c.bytes);
        store.BeginLoad();
        std::string error;
        bool aborted = false;
        EXPECT_EQ(store.AddLogFile((folder / "case.qrmlog").string(), &aborted, {}, &error), c.loads);
        store.EndLoad();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(store.GetCount(), c.rows);
        EXPECT_FALSE(aborted);
    }
    std::string error;
    store.BeginLoad();
    // Passes no abort flag and, unlike the table above, checks just that some error text is given.
    EXPECT_FALSE(store.AddLogFile((folder / "missing.qrmlog").string(), nullptr, {}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(LogViewStore, PreTriggerFileAndMainFileGiveTheTriggerFrameOnce)
{
    const auto folder = orvek::test::makeScratchFolder("logview-pretrig");
    const auto frames = makeFrames(10, 1);
    const std::vector<GeneratedFrame> before(frames.begin(), frames.begin() + 5);
    // before holds frames 1 to 5 and after 5 to 10, so eleven records are written but ten rows are
    // expected.
    const std::vector<GeneratedFrame> after(frames.begin() + 4, frames.end());  // opens with frame 5 again
    writePreTriggerPair(folder / "run.qrmlog", before, after);

    CLogViewStore store;
    ASSERT_TRUE(load(store, {folder / "run-pretrig.qrmlog", folder / "run.qrmlog"}));
    EXPECT_EQ(frameNumbers(store), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Sorts by several columns in turn, following the bookmarks and deltas along the way, and then
// removes the sorting.
TEST(LogViewStore, SortThenUnsortRestoresLoadOrderAndBookmarkRows)
{
    const auto folder = orvek::test::makeScratchFolder("logview-sort");
    writeLog(folder / "a.qrmlog", makeFrames(300));
    CLogViewStore store;
    FakeBookmarks bookmarks;
    PlainSortContext context;
    store.SetBookmarkRows(&bookmarks);
    store.SetSortContext(&context);
    ASSERT_TRUE(load(store, {folder / "a.qrmlog"}));
    const std::vector<std::uint32_t> loadOrder = frameNumbers(store);
    // Nothing is sorted yet, so row and load index are the same number and can be used for both
    // the mark and the bookmark entry.
    for (std::int32_t index : {3, 150, 299}) {
        ASSERT_TRUE(store.ToggleMark(index, nullptr, nullptr));
        bookmarks.rows[index] = index;
    }

    std::string error;
    store.Sort(5, false, error);  // identifier
    ASSERT_EQ(error, "");
    EXPECT_EQ(store.GetSortLevelCount(), 1u);
    std::vector<Row> rows = readAll(store);
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(rows[i - 1].frame.id, rows[i].frame.id);
    // A loaded delta refers to the frame before it in load order, which a sort no longer keeps as
    // the neighbour.
    EXPECT_EQ(rows[0].time.delta, kDeltaUnavailable);
    EXPECT_NE(store.TakeChangeFlags() & kLogViewDeltasUnavailable, 0u);
    // The map rows were set to the load indexes above, so they match here only if the store
    // reported the new positions. The bookmark attribute has to travel with the frame as well.
    for (const auto& [index, row] : bookmarks.rows) {
        EXPECT_EQ(store.RowToIndex(row), index);
        EXPECT_NE(rows[static_cast<std::size_t>(row)].frame.attributes & kAttributeBookmark, 0);
    }

    // Attribute rank next: within equal ranks the identifiers stay in order.
    store.Sort(6, false, error);
    rows = readAll(store);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // XOR leaves the bits in which the identifiers differ, and the mask keeps the 29-bit flag.
        // 0x101 and 0x104 therefore share a rank, while 0x101 and a flagged 0x103 do not.
        const bool sameRank = ((rows[i - 1].frame.id ^ rows[i].frame.id) & kIdFlag29Bit) == 0;
        ASSERT_TRUE(!sameRank || rows[i - 1].frame.id <= rows[i].frame.id);
    }
    store.Sort(0, true, error);  // frame number, descending: load order first, then reversed
    const std::vector<std::uint32_t> descending = frameNumbers(store);
    EXPECT_TRUE(std::equal(descending.begin(), descending.end(), loadOrder.rbegin()));

    store.RecalculateDeltas();
    // The first two rows are now frames 300 and 299, still one millisecond apart; the delta is
    // positive although time runs backwards.
    EXPECT_EQ(readAll(store)[1].time.delta, 1000);

    // Column -1 removes the sort levels. Load order, the loaded deltas and the bookmark rows must
    // all return.
    store.Sort(-1, false, error);
    EXPECT_EQ(store.GetSortLevelCount(), 0u);
    EXPECT_EQ(frameNumbers(store), loadOrder);
    EXPECT_EQ(readAll(store)[5].time.delta, 1000);
    for (const auto& [index, row] : bookmarks.rows)
        EXPECT_EQ(row, index);
}

// Sets a single mark at load index 20 of 50 rows and searches for it from both sides, with and
// without wrapping round.
TEST(LogViewStore, MarksAreFoundAndToggledByLoadIndex)
{
    const auto folder = orvek::test::makeScratchFolder("logview-marks");
    writeLog(folder / "a.qrmlog", makeFrames(50));
    CLogViewStore store;
    ASSERT_TRUE(load(store, {folder / "a.qrmlog"}));

    EXPECT_EQ(store.FindNextMark(-1, true, true, nullptr, nullptr), -1);
    FrameHeader header{};
    FrameTimeRecord time{};
    // Load index 20 is the 21st frame, and numbering starts at 1, hence frame number 21 below.
    ASSERT_TRUE(store.ToggleMarkByIndex(20, &header, &time));
    EXPECT_EQ(header.attributes, kAttributeBookmark);
    EXPECT_EQ(time.frameNumber, 21u);
    // These searches run forward with wrapping. From 49 the search continues at the top, and from
    // 20 it comes back to the mark it started on.
    for (std::int32_t start : {-1, 0, 20, 49})
        EXPECT_EQ(store.FindNextMark(start, true, true, nullptr, nullptr), 20) << start;
    // Searching backward, -1 starts from the end of the rows, so the mark is found without
    // wrapping.
    EXPECT_EQ(store.FindNextMark(-1, false, false, nullptr, nullptr), 20);
    // Without wrapping, direction decides: from 25 the mark lies behind, so just the backward
    // search finds it, and from 10 the backward search misses it.
    EXPECT_EQ(store.FindNextMark(25, true, false, nullptr, nullptr), -1);
    EXPECT_EQ(store.FindNextMark(25, false, false, nullptr, nullptr), 20);
    EXPECT_EQ(store.FindNextMark(10, false, false, nullptr, nullptr), -1);

    EXPECT_FALSE(store.ToggleMarkByIndex(-1, nullptr, nullptr));
    // The last valid index is 49, so 50 is the first one refused.
    EXPECT_FALSE(store.ToggleMarkByIndex(50, nullptr, nullptr));
    EXPECT_FALSE(store.ToggleMark(50, nullptr, nullptr));
    // ToggleMark returns the new state, so false means the mark was removed here, whereas for row
    // 50 it means there is no such row. Hence the search that follows.
    EXPECT_FALSE(store.ToggleMark(20, nullptr, nullptr));  // now unmarked
    EXPECT_EQ(store.FindNextMark(-1, true, true, nullptr, nullptr), -1);
}

TEST(LogViewStore, TextLogsAreImportedByContentOrName)
{
    const auto folder = orvek::test::makeScratchFolder("logview-text");
    // A text log under the binary extension, so the loader has to recognise it by its content. The
    // header lines start with "[" and the two frame lines are separated by tabs.
    const std::string frameLines = "[--] ----------------------------------------------\r\n"
                                   "[--] Lumora Logfile Header (created)\r\n"
                                   "[--] ----------------------------------------------\r\n"
                                   "[F1] Source:                  \tx.qrmlog\r\n"
                                   "[SC] Controller:              \tSJA1000,16.0 MHz (Transceiver 3)\r\n"
                                   "[--] ----------------------------------------------\r\n"
                                   "1\t\t12:00:00\t001\t0.000\t\t256\t100\t\t2\t01\t02\r\n"
                                   "2\t\t12:00:00\t002\t0.001\t\t257\t101\t\t1\t03\r\n";
    std::ofstream(folder / "log.qrmlog", std::ios::binary) << frameLines;
    writeLog(folder / "binary.txt", makeFrames(2));

    // The import's binary copy goes to the temporary folder and must not stay there.
    const auto tempFolder = folder / "tmp";
    std::filesystem::create_directories(tempFolder);
    // Stays in force until the test ends, so both loads below put their temporary files where the
    // test can look for them.
    const orvek::test::TempFolderOverride temporaries(tempFolder);

    CLogViewStore store;
    std::string error;
    ASSERT_TRUE(load(store, {folder / "log.qrmlog"}, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
    ASSERT_EQ(store.GetCount(), 2u);
    const std::vector<Row> rows = readAll(store);
    // The frame line gives the identifier as decimal 256 and as hexadecimal 100.
    EXPECT_EQ(rows[0].frame.id, 0x100u);
    EXPECT_EQ(rows[1].frame.data[0], 0x03);
    EXPECT_NE(store.ControllerType(), 255);
    // The header text must name the text file that was loaded, not the temporary binary copy.
    EXPECT_NE(store.GetHeaderText().find((folder / "log.qrmlog").string()), std::string::npos);

    // A binary log named .txt goes to the text import, which finds no frame in it.
    EXPECT_TRUE(load(store, {folder / "binary.txt"}, &error)) << error;
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
}

}  // namespace
}  // namespace processing::test
