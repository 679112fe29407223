// The driver settings dialog: the trace mask into the boxes and back, the
// priority rule, the capability gates and an unreadable timer resolution.
#include <panelix/driver_settings.h>
#include <panelix_pages/driver_settings_dialog.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace {

using panelix::PageRecord;

// Sets every capability so that all controls exist and are enabled; a test then takes away what it
// wants to miss. smartSuspend is left at its default, which cancelKeepsTheRecord() expects to be
// 0.
PageRecord recordWithEverything()
{
    PageRecord page;
    page.driverVersion = 0x4002;
    page.devCapabilities =
        panelix::kCapLowLatencyTimer | panelix::kCapThreadPriority | panelix::kCapSmartSuspend | panelix::kCapTxInhibit;
    page.traceMask = 0x80000021;
    page.systemThreadPrio = 24;
    page.txInhibitTime = 7;
    return page;
}

// Searches the whole widget tree by object name and returns null when no check box has that id, so
// a label under the same name is not found.
QCheckBox* box(const QDialog& dialog, int id)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("control%1").arg(id));
}

std::optional<panelix::TimerResolution> noResolution()
{
    return std::nullopt;
}

// The values come in the order minimum, maximum, current; the maximum resolution is the smaller
// number.
std::optional<panelix::TimerResolution> someResolution()
{
    return panelix::TimerResolution{156250, 5000, 10000};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data feeds rows to the one of
// the same name. Each test builds its own record, so none depends on another's changes.
class DriverSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void traceMaskGoesIntoTheBoxesAndBack();
    void oldDriversHaveNoTraceBoxes();
    void priorityOutsideTheRangeBecomesSixteen_data();
    void priorityOutsideTheRangeBecomesSixteen();
    void timerResolutionOrQuestionMarks();
    void cancelKeepsTheRecord();
    void missingCapabilitiesShowNotAvailable();
};

void DriverSettingsDialogTest::traceMaskGoesIntoTheBoxesAndBack()
{
    PageRecord page = recordWithEverything();
    DriverSettingsDialog dialog(page, nullptr, someResolution);
    int checked = 0;
    for (const auto& trace : panelix::traceBoxes()) {
        QCheckBox* check = box(dialog, trace.controlId);
        QVERIFY(check);
        QCOMPARE(check->text(), QString::fromLatin1(trace.text));
        QVERIFY(check->isEnabled());
        checked += check->isChecked() ? 1 : 0;
    }
    // 0x80000021 is 0x80000000 + 0x20 + 0x1, hence three checked boxes.
    QCOMPARE(checked, 3);
    QVERIFY(box(dialog, 1100)->isChecked());  // Errors, 0x80000000
    QVERIFY(box(dialog, 1115)->isChecked());  // Initialization, 0x1
    QVERIFY(box(dialog, 1118)->isChecked());  // Debug, 0x20

    box(dialog, 1100)->setChecked(false);
    box(dialog, 1103)->setChecked(true);  // OS Layer, 0x1000000
    box(dialog, 1117)->setChecked(true);  // Statistic, 0x8
    box(dialog, 1125)->setChecked(true);
    box(dialog, 1129)->setChecked(true);
    dialog.accept();
    // Out goes 0x80000000, in come 0x01000000 and 0x8, while 0x20 and 0x1 stay: together
    // 0x01000029.
    QCOMPARE(page.traceMask, 0x01000029u);
    QCOMPARE(page.lowLatencyTimer, panelix::kLowLatencyTimerOn);
    // Just Idle Detection was checked, and that is bit 2.
    QCOMPARE(page.smartSuspend, 2u);
    QCOMPARE(page.systemThreadPrio, 24u);
}

void DriverSettingsDialogTest::oldDriversHaveNoTraceBoxes()
{
    PageRecord page = recordWithEverything();
    // The record still holds three trace bits, so the clear boxes below come from the version and
    // not from an empty mask.
    page.driverVersion = 0x2FFF;
    DriverSettingsDialog dialog(page, nullptr, someResolution);
    for (const auto& trace : panelix::traceBoxes()) {
        QVERIFY(!box(dialog, trace.controlId)->isEnabled());
        QVERIFY(!box(dialog, trace.controlId)->isChecked());
    }
}

