/*
 * Drives the bit-rate dialogs through their child controls and checks both what they show and what
 * ends up in the BitrateTable behind them. A test fills a table with add, hands it to a
 * Configurator, then types into fields or triggers menu items. Questions, sub-dialogs and the file
 * chooser are reached through callbacks on the dialog, so a test answers them in code instead of
 * waiting for a user. Typed values show at once but reach the entry by a timer, which is why some
 * checks wait. One test goes through the VYLAN library and has a second process read the net.
 */
#include "dialogs/bitrate_config_dlg.h"
#include "dialogs/new_bitrate_dlg.h"
#include "dialogs/order_bitrate_dlg.h"
#include "dialogs/unsaved_bitrate_dlg.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "win/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using processing::BitrateEntry;
using processing::BitrateTable;

constexpr std::int32_t kNet = 42;
// The 80 MHz clock decides which entries the configurator lists and is what the expected rates are
// worked from. add uses the same clock by default, so its entries belong to this net unless a test
// passes another one.
const bitrateconfig::NetRecord kFdNet{"VIRTUAL CAN", 0x28862, 80000000, 13};
const bitrateconfig::NetRecord kClassicNet{"OLD CAN", 0x2, 80000000, 13};

// The table owns the entry. The returned pointer stays good while further entries are added,
// because the table holds unique_ptrs, but it dangles once the entry is removed.
BitrateEntry* add(BitrateTable& table, const char* name, std::int16_t mode, bool fd, std::uint32_t clock = 80000000)
{
    table.push_back(std::make_unique<BitrateEntry>(bitrateconfig::MakeNewEntry(name, mode, fd, {"", 0, clock, 13})));
    return table.back().get();
}

// Finds a control by its object name, such as "control1619" for id 1619, and by its widget type. A
// missing id or a wrong type ends the whole run through qFatal, so callers use the result without
// a null check.
template <typename Widget>
Widget* control(const QWidget& dialog, int id)
{
    auto* widget = dialog.findChild<Widget*>(QStringLiteral("control%1").arg(id));
    if (!widget)
        qFatal("control %d missing", id);
    return widget;
}

QString text(const QWidget& dialog, int id)
{
    return control<QLabel>(dialog, id)->text();
}

// Searches only the first menu of the menu bar and compares the whole text, dots included, so
// "Remove entry" and "Remove entries..." stay apart. An unknown name ends the run.
QAction* menuAction(const QWidget& dialog, const QString& name)
{
    for (QAction* action : dialog.findChild<QMenuBar*>()->actions().front()->menu()->actions())
        if (action->text() == name)
            return action;
    qFatal("no menu item %s", qPrintable(name));
}

// A configurator on a list whose questions are answered and recorded.
struct Configurator {
    // The net and the list are set before the dialog is shown. The callback captures this, so a
    // Configurator must stay where it was built, and it reads answer when the question comes, so a
    // test can change the reply between two menu items.
    explicit Configurator(BitrateTable& table, const bitrateconfig::NetRecord& net = kFdNet,
                          const BitrateEntry* preselect = nullptr)
    {
        dialog.SetBitrateSelection(kNet, net);
        dialog.SetBitrateList(&table, preselect);
        dialog.messageBox = [this](const QString& question, unsigned) {
            asked << question;
            return answer;
        };
        // The isVisible checks need this: a child of a window that is not shown counts as
        // invisible.
        dialog.show();
    }

    CBitrateConfigDlg dialog;
    QStringList asked;
    int answer = win::IDYES;
};

}  // namespace

