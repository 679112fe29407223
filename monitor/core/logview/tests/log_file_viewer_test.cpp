/*
 * Checks how chosen paths are sorted out and how the viewer opens logs, handles damaged ones and
 * picks up bookmarks. FakeHost stands in for the main window: it gives preset answers and records
 * questions, title, row count and sorting, which the tests compare after OpenLogFiles. The logs
 * are real files in scratch folders, and a damaged one is a file of 20 bytes, too short to be
 * read. Where a test opens twice with one viewer and host, the records add up.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "generated_logs.h"
#include "logview/log_file_names.h"
#include "logview/log_file_viewer.h"
#include "testsupport/test_folders.h"
#include "win/messagebox.h"

namespace logview {
namespace {

using processing::test::makeFrames;
using processing::test::writeLog;

// A main window that records what it was asked and answers as told.
class FakeHost final : public LogViewerHost {
public:
    // Answer to every question, so a test sets it before opening. With IDNO the loading ends at
    // the first damaged file.
    int answer = win::IDNO;
    std::vector<std::string> questions;
    // Keeps the order of the calls that change the window. Comparing the whole list also shows
    // that no further such call was made.
    std::vector<std::string> log;
    std::string title;
    std::uint32_t shownRows = 0;
    // Stays -1 until the viewer asks for a sort, so -1 after an opening means that no sorting took
    // place.
    std::int32_t sortedBy = -1;

    int Ask(const std::string& text, const std::string& caption, unsigned) override
    {
        // Caption and text are joined, so one comparison covers both.
        questions.push_back(caption + ": " + text);
        return answer;
    }
    // The fixed answers here and below let an opening go ahead, with nothing to save first.
    bool OfferSendListSave() override { return true; }
    void LoadSendList(const std::string& path) override { log.push_back("send list " + path); }
    bool AskUnsavedBitrateChanges() override { return true; }
    bool CaptureHasFrames() override { return false; }
    bool SaveCapturedFrames() override { return false; }
    std::vector<std::string> ChooseLogFiles() override { return {}; }
    void ClearFrameList() override { log.push_back("clear"); }
    void EnterViewerMode() override { log.push_back("viewer mode"); }
    void SetWaitCursor(bool) override { }
    bool AskStopLoading() override { return false; }
    void ShowFrames(CFrameStore&, std::uint32_t count) override { shownRows = count; }
    void SetTitle(const std::string& text) override { title = text; }
    std::int32_t ListColumnCount() override { return 17; }
    void SortByColumn(std::int32_t column) override { sortedBy = column; }
    void AfterOpening() override { }
    void BookmarksChanged() override { }
};

TEST(LogFileNames, PreTriggerFilesLeadTheirRecordingAndFoldersAreRefused)
{
    const auto folder = orvek::test::makeScratchFolder("names");
    // The files need to exist, as CollectLogFiles looks at the disk; missing.qrmlog is left out
    // for that reason.
    for (const char* name : {"b.qrmlog", "a.qrmlog", "a-pretrig.qrmlog", "a.txt", "list.qrmsl", "x.linlog"})
        std::ofstream(folder / name) << "x";
    const auto path = [&](const char* name) { return (folder / name).string(); };

    CollectedFiles files =
        CollectLogFiles({path("b.qrmlog"), path("a.qrmlog"), path("a-pretrig.qrmlog"), path("a.txt")}, false);
    EXPECT_EQ(files.files,
              (std::vector<std::string>{path("a-pretrig.qrmlog"), path("a.qrmlog"), path("a.txt"), path("b.qrmlog")}));
    EXPECT_FALSE(files.otherFiles || files.folder);

    // The folder is reported by a flag and the missing file is dropped without one, while the send
    // list is still returned.
    files = CollectLogFiles({path("list.qrmsl"), folder.string(), path("missing.qrmlog")}, false);
    EXPECT_EQ(files.files, (std::vector<std::string>{path("list.qrmsl")}));
    EXPECT_TRUE(files.folder);
    EXPECT_FALSE(files.otherFiles);
    files = CollectLogFiles({path("a.qrmlog"), path("x.linlog")}, true, true);
    EXPECT_TRUE(files.otherFiles);
    // Nothing is kept here, not even the part of the choice that could be opened.
    EXPECT_TRUE(files.files.empty());
    EXPECT_EQ(BookmarkPathOfLog("/logs/run.qrmlog"), "/logs/run.qrmbm");
    // A bare file name has no folder part, and no bookmark path is derived from it.
    EXPECT_EQ(BookmarkPathOfLog("run.qrmlog"), "");
}

TEST(LogFileViewer, ThreeLogsWithTheSecondDamaged)
{
    const auto folder = orvek::test::makeScratchFolder("open");
    writeLog(folder / "a.qrmlog", makeFrames(10));
    // Placed between two good logs, so the test can tell stopping at the damage from going on past
    // it.
    std::ofstream(folder / "b.qrmlog", std::ios::binary) << std::string(20, 'x');
    writeLog(folder / "c.qrmlog", makeFrames(5, 100));
    const std::vector<std::string> files = {(folder / "a.qrmlog").string(), (folder / "b.qrmlog").string(),
                                            (folder / "c.qrmlog").string()};

    {
        // The default answer stops at the damaged file.
        CLogFileViewer viewer;
        FakeHost host;
        // Sorting by column 2 is requested here, which makes the check on sortedBy below
        // meaningful.
        viewer.OpenLogFiles({files, 2, false}, host);
        EXPECT_TRUE(viewer.IsShown());
        // Just the 10 frames of a.qrmlog: the rows loaded before the damage remain on view.
        EXPECT_EQ(host.shownRows, 10u);
        // An assertion, because the entries are indexed next and a shorter list would be read past
        // its end.
        ASSERT_EQ(host.questions.size(), 2u);
        EXPECT_EQ(host.questions[0], "Lumora: Error importing file:\n" + files[1] +
                                         "\n\nUnexpected end of file / file truncated [4]\n\nDo you want to contine "
                                         "loading files?");
        // c.qrmlog was never tried, so the total is 2 although 3 files were selected.
        EXPECT_EQ(host.questions[1], "Lumora open logfiles error: Error importing 1 of 2 file(s)!\n(3 selected)\n");
        // Names the files that were tried, and the dots stand for the one left out.
        EXPECT_EQ(host.title, "Lumora - Log file viewer - [" + files[0] + "], [" + files[1] + "] ... ");
        EXPECT_EQ(host.sortedBy, -1);  // not every file loaded
        EXPECT_EQ(host.log, (std::vector<std::string>{"clear", "viewer mode"}));
    }
    {
        // A new viewer and host, so that neither the viewer mode nor the recorded questions carry
        // over from the first half.
        CLogFileViewer viewer;
        FakeHost host;
        host.answer = win::IDYES;
        viewer.OpenLogFiles({files, -1, false}, host);
        // 10 frames from a.qrmlog and 5 from c.qrmlog.
        EXPECT_EQ(host.shownRows, 15u);
        ASSERT_EQ(host.questions.size(), 2u);
        // All three files were tried this time. The added warning appears because rows from beyond
        // the damaged file are on view.
        EXPECT_EQ(host.questions[1], "Lumora open logfiles error: Error importing 1 of 3 file(s)!\n(3 selected)\n"
                                     "\n\nDisplayed data may be incomplete, corrupted or invalid!");
        // A second opening replaces the rows without entering the mode again.
        viewer.OpenLogFiles({{files[0]}, 3, false}, host);
        EXPECT_EQ(host.shownRows, 10u);
        EXPECT_EQ(host.title, "Lumora - Log file viewer - [" + files[0] + "]");
        // The single file loaded completely, so the requested column is passed on.
        EXPECT_EQ(host.sortedBy, 3);
        // Still one entry of each kind after two openings.
        EXPECT_EQ(host.log, (std::vector<std::string>{"clear", "viewer mode"}));
    }
}

TEST(LogFileViewer, RefusesQueuedFoldersAndLoadsALoneSendList)
{
    const auto folder = orvek::test::makeScratchFolder("refuse");
    std::ofstream(folder / "list.qrmsl") << "x";
    CLogFileViewer viewer;
    FakeHost host;
    viewer.OpenLogFiles({{folder.string()}, -1, false}, host);
    EXPECT_EQ(host.questions, (std::vector<std::string>{"Open logfiles: Directories not supported.\n"}));
    EXPECT_FALSE(viewer.IsShown());
    // The same viewer and host go on from the refusal. A send list is handed to the host without
    // clearing the frame list or entering viewer mode, which is why the log holds a single entry.
    viewer.OpenLogFiles({{(folder / "list.qrmsl").string()}, -1, false}, host);
    EXPECT_EQ(host.log, (std::vector<std::string>{"send list " + (folder / "list.qrmsl").string()}));
    EXPECT_FALSE(viewer.IsShown());
}

TEST(LogFileViewer, LoadsTheBookmarkFileNextToTheFirstLog)
{
    const auto folder = orvek::test::makeScratchFolder("bookmarks");
    writeLog(folder / "run.qrmlog", makeFrames(20));
    // Shares folder and base name with the log, which is how the viewer finds it without being
    // told.
    std::ofstream(folder / "run.qrmbm", std::ios::binary) << FormatBookmarkLine(4, "four") << FormatBookmarkLine(9, "");
    CLogFileViewer viewer;
    FakeHost host;
    viewer.OpenLogFiles({{(folder / "run.qrmlog").string()}, -1, false}, host);
    CBookmarkStore& bookmarks = viewer.Bookmarks();
    ASSERT_EQ(bookmarks.GetListCount(), 2);
    EXPECT_EQ(bookmarks.GetListItem(0)->remark, "four");
    // Row 5 has no bookmark, so the search moves forward to the next one at 9.
    EXPECT_EQ(bookmarks.FindNext(5, true), 9);
    std::vector<CapturedFrame> frames(20);
    // Tells GetFrames how many rows to copy, so it must not exceed the size of the vector.
    std::uint32_t count = 20;
    viewer.Store()->GetFrames(0, false, frames.data(), nullptr, nullptr, nullptr, count, nullptr);
    // The mark has to show in the frames themselves, since the frame list and the saving of
    // bookmarked frames go by this attribute.
    EXPECT_EQ(frames[4].attributes, kAttributeBookmark);
    EXPECT_EQ(frames[5].attributes, 0);
}

}  // namespace
}  // namespace logview
