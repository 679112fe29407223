// The trigger and logging dialog driven as a user would, and unattended.
#include "dialogs/tab_sheet_ctrl.h"
#include "dialogs/trigger_logging_dlg.h"
#include "testsupport/test_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using processing::CTriggerSettings;

// Has to be called before the dialog is opened: the timer fires once the dialog's own event loop
// runs. The action is copied into the timer's lambda, but what it captures by reference must live
// until the dialog closes. A failed check inside leaves only the lambda, not the test.
void whileShown(const std::function<void(QDialog&)>& action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

// A control of one page (ids repeat between pages).
template <typename Widget = QLineEdit>
Widget* control(QDialog& dialog, int page, int id)
{
    // The page is a position in the tab control: the output page is 2 in the full dialog and 0
    // when only logging is shown.
    auto* tabs = dialog.findChild<CTabSheetCtrl*>("control1094");
    return qobject_cast<Widget*>(tabs->GetPageItem(page, id));
}

void confirm(QDialog& dialog)
{
    // The click runs accept before it returns, so the next check already sees its effect.
    dialog.findChild<QPushButton*>("control1")->click();
}

bool anyWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            return true;
    return false;
}

}  // namespace

class TriggerLoggingDlgTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case changes one thing in a default record, so the default values themselves must load
    // and read back without an adjustment, or the first case would end with the other reason.
    void silentRunsEndWithTheirReason()
    {
        const struct {
            void (*set)(CTriggerSettings&);
            std::string error;
        } cases[] = {
            {[](CTriggerSettings& s) { s.output.output_check = true, s.output.filename = "/tmp/logs/"; },
             "file name is empty"},
            {[](CTriggerSettings& s) {
                 // A split size of 10 is below the minimum of 50 and is raised, which counts as an
                 // adjustment even though its check box is not set.
                 s.output.output_check = true, s.output.filename = "/tmp/a.qrmlog", s.output.splitsize_value = 10;
             },
             "log/trig param adjustment"},
        };
        for (const auto& c : cases) {
            CTriggerSettings settings;
            c.set(settings);
            TriggerLoggingRun run;
            run.silent = true;
            run.loggingOnly = true;
            std::string error;
            QCOMPARE(ShowTriggerLoggingDialog(nullptr, settings, run, &error), int(QDialog::Rejected));
            QCOMPARE(error, c.error);
            QVERIFY(!anyWindowShown());
        }
    }

    void typedValuesAreAdjustedKeptAndStored()
    {
        const std::string file = (orvek::test::makeScratchFolder("trigger") / "bench.qrmlog").string();
        CTriggerSettings settings;
        whileShown([&file](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Trigger and Logging"));
            auto* id = control(dialog, 0, 1127);
            // The second x is refused while typing, which leaves 0x12; the typing also checks box
            // 1105 and takes the mark off button 1104.
            QTest::keyClicks(id, "0x1x2");
            QCOMPARE(id->text(), QString("0x12"));
            QVERIFY(control<QCheckBox>(dialog, 0, 1105)->isChecked());
            QVERIFY(!control<QRadioButton>(dialog, 0, 1104)->isChecked());
            QTest::keyClicks(control(dialog, 0, 1130), "12");

            // Giving a file name is enough to mark button 1117, even when it is set by code and
            // not by keystrokes.
            control(dialog, 2, 1153)->setText(QString::fromStdString(file));
            QVERIFY(control<QRadioButton>(dialog, 2, 1117)->isChecked());
            // The letter is refused, so 90 remains. As a duration that is 90 seconds, which the
            // first confirmation rewrites as 0:01:30.
            QTest::keyClicks(control(dialog, 2, 1196), "9a0");
            QCOMPARE(control(dialog, 2, 1196)->text(), QString("90"));
            QVERIFY(control<QCheckBox>(dialog, 2, 1195)->isChecked());
            confirm(dialog);  // adjusted: the message, and the dialog stays
            QVERIFY(dialog.isVisible());
            QCOMPARE(control(dialog, 2, 1196)->text(), QString("0:01:30"));
            QVERIFY(control<QCheckBox>(dialog, 2, 1197)->isEnabled());
            // The text now has its normal form, so nothing is adjusted and the dialog can close.
            confirm(dialog);
        });
        QCOMPARE(ShowTriggerLoggingDialog(nullptr, settings, {}), int(QDialog::Accepted));
        QCOMPARE(settings.output.filename, file);
        QCOMPARE(settings.output.splitdur_value, 90);
        QVERIFY(settings.output.splitdur_check);
        QCOMPARE(settings.startFrame.can_id_from, 0x12);
        QVERIFY(settings.startFrame.can_id_from_hex);
        QVERIFY(settings.startFrame.can_valid[0]);
        // An empty mask field reads as -1, and its low byte is 0xFF: every bit has to match.
        QCOMPARE(int(settings.startFrame.can_mask[0]), 0xFF);

        // Reopened, then stored in an INI file and read back.
        whileShown([](QDialog& dialog) {
            QCOMPARE(control(dialog, 2, 1196)->text(), QString("0:01:30"));
            QCOMPARE(control(dialog, 0, 1127)->text(), QString("0x12"));
            // Abort reads the fields too; as the reopened texts need no adjustment, the dialog
            // closes and the settings keep their values for the INI check.
            dialog.findChild<QPushButton*>("control2")->click();
        });
        QCOMPARE(ShowTriggerLoggingDialog(nullptr, settings, {}), int(QDialog::Rejected));
        const std::string ini = (orvek::test::makeScratchFolder("ini") / "Lumora.ini").string();
        settings.WriteProfile(ini);
        CTriggerSettings read;
        read.ReadProfile(ini);
        QCOMPARE(read.output.splitdur_value, 90);
        QCOMPARE(read.output.filename, file);
    }

    void loggingOnlyShowsTheOutputAlone()
    {
        CTriggerSettings settings;
        settings.output.filename = (orvek::test::makeScratchFolder("logging") / "run.qrmlog").string();
        // With file output on, accept also runs its file name checks on the scratch path.
        settings.output.output_check = true;
        whileShown([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Logging"));
            auto* tabs = dialog.findChild<CTabSheetCtrl*>("control1094");
            QCOMPARE(tabs->count(), 1);
            QVERIFY(!control<QRadioButton>(dialog, 0, 1116)->isVisible());
            confirm(dialog);
        });
        TriggerLoggingRun run;
        run.loggingOnly = true;
        QCOMPARE(ShowTriggerLoggingDialog(nullptr, settings, run), int(QDialog::Accepted));
        // The record did not ask for this; accept sets it because the run is for logging only.
        QVERIFY(settings.instantLogging);
    }
};

// Supplies the QApplication that the widgets need; the moc file is included because the test class
// is declared in a source file.
QTEST_MAIN(TriggerLoggingDlgTest)
#include "trigger_logging_dlg_test.moc"
