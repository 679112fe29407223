// The advanced settings dialog: its rules without a window, and the dialog
// driven as a user would, its result stored in an INI file and read back.
#include "dialogs/advanced_settings_dlg.h"
#include "dialogs/advanced_settings_edit.h"
#include "dialogs/tab_sheet_ctrl.h"
#include "testsupport/test_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Has to be called before the dialog is opened. The timer fires once the dialog's own event loop
// runs, while the opening call is still waiting, so the action must end by closing the dialog. The
// action is captured by copy because it runs after this function has returned.
void whileShown(const std::function<void(QDialog&)>& action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(*dialog);
    });
}

template <typename Widget = QLineEdit>
Widget* control(QDialog& dialog, int page, int id)
{
    // The page is needed along with the id, since ids repeat: 1080 is the trigger column on one
    // page and IRIG-B on another. A control of a different type gives null.
    return qobject_cast<Widget*>(dialog.findChild<CTabSheetCtrl*>("control1161")->GetPageItem(page, id));
}

// The order has to match the positions of the tabs.
enum Page { kApplication, kListView, kPlugins, kTime };

}  // namespace

// Qt Test runs each private slot as a separate case, and the class has no members through which
// one could affect another.
class AdvancedSettingsDlgTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameCountSteps()
    {
        using advanced_edit::StepFrames;
        // From the minimum the step is 4000, to reach a multiple of 5000; after that it is the
        // full 5000.
        QCOMPARE(StepFrames(1000, true), 5000u);
        QCOMPARE(StepFrames(5000, true), 10000u);
        QCOMPARE(StepFrames(9000, false), 4000u);
        QCOMPARE(StepFrames(4000, false), 1000u);
        // A full step would give 5001000, so the result stops at the maximum.
        QCOMPARE(StepFrames(4996000, true), 5000000u);
        QCOMPARE(StepFrames(5000000, true), 5000000u);
        QCOMPARE(advanced_edit::CheckFrames(500).frames, 1000u);
        QCOMPARE(advanced_edit::CheckFrames(500).adjustedTo, "minimum.");
        QCOMPARE(advanced_edit::CheckFrames(99999999).adjustedTo, "maximum.");
        QVERIFY(!advanced_edit::CheckFrames(2000).adjustedTo);
    }

    void timeZoneConversion()
    {
        const struct {
            int zone;
            int hours, minutes;
            bool local;
            // The UTC row has 5 hours and 5 minutes filled in to show that they are dropped
            // without an offset zone.
            int offset;
        } cases[] = {{2, 2, 30, false, 150}, {3, 2, 30, false, -150}, {1, 5, 5, false, 0}, {0, 0, 0, true, 0}};
        for (const auto& c : cases) {
            // Both outputs start with a value the case does not expect, so the test fails if
            // either one is not written.
            bool local = !c.local;
            std::int32_t offset = 99;
            QVERIFY(advanced_edit::StoreTimeZone({c.zone, c.hours, c.minutes}, local, offset));
            QCOMPARE(local, c.local);
            QCOMPARE(offset, c.offset);
        }
        // A negative offset is split by magnitude: 90 minutes are 1 hour and 30 minutes, and the
        // zone carries the sign.
        const advanced_edit::TimeZone shown = advanced_edit::TimeZoneOf(false, -90);
        QCOMPARE(shown.zone, 3);
        QCOMPARE(int(shown.hours), 1);
        QCOMPARE(int(shown.minutes), 30);
        bool local = true;
        std::int32_t offset = 0;
        // One past each limit, 24 hours and then 60 minutes, both in the plus zone.
        QVERIFY(!advanced_edit::StoreTimeZone({2, 24, 0}, local, offset));
        QVERIFY(!advanced_edit::StoreTimeZone({2, 0, 60}, local, offset));
    }

    void changeFlags()
    {
        CAdvancedSettings unedited;
        CAdvancedSettings edited = unedited;
        // The width reset on its own does not count as a change.
        edited.resetWidth = true;
        QVERIFY(!advanced_edit::MarkChanges(unedited, edited));
        edited.TZOffset = 60;
        QVERIFY(advanced_edit::MarkChanges(unedited, edited));
        QVERIFY(edited.timeDisplayChanged);

        CAdvancedSettings global;
        global.gridlinesChanged = true;  // not applied yet
        // The edited copy has no grid line change, so the flag can only survive if it is merged
        // and not overwritten.
        advanced_edit::TakeEditedSettings(edited, global);
        QVERIFY(global.gridlinesChanged);
        QVERIFY(global.timeDisplayChanged);
        QCOMPARE(global.TZOffset, 60);
    }

    void patternFile()
    {
        const std::string path = (orvek::test::makeScratchFolder("pattern") / "Id2Description.txt").string();
        QVERIFY(advanced_edit::WritePatternFile(path, false));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        QCOMPARE(text.str(), advanced_edit::PatternFileText(false));
        QVERIFY(text.str().rfind("Id\t29bit\trtr\tdescription\n", 0) == 0);
        // The folder does not exist, so opening the file fails and the function reports it.
        QVERIFY(!advanced_edit::WritePatternFile("/nonexistent-folder/x.txt", true));
    }

    void typedValuesComeBackAndReachTheIni()
    {
        CAdvancedSettings settings;
        whileShown([](QDialog& dialog) {
            auto* frames = control(dialog, kApplication, 1167);
            QCOMPARE(frames->text(), QString("1000"));
            frames->setText("20000");
            control(dialog, kApplication, 1163)->setText("/data/ids.txt");
            // A real click is needed, because the column is hidden by the handler for clicked,
            // which setChecked would not reach.
            control<QCheckBox>(dialog, kListView, 1084)->click();  // "Text" hidden
            auto* zone = control<QComboBox>(dialog, kTime, 1497);
            zone->setCurrentIndex(2);
            // Setting the index does not send activated, so it is sent by hand to enable the hours
            // field as a user's choice would.
            Q_EMIT zone->activated(2);
            QVERIFY(control(dialog, kTime, 1498)->isEnabled());
            control(dialog, kTime, 1498)->setText("2");
            control(dialog, kTime, 1499)->setText("30");
            // Set without a click, so the handler that ties the two boxes together does not run.
            // The hardware box can then be cleared, and it is left to reading the page to force
            // the value on.
            control<QCheckBox>(dialog, kTime, 1080)->setChecked(true);
            control<QCheckBox>(dialog, kTime, 1082)->setChecked(false);
            dialog.findChild<QPushButton*>("control1")->click();
        });
        QVERIFY(ShowAdvancedSettingsDialog(nullptr, settings, {}));
        QCOMPARE(settings.backbuffer, 20000u);
        QVERIFY(settings.backbufferChanged);
        QCOMPARE(settings.id2description, std::string("/data/ids.txt"));
        // Index 6 is the "Text" column that was hidden above.
        QCOMPARE(settings.colvisible[6], 0);
        QVERIFY(settings.colvisibleChanged);
        QVERIFY(!settings.TZLocal);
        // 2 hours and 30 minutes ahead of UTC are 2 * 60 + 30 = 150 minutes.
        QCOMPARE(settings.TZOffset, 150);
        QVERIFY2(settings.HardwareTimestamp, "IRIG-B implies it");

        whileShown([](QDialog& dialog) {
            QCOMPARE(control(dialog, kApplication, 1167)->text(), QString("20000"));
            QVERIFY(!control<QCheckBox>(dialog, kListView, 1084)->isChecked());
            QCOMPARE(control<QComboBox>(dialog, kTime, 1497)->currentIndex(), 2);
            QCOMPARE(control(dialog, kTime, 1499)->text(), QString("30"));
            control(dialog, kTime, 1498)->setText("24");  // out of range: stays open on the Time tab
            dialog.findChild<QPushButton*>("control1")->click();
            QVERIFY(dialog.isVisible());
            // The hours are put right first, so the long path is the one thing left that can keep
            // the dialog open.
            control(dialog, kTime, 1498)->setText("2");
            control(dialog, kApplication, 1163)->setText("/" + QString(4095, 'p'));  // longer than any path
            dialog.findChild<QPushButton*>("control1")->click();
            QVERIFY(dialog.isVisible());
            dialog.findChild<QPushButton*>("control2")->click();
        });
        // Closing with the second button returns false, and the INI checks below still find the
        // values accepted the first time.
        QVERIFY(!ShowAdvancedSettingsDialog(nullptr, settings, {}));

        const std::string ini = (orvek::test::makeScratchFolder("ini") / "Lumora.ini").string();
        QVERIFY(settings.WriteProfile(ini));
        CAdvancedSettings read;
        // Read into a fresh object, so matching values must have come from the file.
        read.ReadProfile(ini);
        QCOMPARE(read.backbuffer, 20000u);
        QCOMPARE(read.TZOffset, 150);
        QCOMPARE(read.colvisible[6], 0);
        QCOMPARE(read.id2description, std::string("/data/ids.txt"));
    }

    void timePageIsFixedWhileAcquisitionRuns()
    {
        CAdvancedSettings settings;
        settings.TZLocal = false;
        // A negative offset with a zone that would normally allow editing, so disabled hours can
        // only be due to the running acquisition.
        settings.TZOffset = -90;
        whileShown([](QDialog& dialog) {
            QVERIFY(!control<QComboBox>(dialog, kTime, 1497)->isEnabled());
            QVERIFY(!control(dialog, kTime, 1498)->isEnabled());
            QVERIFY(!control<QCheckBox>(dialog, kTime, 1080)->isEnabled());
            QCOMPARE(control(dialog, kTime, 1498)->text(), QString("1"));
            control<QCheckBox>(dialog, kListView, 1191)->click();  // a width reset alone changes nothing
            dialog.findChild<QPushButton*>("control1")->click();
        });
        AdvancedSettingsRun run;
        run.acquisitionRunning = true;
        // Taken before the dialog opens, to compare the whole object afterwards.
        const CAdvancedSettings before = settings;
        QVERIFY(!ShowAdvancedSettingsDialog(nullptr, settings, run));
        QCOMPARE(settings, before);
    }
};

// Supplies main with a QApplication, which the widgets need. The generated include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(AdvancedSettingsDlgTest)
#include "advanced_settings_dlg_test.moc"
