// The retransmission settings dialog, headless.
#include "send_list/send_controls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace sendlist;

class SendControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theNoDarOptionsExcludeEachOtherAndDefaultRestores()
    {
        CDarSettingsDlg dialog;
        // The first two values are the support flags; the other five belong to the check boxes.
        DarOptions options{1, 1, 1, 1, 0, 1, 1};
        dialog.SetOptions(options);
        QVERIFY(!dialog.box(1685)->isChecked() && !dialog.box(1686)->isChecked());  // both set at start: cleared

        dialog.box(1685)->click();
        QVERIFY(dialog.box(1685)->isChecked());
        // The later click has to win, so ticking 1686 clears 1685.
        dialog.box(1686)->click();
        QVERIFY(dialog.box(1686)->isChecked());
        QVERIFY(!dialog.box(1685)->isChecked());

        QVERIFY(dialog.defaultButton()->isEnabled());
        // Frame-based DAR is supported here, so the default ticks 1079 and 1684. Once at the
        // default, the button turns itself off.
        dialog.defaultButton()->click();
        QVERIFY(dialog.box(1079)->isChecked() && dialog.box(1684)->isChecked());
        QVERIFY(!dialog.box(1685)->isChecked() && !dialog.box(1686)->isChecked());
        QVERIFY(!dialog.defaultButton()->isEnabled());

        dialog.box(1688)->click();  // modify off: nothing else can be changed
        QVERIFY(!dialog.box(1079)->isEnabled());
        QVERIFY(!dialog.box(1684)->isEnabled());
        // Starting from zeros shows which fields GetOptions writes: switching modify off keeps the
        // other choices at 1.
        DarOptions out{};
        dialog.GetOptions(out);
        QCOMPARE(int(out.modify), 0);
        QCOMPARE(int(out.disableRetransmission), 1);
        QCOMPARE(int(out.frameBased), 1);
        QCOMPARE(int(out.supportsDar), 0);  // bytes 0 and 1 are not written back
    }

    void withoutDarTheSelectiveOptionsAreHidden()
    {
        CDarSettingsDlg dialog;
        dialog.SetOptions(DarOptions{0, 0, 1, 0, 0, 0, 0});
        // The dialog is never shown, so isVisible would be false for every child. isHidden and
        // isVisibleTo work without a shown window.
        QVERIFY(dialog.box(1684)->isHidden());
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("control1690"))->isVisibleTo(&dialog));
        // Modify is on, yet missing DAR support alone keeps the button disabled.
        QVERIFY(!dialog.defaultButton()->isEnabled());
    }
};

QTEST_MAIN(SendControlsTest)
#include "send_controls_test.moc"
