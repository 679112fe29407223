/*
 * Checks both modes of the dialog through its child widgets, without showing it. The controls are
 * found by role, text or type, and toggling the check box has to reach the label of the accept
 * button.
 */
#include "dialogs/profile_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

QPushButton* acceptButton(CProfileDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    // Searched by role, since the text is what the tests check.
    for (auto* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

QRadioButton* radio(CProfileDialog& dialog, const char* text)
{
    // Compares the whole text; the result is null if no button matches.
    for (auto* button : dialog.findChildren<QRadioButton*>())
        if (button->text() == QLatin1String(text))
            return button;
    return nullptr;
}

}  // namespace

class ProfileDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadOffersStartAndNamesItsButton()
    {
        CProfileDialog dialog(true, QString(), QDir::tempPath(),
                              QStringLiteral("Lumora Profiles (*.qrmini);;All (*.*)"));
        QCOMPARE(dialog.windowTitle(), QString("Load Lumora profile"));
        auto* start = dialog.findChild<QCheckBox*>();
        QVERIFY(start->isEnabled() && start->isChecked());
        QVERIFY(radio(dialog, "Load")->isChecked());
        QVERIFY(!radio(dialog, "Save (as)")->isEnabled());
        QCOMPARE(acceptButton(dialog)->text(), QString("Load && Start"));
        QVERIFY(dialog.StartChosen());
        // Emits toggled, which renames the button at once.
        start->setChecked(false);
        QCOMPARE(acceptButton(dialog)->text(), QString("Load"));
        QVERIFY(!dialog.StartChosen());
        QCOMPARE(dialog.nameFilters().size(), 2);
    }

    void saveHasNoStart()
    {
        CProfileDialog dialog(false, QStringLiteral("mine.qrmini"), QDir::tempPath(), QStringLiteral("All (*.*)"));
        QCOMPARE(dialog.windowTitle(), QString("Save Lumora profile"));
        // The box is still checked here; only the mode makes StartChosen false.
        QVERIFY(!dialog.findChild<QCheckBox*>()->isEnabled());
        QVERIFY(radio(dialog, "Save (as)")->isChecked());
        QVERIFY(!radio(dialog, "Load")->isEnabled());
        QCOMPARE(acceptButton(dialog)->text(), QString("Save"));
        QVERIFY(!dialog.StartChosen());
    }
};

// Provides main with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(ProfileDialogTest)
#include "profile_dialog_test.moc"
