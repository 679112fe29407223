/*
 * Checks the bookmark model, the button states and the dialog against a real log file written to a
 * scratch folder. Each test builds its own MarkedLog, so edits and deletions in one do not reach
 * another. The dialog is driven by button clicks and keys, and its signals are recorded by spies.
 */
#include "generated_logs.h"
#include "logview/bookmark_dlg.h"
#include "testsupport/test_folders.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

using namespace logview;

// A log of 40 frames with bookmarks on three of them.
struct MarkedLog {
    // The log is loaded before the bookmarks are attached and toggled, since the rows 5, 12 and 30
    // must exist by then.
    MarkedLog()
    {
        const auto folder = orvek::test::makeScratchFolder("bookmark-window");
        processing::test::writeLog(folder / "a.qrmlog", processing::test::makeFrames(40));
        store.BeginLoad();
        store.AddLogFile((folder / "a.qrmlog").string(), nullptr, {}, nullptr);
        store.EndLoad();
        bookmarks.Attach(&store);
        for (int row : {5, 12, 30})
            bookmarks.ToggleRow(row);
        bookmarks.FindByIndex(12)->remark = "twelve";
    }
    // Declared before bookmarks, which refers to it, and so destroyed after it.
    processing::CLogViewStore store;
    CBookmarkStore bookmarks;
};

QPushButton* button(CBookmarkDlg& dialog, int id)
{
    return qobject_cast<QPushButton*>(dialog.Control(id));
}

}  // namespace

class BookmarkDlgTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsTheBookmarksWithTheirTexts()
    {
        MarkedLog log;
        BookmarkListModel model;
        model.SetStore(&log.bookmarks, false);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Remark"));
        // Indexes count from 0 but the Frame column from 1, so index 12 reads "13".
        QCOMPARE(model.index(1, 0).data().toString(), QString("13"));
        QCOMPARE(model.index(1, 2).data().toString(), QString("ID29:0x00000105"));
        QCOMPARE(model.index(1, 4).data().toString(), QString("twelve"));
        // The blanks and the tab around the text are there to be trimmed.
        QVERIFY(model.setData(model.index(0, 4), QString("  engine start \t"), Qt::EditRole));
        QCOMPARE(log.bookmarks.FindByIndex(5)->remark, std::string("engine start"));
        QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));

        log.bookmarks.SetModeAndClear(true);
        // The store was changed behind the model's back, so the reset is needed before counting.
        model.Refresh();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QString("list in stop/pause"));
        QVERIFY(!(model.flags(model.index(0, 4)) & Qt::ItemIsEditable));
    }

    void buttonsFollowTheList()
    {
        MarkedLog log;
        BookmarkButtons states = BookmarkButtonStates(&log.bookmarks, false);
        QVERIFY(states.next && states.previous && states.clearAll && states.save && states.load);
        QVERIFY(!states.remove);
        // Toggling a marked row unmarks it, which leaves row 30 alone.
        log.bookmarks.ToggleRow(5);
        log.bookmarks.ToggleRow(12);
        states = BookmarkButtonStates(&log.bookmarks, true);
        QVERIFY(!states.next && !states.previous);  // one bookmark
        QVERIFY(states.remove && states.clearAll);
    }

    void nextWrapsAndSelectingMovesTheFrameList()
    {
        MarkedLog log;
        CBookmarkDlg dialog;
        dialog.SetStore(&log.bookmarks, false);
        dialog.show();
        QSignalSpy rows(&dialog, &CBookmarkDlg::selectBookmarkRow);
        // With nothing selected, four steps over three bookmarks visit 5, 12, 30 and 5.
        for (int i = 0; i < 4; ++i)
            button(dialog, 1508)->click();
        QCOMPARE(rows.count(), 4);
        QCOMPARE(rows.at(0).at(0).toInt(), 5);
        QCOMPARE(rows.at(2).at(0).toInt(), 30);
        QCOMPARE(rows.at(3).at(0).toInt(), 5);  // past the last, the first again
        // Stepping back from the first row wraps to the last, so 30 is the one deleted below.
        button(dialog, 1165)->click();
        QCOMPARE(rows.count(), 5);
        QCOMPARE(rows.at(4).at(0).toInt(), 30);

        QSignalSpy changed(&dialog, &CBookmarkDlg::bookmarksChanged);
        button(dialog, 1509)->click();  // deletes the selected one, unmarking its frame
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.bookmarks.BookmarkedIndexes(), (std::vector<std::int32_t>{5, 12}));
        // Frame 30 held the last mark after 13; finding none shows that the log's own mark went
        // too, not just the list entry.
        QCOMPARE(log.store.FindNextMark(13, true, false, nullptr, nullptr), -1);

        QSignalSpy hidden(&dialog, &CBookmarkDlg::windowHidden);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!dialog.isVisible());
    }
};

// Provides the QApplication that the widgets need.
QTEST_MAIN(BookmarkDlgTest)
#include "bookmark_dlg_test.moc"
