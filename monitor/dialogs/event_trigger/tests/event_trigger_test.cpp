// The event trigger dialog: the 14 bytes of each box, the master rules and
// the owner's check box, driven as a user would.
#include "dialogs/event_trigger_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Bytes = std::array<std::uint8_t, 14>;

// exec blocks its caller, so the action is queued beforehand and runs inside the dialog's event
// loop. It must close the dialog, or exec would not return. The inner lambda copies the action
// because this function has returned by the time the timer fires.
void whileShown(const std::function<void(QDialog&)>& action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

QCheckBox* box(QDialog& dialog, int id)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("control%1").arg(id));
}

// click acts at once and does nothing on a disabled button; for OK and Cancel the dialog is
// already closing when it returns.
void press(QDialog& dialog, int id)
{
    dialog.findChild<QPushButton*>(QStringLiteral("control%1").arg(id))->click();
}

}  // namespace

class EventTriggerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachBoxSetsItsByte()
    {
        for (std::size_t i = 0; i < event_trigger::kBoxes; ++i) {
            std::array<bool, event_trigger::kBoxes> checked{};
            checked[i] = true;
            Bytes expected{};
            expected[i] = 1;
            // Both "any" bytes are 1 as long as their group has no constraint. Box 2 alone turns
            // byte 12 to 0 and leaves byte 13 at 1; box 8 alone does the reverse.
            expected[12] = i >= 2 && i <= 6 ? 0 : 1;
            expected[13] = i >= 8 ? 0 : 1;
            QCOMPARE(event_trigger::Bytes(event_trigger::FromBoxes(checked)), expected);
        }
        // With the master checked too, byte 12 stays 0, because a particular state is named.
        std::array<bool, event_trigger::kBoxes> offUnderState{};
        offUnderState[1] = offUnderState[2] = true;
        QCOMPARE(event_trigger::Bytes(event_trigger::FromBoxes(offUnderState)),
                 (Bytes{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        QVERIFY(!event_trigger::SelectsEvents(event_trigger::FromBoxes({})));
    }

    void choiceComesBackAndMastersOnlyEnable()
    {
        processing::TriggerEventCondition condition;
        whileShown([](QDialog& dialog) {
            // The fresh condition has no controller state chosen, so "Off" starts disabled and a
            // click on it would be lost.
            QVERIFY(!box(dialog, 1292)->isEnabled());
            box(dialog, 1279)->click();  // "Controller state"
            QVERIFY(box(dialog, 1292)->isEnabled());
            box(dialog, 1292)->click();  // "Off"
            box(dialog, 1285)->click();  // "Single error"
            box(dialog, 1286)->click();  // "Bit"
            box(dialog, 1285)->click();  // unchecked: "Bit" keeps its mark, disabled
            QVERIFY(box(dialog, 1286)->isChecked());
            QVERIFY(!box(dialog, 1286)->isEnabled());
            press(dialog, 1);
        });
        QVERIFY(ShowEventTriggerDialog(nullptr, condition, false));
        // Byte 8 is 1 although its master, byte 7, is 0, because accept also reads disabled boxes.
        // That same mark makes byte 13 come out as 0.
        QCOMPARE(event_trigger::Bytes(condition), (Bytes{0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));

        // Reopened in LIN mode: the masters are fixed, their sub-boxes follow them.
        whileShown([](QDialog& dialog) {
            QVERIFY(box(dialog, 1279)->isChecked());
            QVERIFY(!box(dialog, 1279)->isEnabled());
            QVERIFY(box(dialog, 1292)->isChecked());
            QVERIFY(box(dialog, 1292)->isEnabled());
            QVERIFY(box(dialog, 1289)->isEnabled());
            press(dialog, 1290);  // "Clear dialog"
            // The master is disabled in this mode, yet the clear button must still remove its
            // mark.
            QVERIFY(!box(dialog, 1279)->isChecked());
            QVERIFY(!box(dialog, 1292)->isEnabled());
            press(dialog, 2);
        });
        // Compared after Cancel to show that the cleared boxes did not reach the caller's
        // condition.
        const auto kept = condition;
        QVERIFY(!ShowEventTriggerDialog(nullptr, condition, true));
        QCOMPARE(condition, kept);
    }

    void ownerBoxFollowsTheOutcome()
    {
        QCheckBox owner;
        processing::TriggerEventCondition block;
        block.vyev_baud = true;

        owner.setChecked(false);
        // No action is queued for this call, so a dialog opening here would leave the test
        // waiting.
        EditEventCondition(&owner, nullptr, block, false);  // nothing opens
        QVERIFY(block.vyev_baud);

        owner.setChecked(true);
        // Cancel must uncheck the owner although the block still selects the bitrate event.
        whileShown([](QDialog& dialog) { press(dialog, 2); });
        EditEventCondition(&owner, nullptr, block, false);
        QVERIFY(!owner.isChecked());
        QVERIFY(block.vyev_baud);

        // The cancelled round kept vyev_baud set, so the dialog opens with that box checked and
        // the click below removes the mark.
        owner.setChecked(true);
        whileShown([](QDialog& dialog) {
            box(dialog, 1289)->click();  // the only choice goes
            press(dialog, 1);
        });
        // OK was pressed this time, so the block takes the empty choice, and the owner is
        // unchecked because nothing is selected.
        EditEventCondition(&owner, nullptr, block, false);
        QVERIFY(!owner.isChecked());
        QVERIFY(!block.vyev_baud);
    }
};

QTEST_MAIN(EventTriggerTest)
#include "event_trigger_test.moc"
