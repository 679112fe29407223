// The acceptance filter dialog: the edits' rule without a window, and the
// dialog driven by keystrokes as a user would.
#include "dialogs/acceptance_filter_dlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the modal dialog as soon as it is shown.
void whileShown(const std::function<void(QDialog&)>& action)
{
    // The call that opens the dialog blocks, so the action has to be queued first; the timer then
    // fires inside the dialog's own event loop. The action must close the dialog, or the test
    // would hang.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

QLineEdit* edit(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(name);
}

}  // namespace

class AcceptanceFilterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editRule()
    {
        // The two long entries have the same value: ten characters pass and eleven fail, so length
        // counts apart from the number. "0x" alone is accepted, as the start of a longer entry.
        const struct {
            const char* text;
            bool accepted;
        } cases[] = {
            {"", true},    {"1FFFFFFF", true},   {"1fffffff", true},     {"0x1F", true}, {"0X1F", true},
            {"0x", true},  {"2FFFFFFF", false},  {"20000000", false},    {"12G", false}, {"0x1x", false},
            {"-1", false}, {"00000001FF", true}, {"000000001FF", false},
        };
        for (const auto& c : cases)
            QVERIFY2(acceptance_edit::IsAcceptable(c.text) == c.accepted, c.text);
        QCOMPARE(acceptance_edit::Value(""), 0u);
        QCOMPARE(acceptance_edit::Value("0x1F"), 0x1Fu);
        // Text masks before it formats, so the top three bits vanish and the result stays at eight
        // digits.
        QCOMPARE(acceptance_edit::Text(0xFFFFFFFF), std::string("1FFFFFFF"));
        QCOMPARE(acceptance_edit::Text(0x100), std::string("00000100"));
    }

    void typedValuesComeBackAndRefusedOnesAreUndone()
    {
        // The first run ends with OK and must change both variables; the second ends with Cancel
        // and must leave them as the first run left them.
        std::uint32_t code = 0xE0000123;  // bits above 28 are not shown
        std::uint32_t mask = 0x1FFFFFFF;
        whileShown([](QDialog& dialog) {
            QLineEdit* codeEdit = edit(dialog, "control1317");
            QLineEdit* maskEdit = edit(dialog, "control1318");
            QCOMPARE(codeEdit->text(), QString("00000123"));
            QCOMPARE(maskEdit->text(), QString("1FFFFFFF"));
            QCOMPARE(codeEdit->maxLength(), 8);

            // The first digit of 1FFFFFFF made 2 would exceed 29 bits.
            maskEdit->setFocus();
            // Typing over the selected first digit would give 2FFFFFFF. The old text has to return
            // whole, including the digit that was selected, with the cursor at its end.
            maskEdit->setSelection(0, 1);
            QTest::keyClick(maskEdit, Qt::Key_2);
            QCOMPARE(maskEdit->text(), QString("1FFFFFFF"));
            QCOMPARE(maskEdit->cursorPosition(), 8);
            maskEdit->clear();
            // Each key is judged on its own: z is refused, the others stay, and the letter comes
            // out in upper case.
            QTest::keyClicks(maskEdit, "1fz0");
            QCOMPARE(maskEdit->text(), QString("1F0"));

            // An empty edit is allowed to stand and comes back from OK as 0.
            codeEdit->clear();
            QCOMPARE(codeEdit->text(), QString());
            dialog.findChild<QPushButton*>("control1")->click();
        });
        QVERIFY(ShowAcceptanceFilterDialog(nullptr, code, mask));
        QCOMPARE(code, 0u);
        QCOMPARE(mask, 0x1F0u);

        whileShown([](QDialog& dialog) {
            // The results of the first run are the input of the second, now padded to eight
            // digits.
            QCOMPARE(edit(dialog, "control1317")->text(), QString("00000000"));
            QCOMPARE(edit(dialog, "control1318")->text(), QString("000001F0"));
            // This gives the dialog a real change to discard; without it the Cancel check would
            // prove nothing.
            edit(dialog, "control1317")->setText("ABC");
            dialog.findChild<QPushButton*>("control2")->click();
        });
        QVERIFY(!ShowAcceptanceFilterDialog(nullptr, code, mask));
        QCOMPARE(code, 0u);
        QCOMPARE(mask, 0x1F0u);
    }
};

QTEST_MAIN(AcceptanceFilterTest)
#include "acceptance_filter_test.moc"
