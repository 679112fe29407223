/*
 * Checks the conversion between identifier tables and choices, first through the canopen functions
 * alone and then through the dialog. The dialog tests load a table with SetInput, click child
 * widgets found by object name, and read the outcome with GetIdStates or from the boxes. The
 * central rule is that a partly enabled node returns kNoChoice for its identifiers, while a clear
 * node returns kDisabled.
 */
#include "dialogs/canopen_ids.h"
#include "dialogs/canopen_ids_dlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Repeats the dialog's numbering, in which node 1 is control1323 and node 127 is control1449. A
// node outside the grid gives null.
QCheckBox* nodeBox(CCanopenIdsDlg& dialog, int node)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("control%1").arg(1322 + node));
}

}  // namespace

class CanopenIdsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nodeIdentifiers()
    {
        // Each identifier is a base plus the node number, for example 0x180 + 5 = 0x185.
        const auto ids = canopen::NodeIds(5);
        const std::array<std::uint16_t, 12> expected = {0x85,  0x185, 0x205, 0x285, 0x305, 0x385,
                                                        0x405, 0x485, 0x505, 0x585, 0x605, 0x705};
        QVERIFY(ids == expected);
    }

    void statesRoundTripThroughTheBoxes()
    {
        canopen::IdStates input{};
        input[canopen::kSyncId] = canopen::kEnabled;
        for (auto id : canopen::NodeIds(1))
            input[id] = canopen::kEnabled;
        // Node 2 gets eleven of its twelve identifiers enabled; the last one stays out, which is
        // enough to make the node Mixed.
        const auto partly = canopen::NodeIds(2);
        for (std::size_t i = 0; i + 1 < partly.size(); ++i)
            input[partly[i]] = canopen::kEnabled;
        const canopen::Choice choice = canopen::ChoiceFromStates(input.data());
        QVERIFY(!choice.nmt && choice.sync && !choice.time);
        QCOMPARE(choice.nodes[0], canopen::BoxState::Checked);
        QCOMPARE(choice.nodes[1], canopen::BoxState::Mixed);
        QCOMPARE(choice.nodes[2], canopen::BoxState::Clear);

        const canopen::IdStates result = canopen::StatesFromChoice(choice);
        QCOMPARE(result[canopen::kNmtId], std::uint8_t(canopen::kDisabled));
        QCOMPARE(result[canopen::kSyncId], std::uint8_t(canopen::kEnabled));
        for (auto id : canopen::NodeIds(1))
            QCOMPARE(result[id], std::uint8_t(canopen::kEnabled));
        // Mixed does not record which identifiers were on, so the eleven enabled ones and the
        // remaining one all come back as kNoChoice.
        for (auto id : partly)
            QCOMPARE(result[id], std::uint8_t(canopen::kNoChoice));
        for (auto id : canopen::NodeIds(3))
            QCOMPARE(result[id], std::uint8_t(canopen::kDisabled));
        // The highest node identifier is 0x700 + 127 = 0x77F, so no box governs 0x7FF.
        QCOMPARE(result[0x7FF], std::uint8_t(canopen::kNoChoice));
    }

    void dialogTurnsOneNodesIdentifiersOn()
    {
        canopen::IdStates input{};
        // The array holds all twelve identifiers of node 9; the loop below enables the first
        // eleven, so its box must show the partial state.
        const auto eleven = canopen::NodeIds(9);
        for (std::size_t i = 0; i + 1 < eleven.size(); ++i)
            input[eleven[i]] = canopen::kEnabled;
        CCanopenIdsDlg dialog;
        dialog.SetInput(input.data());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enable CANopen Protocol IDs"));
        QCOMPARE(nodeBox(dialog, 9)->checkState(), Qt::PartiallyChecked);
        QCOMPARE(nodeBox(dialog, 127)->objectName(), QStringLiteral("control1449"));
        nodeBox(dialog, 42)->setCheckState(Qt::Checked);
        dialog.findChild<QPushButton*>("control1")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        canopen::IdStates result{};
        // The refused call must not write, which the untouched 0 in the first entry confirms.
        QVERIFY(!dialog.GetIdStates(result.data(), 2047));
        QCOMPARE(result[0], std::uint8_t(0));
        QVERIFY(dialog.GetIdStates(result.data(), result.size()));
        for (auto id : canopen::NodeIds(42))
            QCOMPARE(result[id], std::uint8_t(canopen::kEnabled));
        for (auto id : eleven)
            QCOMPARE(result[id], std::uint8_t(canopen::kNoChoice));
        // Node 41 was left clear next to the checked node 42, so a shift by one between boxes and
        // nodes would show here.
        QCOMPARE(result[canopen::NodeIds(41)[0]], std::uint8_t(canopen::kDisabled));
        QCOMPARE(result[canopen::kNmtId], std::uint8_t(canopen::kDisabled));
    }

    void checkAllAndUncheckAllSetEveryBox()
    {
        CCanopenIdsDlg dialog;
        // Starts from a null table. The buttons are then checked on samples: a broadcast box and a
        // node box after each click, with both ends of the node grid covered.
        dialog.SetInput(nullptr);
        dialog.findChild<QPushButton*>("control1460")->click();
        QVERIFY(dialog.findChild<QCheckBox*>("control1319")->isChecked());
        QCOMPARE(nodeBox(dialog, 1)->checkState(), Qt::Checked);
        dialog.findChild<QPushButton*>("control1165")->click();
        QCOMPARE(nodeBox(dialog, 127)->checkState(), Qt::Unchecked);
        QVERIFY(!dialog.findChild<QCheckBox*>("control1321")->isChecked());
    }
};

QTEST_MAIN(CanopenIdsTest)
#include "canopen_ids_test.moc"