// Qt Test runs each private slot as a test of its own. The class has no members, so a slot builds
// the tables and dialogs it needs, and a failed QVERIFY or QCOMPARE returns from the slot at once.
class BitrateDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheEntriesOfTheNetWithTheirComputedRates()
    {
        BitrateTable table;
        add(table, "classic", VYLAN_BITRATE_MODE_TIMING, false);
        // Made for a 40 MHz clock, so it is left out of the list on the 80 MHz net. "Fast" is
        // therefore item 1 of the combo box although it is entry 2 of the table.
        add(table, "other clock", VYLAN_BITRATE_MODE_TIMING, false, 40000000);
        BitrateEntry* fast = add(table, "Fast", VYLAN_BITRATE_MODE_TIMING, true);
        Configurator c(table, kFdNet, fast);
        const CBitrateConfigDlg& d = c.dialog;
        QCOMPARE(text(d, 1620), QStringLiteral(" Net 42: VIRTUAL CAN, controller: MCAN  80.0 MHz, CAN FD enabled"));
        auto* names = control<QComboBox>(d, 1619);
        QCOMPARE(names->count(), 2);
        QCOMPARE(names->currentIndex(), 1);
        QCOMPARE(names->currentText(),
                 QStringLiteral("Fast  (FD 1000-5000 btd)  (Pre|Ts1|Ts2|Sjw NOM:2|31|8|8 - FD:2|5|2|2)"));
        QCOMPARE(text(d, 1666), QStringLiteral(" Bit timing details (btd)"));
        QCOMPARE(text(d, 1621), QStringLiteral("all controllers, 80.0 MHz, CAN-FD enabled"));
        QVERIFY(control<QCheckBox>(d, 1609)->isChecked());
        // 80 MHz over prescaler 2 gives 40 MHz, a quantum of 25 ns. One sync quantum plus 31 and 8
        // makes 40 quanta, so 1000 kbit/s, sampled after 32 of 40 quanta, which is 80%. The data
        // phase has 1 + 5 + 2 = 8 quanta, so 5000 kbit/s.
        QCOMPARE(text(d, 1667), QStringLiteral("   1000.00 kbit/s "));
        QCOMPARE(control<QLabel>(d, 1667)->toolTip(),
                 QStringLiteral("Tq[ns]:        25.0\nNumber quanta: 40\nSample  point: 80.0%"));
        QCOMPARE(text(d, 1668), QStringLiteral("   5000.00 kbit/s "));
        QCOMPARE(text(d, 1615), QStringLiteral("2"));
        QVERIFY(!control<QLineEdit>(d, 1602)->isEnabled());
        QVERIFY(!control<QLabel>(d, 1622)->isVisible());

        // Choosing the classic entry recalculates the rate, locks the data phase field and shows
        // the value ranges in label 1622, which was hidden for the CAN FD entry.
        names->setCurrentIndex(0);
        QCOMPARE(text(d, 1667), QStringLiteral("    500.00 kbit/s "));
        QVERIFY(!control<QLineEdit>(d, 1616)->isEnabled());
        QCOMPARE(text(d, 1622), QStringLiteral("Range: TSEG1/2[1-16] [1-8] SJW[1-4] BRP[1-512]"));
        QVERIFY(control<QLabel>(d, 1675)->isVisible());
    }

    void tabOrderFollowsTheLayout()
    {
        BitrateTable table;
        add(table, "Fast", VYLAN_BITRATE_MODE_TIMING, true);
        Configurator c(table);
        QStringList order;
        // The focus chain is a ring, so the walk ends when it comes back to the combo box it
        // started from. Controls that are disabled, hidden or not reachable by Tab are passed
        // over, so the expected order holds only for a CAN FD timing entry.
        QWidget* widget = control<QComboBox>(c.dialog, 1619);
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible())
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != control<QComboBox>(c.dialog, 1619));
        QCOMPARE(order, (QStringList{"control1619", "control1671", "control1611", "control1612", "control1616",
                                     "control1613", "control1617", "control1614", "control1618", "control1"}));
    }

    void typedValuesAreRecalculatedAndTakenIntoTheEntry()
    {
        BitrateTable table;
        BitrateEntry* entry = add(table, "", VYLAN_BITRATE_MODE_TIMING, true);
        Configurator c(table);
        const CBitrateConfigDlg& d = c.dialog;
        QVERIFY(!d.IsChanged());
        auto* brp = control<QLineEdit>(d, 1611);
        // Selecting the old text first makes the typed digit replace it instead of being added to
        // it.
        brp->selectAll();
        QTest::keyClicks(brp, "4");
        QCOMPARE(text(d, 1615), QStringLiteral("4"));
        // Prescaler 4 halves both rates: 80 MHz / 4 / 40 quanta is 500 kbit/s and 80 MHz / 4 / 8
        // quanta is 2500 kbit/s. The data phase shows the same prescaler in label 1615, as both
        // phases share the one field.
        QCOMPARE(text(d, 1667), QStringLiteral("    500.00 kbit/s "));
        QCOMPARE(text(d, 1668), QStringLiteral("   2500.00 kbit/s "));
        QVERIFY(d.IsChanged());
        // The labels follow the typing directly, but the entry is written by a timer, so this
        // check has to poll. The data prescaler and the name in the combo box are updated in the
        // same step.
        QTRY_COMPARE(entry->setting.nominal.timing.prescaler, std::uint16_t(4));
        QCOMPARE(entry->setting.data.timing.prescaler, std::uint16_t(4));
        QCOMPARE(control<QComboBox>(d, 1619)->currentText(),
                 QStringLiteral("FD 500-2500 btd  (Pre|Ts1|Ts2|Sjw NOM:4|31|8|8 - FD:4|5|2|2)"));

        // An edit still waiting for its timer is taken when the dialog closes.
        auto* sjw = control<QLineEdit>(d, 1618);
        sjw->selectAll();
        QTest::keyClicks(sjw, "3");
        QTest::keyClick(&c.dialog, Qt::Key_Escape);
        QVERIFY(c.dialog.isVisible());
        // Escape left the dialog open, so close is what ends it. The entry is compared right
        // afterwards without polling, so closing itself must write the pending value.
        c.dialog.close();
        QCOMPARE(entry->setting.data.timing.sjw, std::uint16_t(3));
        QVERIFY(!c.dialog.isVisible());
    }

    void indexCombosTakeDigitsAndEscapeDoesNotClose()
    {
        BitrateTable table;
        BitrateEntry* entry = add(table, "idx", VYLAN_BITRATE_MODE_INDEX, true);
        // Set before the Configurator is built, so that the dialog opens with data index 20
        // already chosen.
        entry->setting.data.value = 20;
        Configurator c(table);
        const CBitrateConfigDlg& d = c.dialog;
        auto* nominal = control<QComboBox>(d, 1600);
        QCOMPARE(nominal->count(), 5);
        QCOMPARE(nominal->currentText(), QStringLiteral("0: 1000 kB/s"));
        QCOMPARE(control<QComboBox>(d, 1601)->currentText(), QStringLiteral("20: 8000 kB/s"));
        QCOMPARE(text(d, 1622), QStringLiteral(""));
        nominal->lineEdit()->clear();
        // The combo box takes typed digits only: of "4x" the "4" stays and the "x" is refused.
        QTest::keyClicks(nominal->lineEdit(), "4x");
        QCOMPARE(nominal->currentText(), QStringLiteral("4"));
        QTRY_COMPARE(entry->setting.nominal.value, 4u);
        // Label 1622 serves for warnings as well as ranges. Index 0 with data index 20 left it
        // empty, while 4 with 20 brings up this text.
        QCOMPARE(text(d, 1622), QStringLiteral("Possibly unsupported CAN FD bitrate combination."));
        QTest::keyClick(&c.dialog, Qt::Key_Escape);
        QVERIFY(c.dialog.isVisible());
    }

    void addRenameAndRemoveEntries()
    {
        BitrateTable table;
        add(table, "a", VYLAN_BITRATE_MODE_INDEX, false);
        add(table, "b", VYLAN_BITRATE_MODE_INDEX, false);
        Configurator c(table);
        CBitrateConfigDlg& d = c.dialog;
        auto* names = control<QComboBox>(d, 1619);
        // One callback serves both adding and renaming and tells them apart by dialog.rename.
        // Returning true stands for a confirmed dialog, whose fields the configurator then takes
        // over.
        c.dialog.runNewBitrate = [](CNewBitrateDlg& dialog) {
            if (dialog.rename) {
                dialog.name = QStringLiteral("renamed");
                return true;
            }
            // QVERIFY contains a plain return, which does not compile in a lambda that returns
            // bool, hence the inner lambda. A failure is still recorded, but the callback goes on.
            // Both flags are set although the listed entries are classic ones.
            [&] { QVERIFY(dialog.canFdAllowed && dialog.canFdTicked); }();
            dialog.name = QStringLiteral("new");
            dialog.mode = VYLAN_BITRATE_MODE_NUMERIC;
            dialog.canFdTicked = false;
            return true;
        };
        menuAction(d, QStringLiteral("Add bitrate..."))->trigger();
        // The new entry goes in behind the selected "a", not at the end: the order is now "a",
        // "new", "b", with "new" selected.
        QCOMPARE(names->currentIndex(), 1);
        QCOMPARE(table[1]->name, std::string("new"));
        QCOMPARE(names->currentText(), QStringLiteral("new  (CC 500 num)"));
        QCOMPARE(control<QLineEdit>(d, 1602)->text(), QStringLiteral("500000"));
        QVERIFY(d.IsChanged());

        menuAction(d, QStringLiteral("Rename entry..."))->trigger();
        QCOMPARE(table[1]->name, std::string("renamed"));
        QCOMPARE(names->currentText(), QStringLiteral("renamed  (CC 500 num)"));

        // Item 2 is "b", the last one. Removing it moves the selection back to item 1, and the
        // question quotes the text of the list item rather than the bare name.
        names->setCurrentIndex(2);
        menuAction(d, QStringLiteral("Remove entry"))->trigger();
        QCOMPARE(c.asked.last(), QStringLiteral("Remove bitrate \"b  (CC 1000 idx)  (Index: 0)\" ?"));
        QCOMPARE(names->currentIndex(), 1);  // the new last one
        QCOMPARE(d.CurrentEntry()->name, std::string("renamed"));
        // With the answer changed to No the entry stays, so the table still holds two.
        c.answer = win::IDNO;
        menuAction(d, QStringLiteral("Remove entry"))->trigger();
        QCOMPARE(table.size(), std::size_t(2));
        c.answer = win::IDYES;
        menuAction(d, QStringLiteral("Remove all"))->trigger();
        QVERIFY(table.empty());
        // An empty list swaps the combo box for label 1650, disables the menu items that need an
        // entry and leaves CurrentEntry null, so callers have to check it.
        QVERIFY(!names->isVisible());
        QVERIFY(control<QLabel>(d, 1650)->isVisible());
        for (const char* item : {"Remove entry", "Remove entries...", "Rename entry...", "Remove all",
                                 "Test bitrate...", "Order bitrate list..."})
            QVERIFY2(!menuAction(d, QString::fromLatin1(item))->isEnabled(), item);
        QVERIFY(d.CurrentEntry() == nullptr);
    }

    void aFullListRefusesNewEntries()
    {
        BitrateTable table;
        for (std::size_t i = 0; i < bitrateconfig::kListLimit; ++i)
            add(table, "n", VYLAN_BITRATE_MODE_NUMERIC, false);
        Configurator c(table);
        // Confirms at once, so an entry would be added and the size check would fail if the limit
        // were not kept.
        c.dialog.runNewBitrate = [](CNewBitrateDlg&) { return true; };
        menuAction(c.dialog, QStringLiteral("Add bitrate..."))->trigger();
        QCOMPARE(table.size(), bitrateconfig::kListLimit);
        // The limit is written out as 100 here, while the loop above uses kListLimit, so a new
        // limit means changing this text as well.
        QCOMPARE(c.asked.last(), QStringLiteral("The bitrate list holds 100 bitrates, as many as can be stored.\n"
                                                "Remove bitrates before adding new ones."));
    }

    void orderRemoveEntriesAndRestoreDefaults()
    {
        BitrateTable table;
        add(table, "a", VYLAN_BITRATE_MODE_INDEX, false);
        add(table, "b", VYLAN_BITRATE_MODE_INDEX, false);
        add(table, "c", VYLAN_BITRATE_MODE_INDEX, false);
        Configurator c(table);
        CBitrateConfigDlg& d = c.dialog;
        // The dialogs themselves, driven by their controls.
        d.runOrderBitrate = [](COrderBitrateDlg& dialog) {
            dialog.show();
            auto* list = control<QListWidget>(dialog, 1678);
            if (dialog.removeMode) {
                [&] {
                    QVERIFY(!dialog.findChild<QWidget*>(QStringLiteral("control1679"))->isVisible());
                    QCOMPARE(dialog.windowTitle(), QStringLiteral("Remove Bitrates"));
                }();
                list->setCurrentRow(0);
                control<QToolButton>(dialog, 1680)->click();
            } else {
                // The list opens on the entry current in the configurator, here "a". Two clicks on
                // "down" take it from the first to the last place: a b c, then b a c, then b c a.
                [&] { QCOMPARE(list->currentRow(), 0); }();
                dialog.findChild<QToolButton*>(QStringLiteral("down"))->click();
                dialog.findChild<QToolButton*>(QStringLiteral("down"))->click();
            }
            control<QPushButton>(dialog, 1)->click();
            return dialog.result() == QDialog::Accepted;
        };
        menuAction(d, QStringLiteral("Order bitrate list..."))->trigger();
        // The selection follows the entry, not the position: "a" is still current and is now item
        // 2.
        QCOMPARE(table[2]->name, std::string("a"));
        QCOMPARE(d.CurrentEntry()->name, std::string("a"));
        QCOMPARE(control<QComboBox>(d, 1619)->currentIndex(), 2);

        menuAction(d, QStringLiteral("Remove entries..."))->trigger();
        QCOMPARE(table.size(), std::size_t(2));
        // The order was b, c, a and row 0 was removed, so "b" is gone and "c" comes first.
        QCOMPARE(table[0]->name, std::string("c"));

        menuAction(d, QStringLiteral("Restore default bitrates"))->trigger();
        // The table ends up empty as it does after "Remove all". IsDefaultsRestored tells the two
        // apart, and the dialog ends as accepted.
        QVERIFY(d.IsDefaultsRestored());
        QVERIFY(table.empty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void importAppendsAProfilesEntries()
    {
        BitrateTable table;
        add(table, "own", VYLAN_BITRATE_MODE_INDEX, false);
        const auto profile = orvek::test::makeScratchFolder("profiles") / "fd.qrmini";
        // A second table, written to a profile file, so that the import has something to read that
        // is not yet in the configurator's own table.
        BitrateTable stored;
        add(stored, "imported", VYLAN_BITRATE_MODE_NUMERIC, true);
        QVERIFY(processing::WriteBitrateTable(stored, true, profile.string()));
        Configurator c(table);
        c.dialog.importFolder = QStringLiteral("/nowhere");
        QString startedIn;
        c.dialog.chooseImportFile = [&](const QString& folder) {
            startedIn = folder;
            return QString::fromStdString(profile.string());
        };
        menuAction(c.dialog, QStringLiteral("Import from Lumora profile..."))->trigger();
        // The chooser starts in the folder set beforehand, and importFolder then moves to the
        // folder of the chosen file, ready for the next import.
        QCOMPARE(startedIn, QStringLiteral("/nowhere"));
        QCOMPARE(c.dialog.importFolder, QString::fromStdString(profile.parent_path().string()));
        QCOMPARE(table.size(), std::size_t(2));
        QCOMPARE(control<QComboBox>(c.dialog, 1619)->itemText(1), QStringLiteral("imported  (FD 500-5000 num)"));
        QVERIFY(c.dialog.IsChanged());
        // Closes the drop-down list should the import have left it open; on a closed list this
        // does nothing.
        control<QComboBox>(c.dialog, 1619)->hidePopup();
    }

    // "Test bitrate..." sets a CAN FD bit timing on virtual net 42, where
    // another program then finds both rates.
    void testBitrateSetsTheNetThatAnotherProcessReads()
    {
        // Holds the net open for the whole test, so that the rate is still set when the second
        // process looks at it.
        VYLAN_HANDLE monitor = VYLAN_NO_HANDLE;
        QCOMPARE(canOpen(kNet, VYLAN_MODE_FD, 1, 1, 0, 0, &monitor), VYLAN_SUCCESS);
        BitrateTable table;
        BitrateEntry* entry = add(table, "Fast", VYLAN_BITRATE_MODE_TIMING, true);
        Configurator c(table);
        // The functions are matched by position, so their order has to follow the declaration of
        // the members.
        c.dialog.vylan = {canOpen, canClose, canSetBaudrate, canIoctl, canSetBaudrateX, canFormatError};
        // The question before the test is confirmed with OK, not with the Yes that Configurator
        // gives by default.
        c.answer = win::IDOK;
        auto* tseg1 = control<QLineEdit>(c.dialog, 1616);
        tseg1->selectAll();
        QTest::keyClicks(tseg1, "12");
        auto* tseg2 = control<QLineEdit>(c.dialog, 1617);
        tseg2->selectAll();
        QTest::keyClicks(tseg2, "3");
        menuAction(c.dialog, QStringLiteral("Test bitrate..."))->trigger();
        // Compared without polling: the menu item takes over the typed values before it tests,
        // without waiting for the timer.
        QCOMPARE(entry->setting.data.timing.tseg1, std::uint16_t(12));
        QCOMPARE(c.asked.size(), 2);
        QCOMPARE(c.asked[0], QStringLiteral("The bitrate on the CAN bus interface will be changed!\nContinue test?"));
        // The data phase now has 1 + 12 + 3 = 16 quanta, so 80 MHz / 2 / 16 is 2500 kbit/s. The
        // nominal phase keeps its 40 quanta and 1000 kbit/s.
        QCOMPARE(c.asked[1], QStringLiteral("Setting the bitrate was successful:\n\n"
                                            "\t1000.0 kbit/s   tseg1: 31   tseg2: 8   sjw: 8\n"
                                            "\t->\n"
                                            "\t2500.0 kbit/s   tseg1: 12   tseg2: 3   sjw: 2"));
        const auto run =
            orvek::test::runProgram(orvek::test::binPath("bitrate_details_reader").string(), {std::to_string(kNet)});
        QCOMPARE(run.exitCode, 0);
        // The reader prints the nominal rate, the data rate and the bit-rate word. The first two
        // are the rates of the message above in bit/s.
        QCOMPARE(QString::fromStdString(run.out), QStringLiteral("1000000 2500000 FFFFFD\n"));
        canClose(monitor);
    }

    void newBitrateDialogModesAndCanFdBox()
    {
        CNewBitrateDlg classic;
        classic.show();
        auto* fd = control<QCheckBox>(classic, 1079);
        auto* mode = control<QComboBox>(classic, 1610);
        QCOMPARE(classic.windowTitle(), QStringLiteral("New Bitrate"));
        for (int item = 0; item < 4; ++item) {
            mode->setCurrentIndex(item);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the signal is sent by hand. Without canFdAllowed the box stays clear and
            // locked in all four modes.
            Q_EMIT mode->activated(item);
            QVERIFY(!fd->isChecked());
            QVERIFY(!fd->isEnabled());
        }

        CNewBitrateDlg onFd;
        onFd.canFdAllowed = true;
        onFd.canFdTicked = true;
        onFd.show();
        fd = control<QCheckBox>(onFd, 1079);
        mode = control<QComboBox>(onFd, 1610);
        QVERIFY(fd->isChecked() && fd->isEnabled());
        // Item 1 clears the tick but lets the user set it again. Item 3 clears it and locks the
        // box, and item 2, the timing mode, brings the tick back.
        mode->setCurrentIndex(1);
        Q_EMIT mode->activated(1);
        QVERIFY(!fd->isChecked() && fd->isEnabled());
        fd->setChecked(true);
        mode->setCurrentIndex(3);
        Q_EMIT mode->activated(3);
        QVERIFY(!fd->isChecked() && !fd->isEnabled());
        mode->setCurrentIndex(2);
        Q_EMIT mode->activated(2);
        QVERIFY(fd->isChecked());
        control<QLineEdit>(onFd, 1669)->setText(QStringLiteral("Fast"));
        // Button 1 copies the controls into the public fields, which is where the caller reads the
        // outcome.
        control<QPushButton>(onFd, 1)->click();
        QCOMPARE(onFd.mode, int(VYLAN_BITRATE_MODE_TIMING));
        QVERIFY(onFd.canFdTicked);
        QCOMPARE(onFd.name, QStringLiteral("Fast"));

        CNewBitrateDlg rename;
        rename.rename = true;
        rename.name = QStringLiteral("old");
        rename.mode = VYLAN_BITRATE_MODE_BTR;
        // Even with CAN FD allowed, renaming locks the mode and the CAN FD box, so only the name
        // can change. The old name is selected, so typing replaces it.
        rename.canFdAllowed = true;
        rename.show();
        QCOMPARE(rename.windowTitle(), QStringLiteral("Rename bitrate"));
        QCOMPARE(control<QComboBox>(rename, 1610)->currentIndex(), 3);
        QVERIFY(!control<QComboBox>(rename, 1610)->isEnabled());
        QVERIFY(!control<QCheckBox>(rename, 1079)->isEnabled());
        QCOMPARE(control<QLineEdit>(rename, 1669)->selectedText(), QStringLiteral("old"));
        control<QLineEdit>(rename, 1669)->setText(QStringLiteral("new"));
        // Button 2 discards the text, so name keeps the value it was given.
        control<QPushButton>(rename, 2)->click();
        QCOMPARE(rename.name, QStringLiteral("old"));
    }

    void unsavedChangesCloseOnlyWhenSaved()
    {
        int stores = 0;
        bool saved = false;
        CUnsavedBitrateDlg dialog;
        // The callback's result decides whether the dialog may close: false keeps it open, true
        // accepts it.
        dialog.storeSettings = [&] {
            ++stores;
            return saved;
        };
        dialog.show();
        auto* store = control<QPushButton>(dialog, 1677);
        QVERIFY(!store->isEnabled());
        QVERIFY(control<QPushButton>(dialog, 2)->isDefault());
        // storeAllowed is changed while the dialog is hidden, and the store button follows it at
        // the next show.
        dialog.hide();
        dialog.storeAllowed = true;
        dialog.show();
        QVERIFY(store->isEnabled());
        store->click();
        QCOMPARE(stores, 1);
        QVERIFY(dialog.isVisible());
        saved = true;
        store->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        CUnsavedBitrateDlg cancelled;
        cancelled.show();
        control<QPushButton>(cancelled, 1678)->click();  // no profile saved: stays
        QVERIFY(cancelled.isVisible());
        control<QPushButton>(cancelled, 2)->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        CUnsavedBitrateDlg going;
        going.show();
        // Button 1 accepts without storing anything; no callback is set here.
        control<QPushButton>(going, 1)->click();
        QCOMPARE(going.result(), int(QDialog::Accepted));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included at the end, after the class is complete.
QTEST_MAIN(BitrateDialogsTest)
#include "bitrate_dialogs_test.moc"
