/*
 * Checks how bookmarks are toggled, saved, loaded and walked through on top of a loaded log.
 * LoadedLog writes a generated log, loads it and connects store and bookmarks, and the tests then
 * compare what both sides report. A bookmark belongs to a frame's load index, while its row
 * follows the current sorting, so the two differ once the view is sorted.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "generated_logs.h"
#include "logview/bookmark_store.h"
#include "plain_sort_context.h"
#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"

namespace logview {
namespace {

using orvek::test::readFile;
using processing::test::PlainSortContext;

// The store is declared first and therefore destroyed last, after the bookmarks and the sort
// context it was given pointers to. The bookmarks are attached after EndLoad, when the rows exist.
struct LoadedLog {
    LoadedLog(const std::filesystem::path& folder, std::uint32_t frames)
    {
        processing::test::writeLog(folder / "log.qrmlog", processing::test::makeFrames(frames));
        store.SetBookmarkRows(&bookmarks);
        store.SetSortContext(&context);
        store.BeginLoad();
        store.AddLogFile((folder / "log.qrmlog").string(), nullptr, {}, nullptr);
        store.EndLoad();
        bookmarks.Attach(&store);
    }
    processing::CLogViewStore store;
    CBookmarkStore bookmarks;
    PlainSortContext context;
};

TEST(BookmarkStore, FileIsWrittenByteExactAndReadBack)
{
    const auto folder = orvek::test::makeScratchFolder("bm-file");
    LoadedLog log(folder, 40);
    // Toggled out of order on purpose: the file must list the indexes ascending. Short remarks are
    // padded with blanks, while the one of 35 characters is written whole.
    log.bookmarks.Toggle(12, false)->remark = "engine start";
    log.bookmarks.Toggle(3, false);
    log.bookmarks.Toggle(30, false)->remark = std::string(35, 'r');
    log.bookmarks.Save((folder / "a.qrmbm").string());
    EXPECT_EQ(readFile(folder / "a.qrmbm"), "         3\t                              \r\n"
                                            "        12\tengine start                  \r\n"
                                            "        30\t" +
                                                std::string(35, 'r') + "\r\n");

    // The same three bookmarks are still set here. As a repeated index toggles, a count of 3 shows
    // that loading replaces them instead of adding to them.
    log.bookmarks.Load((folder / "a.qrmbm").string(), false);
    ASSERT_EQ(log.bookmarks.GetListCount(), 3);
    EXPECT_EQ(log.bookmarks.GetListItem(1)->remark, "engine start");
    EXPECT_EQ(log.bookmarks.GetListItem(0)->remark, "");
    EXPECT_EQ(log.store.FindNextMark(-1, true, false, nullptr, nullptr), 3);
    std::array<std::string, 5> texts;
    log.bookmarks.GetRowTexts(1, texts, false);
    EXPECT_EQ(texts[0], "13");
    // Index 12 is divisible by 3 and so has a 29-bit identifier, 0x100 + 12 % 7 = 0x105.
    EXPECT_EQ(texts[2], "ID29:0x00000105");
    EXPECT_EQ(texts[3], "8");
    EXPECT_EQ(texts[4], "engine start");
}

TEST(BookmarkStore, OddLinesOfABookmarkFile)
{
    const auto folder = orvek::test::makeScratchFolder("bm-odd");
    LoadedLog log(folder, 40);
    std::ofstream(folder / "odd.qrmbm", std::ios::binary)
        << "  7\tseven\r\n"
        << "  7\tagain\r\n"  // the same index twice: toggled off again
        << "words\tat zero\r\n"  // no number: index 0
        << "-5\tnegative\r\n"
        << "99999999999\ttoo large\r\n"
        << "39\t" << std::string(600, 'x') << "\r\n"  // one long line, not two
        << "40\tbeyond the rows\r\n"
        << "21\r\n";
    log.bookmarks.Load((folder / "odd.qrmbm").string(), false);
    // Index 7 is gone after its second line, and -5, 99999999999 and 40 lie outside rows 0 to 39.
    // A line without a tab still counts, with an empty remark.
    EXPECT_EQ(log.bookmarks.BookmarkedIndexes(), (std::vector<std::int32_t>{0, 21, 39}));
    EXPECT_EQ(log.bookmarks.FindByIndex(0)->remark, "at zero");
    // 499 characters of the line are kept, and the index with its tab takes 3 of them.
    EXPECT_EQ(log.bookmarks.FindByIndex(39)->remark.size(), 499u - 3u);
    EXPECT_EQ(log.bookmarks.FindByIndex(21)->remark, "");
}

TEST(BookmarkStore, SortedViewKeepsBookmarksOnTheirFrames)
{
    const auto folder = orvek::test::makeScratchFolder("bm-sort");
    LoadedLog log(folder, 30);
    std::ofstream(folder / "s.qrmbm", std::ios::binary) << FormatBookmarkLine(2, "two") << FormatBookmarkLine(20, "");
    std::string error;
    log.store.Sort(5, true, error);
    log.bookmarks.Load((folder / "s.qrmbm").string(), true);
    log.store.ReapplyBookmarks();
    for (std::int32_t index : {2, 20}) {
        const Bookmark* bookmark = log.bookmarks.FindByIndex(index);
        ASSERT_NE(bookmark, nullptr);
        // Sorting moves the frames, so the stored row has to lead back to the index from the file.
        EXPECT_EQ(log.store.RowToIndex(bookmark->row), index);
    }
    // Next walks in load order from any row.
    const std::int32_t rowOf2 = log.bookmarks.FindByIndex(2)->row;
    const std::int32_t rowOf20 = log.bookmarks.FindByIndex(20)->row;
    EXPECT_EQ(log.bookmarks.FindNext(rowOf2, true), rowOf20);
    EXPECT_EQ(log.bookmarks.FindNext(rowOf20, true), rowOf2);
    EXPECT_EQ(log.bookmarks.FindNext(rowOf20, false), rowOf2);

    // Takes the load index and switches frame 2 off. Frame 20 is then alone, and a search
    // backwards from it comes round to itself.
    log.bookmarks.Toggle(2, true);
    EXPECT_EQ(log.bookmarks.FindNext(0, true), rowOf20);
    EXPECT_EQ(log.bookmarks.FindNext(rowOf20, false), rowOf20);
    log.bookmarks.ClearAll();
    EXPECT_EQ(log.bookmarks.GetBookmarkCount(), 0);
    // The marks must be gone from the store's rows as well as from the bookmark list.
    EXPECT_EQ(log.store.FindNextMark(-1, true, true, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace logview
