// The splitter, the status bar, the time filter edit and the level icon.
#include "widgets/filter_edit.h"
#include "widgets/level_icon.h"
#include "widgets/monitor_status_bar.h"
#include "widgets/splitter_ctrl.h"
#include "widgets/toolbar_ex.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <map>

namespace {

using Profile = std::map<QString, int>;

// Both hooks keep a reference to the profile, so it must outlive the splitter. The tests declare
// it before the window that owns the splitter, which is therefore destroyed first. The hooks are
// set before CreateSplitter so that a stored position can be found there; a missing entry yields
// the fallback, as on a first start. The minimums are 30 for the first pane and 40 for the second.
CSplitterCtrl* makeSplitter(QWidget* window, Profile& profile, int style, int id)
{
    auto* splitter = new CSplitterCtrl(window);
    splitter->readProfile = [&profile](const QString& section, const QString& entry, int fallback) {
        const auto found = profile.find(section + "/" + entry);
        return found == profile.end() ? fallback : found->second;
    };
    splitter->writeProfile = [&profile](const QString& section, const QString& entry, int value) {
        profile[section + "/" + entry] = value;
    };
    splitter->resize(400, 300);
    splitter->CreateSplitter(style, new QWidget, new QWidget, id, 30, 40);
    return splitter;
}

}  // namespace

class SmallWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitterKeepsTheSecondPaneAndRemembersIt()
    {
        Profile profile;
        QWidget window;
        CSplitterCtrl* below = makeSplitter(&window, profile, CSplitterCtrl::kOneAboveOther, 0);
        CSplitterCtrl* beside = makeSplitter(&window, profile, CSplitterCtrl::kSideBySide, 1);
        QCOMPARE(below->SecondPaneSize(), 80);  // twice the second minimum on a first start
        QCOMPARE(beside->SecondPaneSize(), 60);  // twice the first minimum, anchored right
        // Growing the splitter must give all the new room to the first pane: 200 more pixels of
        // height here and 300 more of width below.
        below->resize(400, 500);
        beside->resize(700, 300);
        QCOMPARE(below->SecondPaneSize(), 80);
        QCOMPARE(beside->SecondPaneSize(), 60);

        // The pane was 60 wide, less than the new minimum, so showing it again has to widen it to
        // 100.
        beside->m_nMinRightWidth = 100;
        beside->HideRightPane();
        QVERIFY(beside->SecondPaneHidden());
        beside->ShowRightPane();
        QCOMPARE(beside->SecondPaneSize(), 100);

        // The position counts from the top, so 380 of 500 leaves 120 for the bottom pane.
        below->SetSplitPosition(500 - 120);
        QCOMPARE(below->SecondPaneSize(), 120);
        delete below;
        delete beside;
        // What is stored is the size of the second pane, 120, and not the split position 380.
        // Section and entry depend on the style, and the id ends the section name, so the two
        // splitters do not share a value.
        QCOMPARE(profile[QStringLiteral("split_h0/HorizSplitPos")], 120);
        QCOMPARE(profile[QStringLiteral("split_v1/VertSplitPos")], 100);
        // Same style and id, so the new splitter reads 120 back instead of starting at 80.
        CSplitterCtrl* again = makeSplitter(&window, profile, CSplitterCtrl::kOneAboveOther, 0);
        QCOMPARE(again->SecondPaneSize(), 120);
    }

    void draggingStopsAtTheMinimumsAndEscapeCancels()
    {
        Profile profile;
        QWidget window;
        CSplitterCtrl* splitter = makeSplitter(&window, profile, CSplitterCtrl::kOneAboveOther, 0);
        // The threshold lies between the minimum of 40 and the 50 reached later, so the drags
        // below end on both sides of it.
        splitter->m_nHideThreshold = 45;
        QSignalSpy reported(splitter, &CSplitterCtrl::bottomPaneOpen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSplitterHandle* handle = splitter->handle(1);
        // Only the difference between the two positions counts; a negative one moves the handle up
        // and enlarges the bottom pane. The move event is built by hand to carry the held left
        // button, and Escape has to arrive before the release to cancel the drag.
        const auto drag = [&](int down, int to, bool cancel) {
            QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 1));
            QMouseEvent move(QEvent::MouseMove, QPoint(5, 1 + to - down), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(handle, &move);
            if (cancel)
                QTest::keyClick(handle, Qt::Key_Escape);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 1 + to - down));
        };
        const int before = splitter->SecondPaneSize();
        drag(0, -100, true);
        QCOMPARE(splitter->SecondPaneSize(), before);
        // Drops whatever was reported so far, so that the counts below start with the next drag.
        reported.clear();
        drag(0, 290, false);  // far below the bottom: stops at the bottom pane's minimum
        QCOMPARE(splitter->SecondPaneSize(), 40);
        QCOMPARE(reported.count(), 1);
        // The pane ends at 40, below the threshold of 45, and is reported as not open. The next
        // drag brings it to 50 and is reported as open.
        QCOMPARE(reported.at(0).at(0).toBool(), false);
        drag(0, -10, false);
        QCOMPARE(splitter->SecondPaneSize(), 50);
        QCOMPARE(reported.last().at(0).toBool(), true);
        // A drag that moves the handle is reported even if the pane stays open; one that ends
        // where it began is not.
        drag(0, -1, false);
        QCOMPARE(reported.count(), 3);
        drag(0, 0, false);
        QCOMPARE(reported.count(), 3);
        // Neither hiding the pane from code nor resizing the splitter counts as a drag, so the
        // count stays at 3.
        splitter->HideBottomPane();
        splitter->resize(400, 350);
        QCOMPARE(reported.count(), 3);
    }

    void statusBarReportsClicksOutsideTheFirstPartsEdge()
    {
        CMonitorStatusBar bar({156, 294, 384, 528, 565, 605, 705}, nullptr);
        bar.resize(900, 24);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy clicked(&bar, &CMonitorStatusBar::paneClicked);
        QLabel* first = bar.Pane(0);
        // A click 5 pixels from the right edge of the first part is ignored, while one further in
        // is reported with the 0-based index of the part.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 5, 5));
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, 5));
        QTest::mouseClick(bar.Pane(5), Qt::LeftButton, {}, QPoint(3, 5));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(0).toInt(), 0);
        QCOMPARE(clicked.at(1).at(0).toInt(), 5);
        QCOMPARE(bar.Pane(5)->toolTip(), QStringLiteral("Toggle CAN IDs DEC/HEX"));
        // The bus text belongs to part 1 alone; part 2 must stay without a tool tip.
        bar.SetBusTipText(QStringLiteral("Bus: 12%"));
        QCOMPARE(bar.Pane(1)->toolTip(), QStringLiteral("Bus: 12%"));
        QCOMPARE(bar.Pane(2)->toolTip(), QString());
    }

    void filterEditTakesAtMostTwoColons()
    {
        CFilterEdit edit;
        // The letters and the third colon are dropped as they are typed, while the digits around
        // them stay. Backspace still has to get through the filter.
        QTest::keyClicks(&edit, "12:3a4:56:7x");
        QCOMPARE(edit.text(), QStringLiteral("12:34:567"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("12:34:56"));
        edit.clear();
        edit.insert(QStringLiteral("a:b:c:d"));  // pasted text is not filtered
        QCOMPARE(edit.text(), QStringLiteral("a:b:c:d"));
    }

    void levelIconDrawsItsBarAlongTheBottom()
    {
        CLevelIconStatic icon;
        icon.resize(16, 16);
        // At this size each level takes one row, so level 5 colours rows 11 to 15 and leaves row
        // 10 alone.
        icon.SetLevel(5);
        const QImage image = icon.grab().toImage();
        QCOMPARE(QColor(image.pixel(8, 15)), CLevelIconStatic::LevelColor());
        QCOMPARE(QColor(image.pixel(8, 11)), CLevelIconStatic::LevelColor());
        QVERIFY(QColor(image.pixel(8, 10)) != CLevelIconStatic::LevelColor());
        QCOMPARE(CLevelIconStatic::LevelColor(), QColor(0, 128, 255));
    }

    void toolbarControlsTakeTheirButtonsPlaces()
    {
        CToolBarEx first;
        CToolBarEx second;
        // The number after the first nine characters comes from a counter shared by the whole
        // process, so only the difference between two bars is certain.
        QCOMPARE(second.StateValueName().mid(9).toInt(), first.StateValueName().mid(9).toInt() + 1);
        first.AddCommand(100, QStringLiteral("Cycle"));
        auto* placed = first.InsertControl(new QLineEdit, 100);
        // No command 200 exists, so the label is kept as a child of the bar but must stay hidden
        // even when the bar is shown.
        auto* homeless = first.InsertControl(new QLabel(QStringLiteral("x")), 200);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(placed->isVisible());
        QVERIFY(!homeless->isVisible());
        first.setOrientation(Qt::Vertical);
        // The check is repeated for a while because the bar may update its widgets only once
        // events are processed. The test leaves m_bHideControlsOnVertical alone and so relies on
        // it being set by default.
        QTRY_VERIFY(!placed->isVisible());
        first.setOrientation(Qt::Horizontal);
        QTRY_VERIFY(placed->isVisible());
        first.SetIconOptions(1);
        QCOMPARE(first.iconSize(), QSize(24, 24));
        first.SetTextOptions(2);
        QCOMPARE(first.toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
};

QTEST_MAIN(SmallWidgetsTest)
#include "small_widgets_test.moc"
