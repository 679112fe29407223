// The multi-line list and the number edit driven as a user drives them:
// clicks on the tree box, Enter and double-clicks, "+" and "-", typing.

#include "framelist/multi_line_list_ctrl.h"
#include "framelist/number_edit.h"

#include <QHeaderView>
#include <QTest>

class MultiLineListCtrlTest : public QObject {
    Q_OBJECT

private:
    // Two items, the second of three lines; the list shown and focused.
    void fill(CMultiLineListCtrl& list)
    {
        list.Items().SetColumns({"Description", "Value"});
        list.Items().InsertMultiLineItem(0);
        list.Items().InsertMultiLineItem(1);
        list.Items().SetItemColumnText(0, 0, "single");
        list.Items().SetItemColumnText(1, 0, "a\nb\nc");
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFocus();
    }

    static QPoint cellPoint(CMultiLineListCtrl& list, int row, int x)
    {
        return {x, list.rowViewportPosition(row) + list.rowHeight(row) / 2};
    }

private Q_SLOTS:
    void clickOnTheTreeBoxToggles()
    {
        CMultiLineListCtrl list;
        fill(list);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellPoint(list, 1, 100));
        QCOMPARE(list.Items().rowCount(), 2);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellPoint(list, 1, 6));
        QCOMPARE(list.Items().rowCount(), 4);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellPoint(list, 0, 6));  // single line: nothing
        QCOMPARE(list.Items().rowCount(), 4);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellPoint(list, 1, 6));
        QCOMPARE(list.Items().rowCount(), 2);
    }

    void enterTogglesOnceUntilTheNextDoubleClick()
    {
        CMultiLineListCtrl list;
        fill(list);
        list.setCurrentIndex(list.Items().index(1, 0));
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.Items().rowCount(), 4);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.Items().rowCount(), 4);
        // A double-click arrives after the press of its first click.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellPoint(list, 1, 100));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cellPoint(list, 1, 100));
        QCOMPARE(list.Items().rowCount(), 2);
    }

    void plusAndMinusActOnTheSelectedItem()
    {
        CMultiLineListCtrl list;
        fill(list);
        list.SelectMultiLineItem(1, true);
        QCOMPARE(list.Items().rowCount(), 4);
        QCOMPARE(list.GetSelectedItems(), QList<int>{1});
        list.selectionModel()->clearSelection();
        list.selectionModel()->select(list.Items().index(3, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClicks(&list, "-");
        QCOMPARE(list.Items().rowCount(), 2);
        QCOMPARE(list.currentIndex().row(), 1);
        QTest::keyClicks(&list, "+");
        QCOMPARE(list.Items().rowCount(), 4);
        list.selectAll();
        QCOMPARE(list.GetSelectedItems(), (QList<int>{0, 1}));
    }

    void numberEditKeepsOnlyDigitsInOrder()
    {
        CNumberEdit edit;
        edit.show();
        QTest::keyClicks(&edit, "12a3");
        QCOMPARE(edit.text(), QStringLiteral("123"));
        edit.setCursorPosition(1);
        QTest::keyClicks(&edit, "x-9");
        QCOMPARE(edit.text(), QStringLiteral("1923"));
    }
};

QTEST_MAIN(MultiLineListCtrlTest)
#include "multi_line_list_ctrl_test.moc"
