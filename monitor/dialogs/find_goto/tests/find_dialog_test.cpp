// The Find and Go to dialogs driven as a user drives them, offscreen.

#include "dialogs/control_name.h"
#include "dialogs/find_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Looks a control up by its number, since the named constants are private to the dialog's source
// file. The result is null when the control is of another type than asked for.
template <typename Widget>
Widget* control(const QWidget& dialog, int id)
{
    return qobject_cast<Widget*>(FindControl(&dialog, id));
}

}  // namespace

class FindDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One dialog serves the whole test, so each step builds on the fields and the previous search
    // left by the steps before it.
    void typedFieldsAreNormalisedAndSearched()
    {
        CFindDlg dialog;
        // Together with the ignore entry these five titles give six entries, so index 5 is
        // "Description", column 4.
        dialog.SetColumns({"No", "Trigger", "Time", "RelTime", "Description"}, 5);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* findNext = control<QPushButton>(dialog, 1);
        // No kind of search is ticked yet, so there is nothing to look for.
        QVERIFY(!findNext->isEnabled());
        QTest::keyClicks(control<QLineEdit>(dialog, 1127), "200");
        QVERIFY(control<QCheckBox>(dialog, 1079)->isChecked());  // typing switches the frame search on
        QVERIFY(findNext->isEnabled());
        QTest::keyClicks(control<QLineEdit>(dialog, 1128), "100");
        QTest::keyClicks(control<QLineEdit>(dialog, 1146), "0xFFFF");
        QTest::keyClicks(control<QLineEdit>(dialog, 1130), "ab");
        QCOMPARE(control<QLineEdit>(dialog, 1130)->text(), QStringLiteral("AB"));

        QSignalSpy commands(&dialog, &CFindDlg::command);
        findNext->click();
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().first().toInt(), finddlg::kFindNextCommand);
        // The click has only sent the command. This call evaluates the fields, as a receiver of
        // the command would.
        QVERIFY(dialog.UpdateCriteria());
        QCOMPARE(control<QLineEdit>(dialog, 1127)->text(), QStringLiteral("100"));
        QCOMPARE(control<QLineEdit>(dialog, 1128)->text(), QStringLiteral("200"));
        QCOMPARE(control<QLineEdit>(dialog, 1146)->text(), QStringLiteral("0x7FF"));
        QCOMPARE(dialog.Criteria().idFrom, 100u);
        QCOMPARE(dialog.Criteria().dataValue[0], std::uint8_t(0xAB));
        // The normalised texts written back give the same values again, so they do not count as a
        // new change.
        QVERIFY(!dialog.UpdateCriteria());

        // A column chosen enables its contains box and the text search;
        // closing keeps the change for the next search.
        auto* column = control<QComboBox>(dialog, 1254);
        QCOMPARE(column->itemText(0), QStringLiteral("<ignore>"));
        column->setCurrentIndex(5);
        // Setting the index from code does not send activated, so the test sends it to run the
        // handler a user's choice would run.
        Q_EMIT column->activated(5);
        QVERIFY(control<QComboBox>(dialog, 1259)->isEnabled());
        QVERIFY(control<QCheckBox>(dialog, 1266)->isChecked());
        control<QComboBox>(dialog, 1259)->setEditText(QStringLiteral("engine"));
        control<QPushButton>(dialog, 2)->click();
        QVERIFY(!dialog.isVisible());
        // The dialog is hidden now, so this returns the change stored on closing, and the next
        // call returns false.
        QVERIFY(dialog.UpdateCriteria());
        QVERIFY(!dialog.UpdateCriteria());
        QCOMPARE(dialog.Criteria().texts[0].column, 4);
        QCOMPARE(dialog.Criteria().texts[0].pattern, std::string("engine"));

        // "RTR" shows Len 0; "&Reset dialog" empties the fields.
        dialog.show();
        control<QCheckBox>(dialog, 1148)->click();
        QCOMPARE(control<QLineEdit>(dialog, 1129)->text(), QStringLiteral("0"));
        // Reset also sets the column back to the ignore entry, which is why the contains box is
        // disabled again below.
        control<QPushButton>(dialog, 1244)->click();
        QVERIFY(control<QLineEdit>(dialog, 1127)->text().isEmpty());
        QVERIFY(!control<QCheckBox>(dialog, 1079)->isChecked());
        QVERIFY(!control<QComboBox>(dialog, 1259)->isEnabled());
    }

    void goToDisablesFrameNumbersInTheStaticView()
    {
        CGotoDlg dialog;
        dialog.SetMode(false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* modes = control<QListWidget>(dialog, 1273);
        QCOMPARE(modes->count(), 3);
        QVERIFY(!control<QPushButton>(dialog, 1)->isEnabled());
        // Percentages do not need frame numbers, so changing the row alone enables the button.
        modes->setCurrentRow(1);
        QVERIFY(control<QPushButton>(dialog, 1)->isEnabled());
        auto* value = control<QLineEdit>(dialog, 1274);
        value->clear();
        // The keys arrive one by one and the validator refuses only the "x", which leaves 50.
        QTest::keyClicks(value, "5x0");
        QCOMPARE(value->text(), QStringLiteral("50"));
        control<QPushButton>(dialog, 1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(int(dialog.Mode()), int(logview::GoToMode::PerCent));
        QCOMPARE(dialog.Value(), 50u);
    }
};

// Supplies a main function with a Qt application. The moc file has to be included because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(FindDialogTest)
#include "find_dialog_test.moc"