// 0 and 31 are the ends of the accepted range, 32 is the first value past it; the refused ones are
// stored as 16, not cut to 31.
void DriverSettingsDialogTest::priorityOutsideTheRangeBecomesSixteen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("stored");
    QTest::newRow("0") << "0" << 0u;
    QTest::newRow("31") << "31" << 31u;
    QTest::newRow("7") << "7" << 7u;
    QTest::newRow("32") << "32" << 16u;
    QTest::newRow("40") << "40" << 16u;
}

void DriverSettingsDialogTest::priorityOutsideTheRangeBecomesSixteen()
{
    QFETCH(QString, typed);
    QFETCH(uint, stored);
    PageRecord page = recordWithEverything();
    DriverSettingsDialog dialog(page, nullptr, someResolution);
    auto* priority = dialog.findChild<QSpinBox*>(QStringLiteral("control1126"));
    QVERIFY(priority);
    // Typing into the inner line edit goes through the spin box's validator as a user's keys
    // would; setValue() would go round it.
    auto* edit = priority->findChild<QLineEdit*>();
    QVERIFY(edit);
    // The field starts with 24. Selecting it lets the first key replace the old number instead of
    // adding digits to it.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    dialog.accept();
    QCOMPARE(page.systemThreadPrio, stored);

    // The arrows stop at the highest priority.
    priority->setValue(31);
    // stepUp() calls the virtual stepBy(1), so the clamp to 31 holds even though the box's own
    // maximum is 99.
    priority->stepUp();
    QCOMPARE(priority->value(), 31);
}

void DriverSettingsDialogTest::timerResolutionOrQuestionMarks()
{
    PageRecord page = recordWithEverything();
    DriverSettingsDialog known(page, nullptr, someResolution);
    // The texts are a tenth of the queried numbers: 156250 becomes 15625.
    QCOMPARE(known.findChild<QLabel*>("control1119")->text(), QStringLiteral("15625"));
    QCOMPARE(known.findChild<QLabel*>("control1121")->text(), QStringLiteral("500"));
    QCOMPARE(known.findChild<QLabel*>("control1122")->text(), QStringLiteral("1000"));
    DriverSettingsDialog unknown(page, nullptr, noResolution);
    for (const char* name : {"control1119", "control1121", "control1122"})
        QCOMPARE(unknown.findChild<QLabel*>(name)->text(), QStringLiteral("???"));
    // Asks the real system once, since the dialogs in these tests get a substitute query.
    QVERIFY(panelix::systemTimerResolution().has_value());
}

void DriverSettingsDialogTest::cancelKeepsTheRecord()
{
    PageRecord page = recordWithEverything();
    DriverSettingsDialog dialog(page, nullptr, someResolution);
    box(dialog, 1100)->setChecked(false);
    box(dialog, 1127)->setChecked(true);
    // Both changed boxes are dropped because reject() never reaches the code that collects them.
    dialog.reject();
    QCOMPARE(page.traceMask, 0x80000021u);
    QCOMPARE(page.smartSuspend, 0u);
}

void DriverSettingsDialogTest::missingCapabilitiesShowNotAvailable()
{
    PageRecord page = recordWithEverything();
    page.devCapabilities = 0;
    DriverSettingsDialog dialog(page, nullptr, someResolution);
    // The same id names a QLabel here and a QSpinBox when the capability is set, so the type in
    // the lookup is part of the check.
    QCOMPARE(dialog.findChild<QLabel*>("control1126")->text(), QStringLiteral("n/a"));
    QCOMPARE(dialog.findChild<QLineEdit*>("control1130")->text(), QStringLiteral("n/a"));
    QVERIFY(!box(dialog, 1125)->isEnabled());
    QVERIFY(!box(dialog, 1127)->isEnabled());
    QVERIFY(!box(dialog, 1129)->isEnabled());
    dialog.accept();
    // With no spin box to read, accept() sends the stored 24 back through the priority rule, which
    // leaves it alone.
    QCOMPARE(page.systemThreadPrio, 24u);
}

QTEST_MAIN(DriverSettingsDialogTest)
#include "driver_settings_dialog_test.moc"
