// The send list's window driven headless: cell editing and its moves, the
// attribute bar, the context menu's greying, plug-in cells, start and stop,
// and files loaded and saved.
#include "processing/plugin_binding.h"
#include "send_list/send_attr_bar.h"
#include "send_list/send_list_button.h"
#include "send_list/send_list_file.h"
#include "send_list/send_list_form.h"

#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>

using namespace sendlist;

namespace {

// Runs the moves the editor schedules.
void settle()
{
    // Several passes, since an event handled in one may schedule another that only a later pass
    // delivers.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The cell must already have an item: QTableWidget gives a null pointer for a cell without one.
QString cell(const CSendlistForm& form, int row, int column)
{
    return form.List()->item(row, column)->text();
}

// Binary mode keeps line ends as they are, so two files can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A plug-in with two columns; a row whose first data byte is 0xEE gets a
// second result of the wrong size.
PluginColumnValue g_values[2];
// Owns the characters that g_values points to. Both are global because the caller reads them after
// testDisplay has returned; the next call overwrites them, so a result has to be used before then.
std::string g_texts[2];

// Stands in for a plug-in's display entry point. The texts are made from the frame in decimal, so
// identifier 0x21 gives "id 33" and a first byte of 7 gives "byte 7"; a tool tip request gets
// "tip" in the second column instead.
std::uint32_t testDisplay(CPluginContext* context, std::uint32_t* count, PluginColumnValue** values)
{
    const auto* frame = static_cast<const CapturedFrame*>(context->frame);
    g_texts[0] = "id " + std::to_string(frame->id);
    g_texts[1] = context->flags & LUMORA_CONTEXT_TOOL_TIP ? "tip" : "byte " + std::to_string(frame->data[0]);
    for (int i = 0; i < 2; ++i) {
        g_values[i] = PluginColumnValue{};
        g_values[i].size = sizeof(PluginColumnValue);
        g_values[i].text = g_texts[i].c_str();
    }
    // Only the size is spoilt: the count stays 2 and the text stays set, so it is up to the reader
    // of the records to check each size and stop at this one.
    if (frame->data[0] == 0xEE)
        g_values[1].size = 44;
    *count = 2;
    *values = g_values;
    return 1;
}

}  // namespace

// Each test builds a form of its own with makeForm, so no rows, selection or online state pass
// from one test to the next. In a form, row 0 is the batch row and inserted frames start at row 1.
class SendListViewTest : public QObject {
    Q_OBJECT

private:
    // The entry points are left empty, so no driver is needed. The form is shown because a child
    // widget counts as visible only when its parents are, which the attribute bar's test relies
    // on.
    std::unique_ptr<CSendlistForm> makeForm(bool lin = false)
    {
        auto form = std::make_unique<CSendlistForm>(lin, sendengine::SendEntryPoints{});
        form->resize(1200, 400);
        form->show();
        return form;
    }

    // Opens a cell, types text and presses a key in its editor.
    void type(CSendlistForm& form, int row, int column, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        // A failed QVERIFY in here leaves this helper only; the calling test goes on with its next
        // line.
        form.BeginEdit(row, column);
        QVERIFY(form.ActiveEdit());
        QLineEdit* edit = form.ActiveEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Some cells move on by themselves once they are full, as L does after "12". The key is
        // pressed only if the same editor is still active, or it would act on the next cell.
        if (form.IsEditing() && form.ActiveEdit() == edit)
            QTest::keyClick(edit, key);
        settle();
    }

private Q_SLOTS:
    void cellEditingFollowsTheRulesOfEachColumn()
    {
        auto form = makeForm();
        const int row = form->InsertFrame(CapturedFrame{0x100, 2, 0, 0, 0, {1, 2}}, 2, -1, false);
        QCOMPARE(row, 1);
        QCOMPARE(cell(*form, 1, kColumnLength), QStringLiteral("2"));

        // Two digits in L move on without Enter; 12 makes a CAN FD row.
        type(*form, 1, kColumnLength, QStringLiteral("12"));
        QVERIFY(form->Row(1).isFd);
        QCOMPARE(cell(*form, 1, kColumnLength), QStringLiteral("12"));
        QCOMPARE(cell(*form, 1, kColumnAttributes), QStringLiteral("F"));
        // The editor has moved on to another cell. It is closed here so that the next step starts
        // with none open.
        QVERIFY(form->IsEditing());
        form->EndEdit(true);

        // 65 is refused: the editor stays open with the text as typed.
        form->BeginEdit(1, kColumnLength);
        QTest::keyClicks(form->ActiveEdit(), QStringLiteral("6"));
        QTest::keyClick(form->ActiveEdit(), Qt::Key_5);
        settle();
        QVERIFY(form->IsEditing());
        QCOMPARE(form->ActiveEdit()->text(), QStringLiteral("65"));
        form->EndEdit(true);

        // 0x800 is one above 0x7FF, the highest 11-bit identifier, so the row turns into a 29-bit
        // one and shows eight digits.
        type(*form, 1, kColumnId, QStringLiteral("800"));
        QCOMPARE(cell(*form, 1, kColumnId), QStringLiteral("00000800"));
        QVERIFY(form->Row(1).is29Bit);
        form->EndEdit(true);

        // Text that is not a number is refused like a length of 65: Enter leaves the editor open
        // with what was typed.
        type(*form, 1, kColumnCycle, QStringLiteral("1x"));
        QVERIFY(form->IsEditing());
        QCOMPARE(form->ActiveEdit()->text(), QStringLiteral("1x"));
        form->EndEdit(true);

        // Escape leaves the cycle and opens the Id cell.
        type(*form, 1, kColumnCycle, QStringLiteral("250"), Qt::Key_Escape);
        // The cycle has not been typed in successfully before, so discarding the 250 leaves the 0
        // from the insertion.
        QCOMPARE(form->Row(1).cycleMs, 0u);
        QVERIFY(form->IsEditing());
        QCOMPARE(form->ActiveEdit()->objectName(), QStringLiteral("control1215"));
        form->EndEdit(true);

        // Up from row 1's Cycle reaches the batch period.
        type(*form, 1, kColumnCycle, QStringLiteral("20"), Qt::Key_Up);
        QCOMPARE(form->Row(1).cycleMs, 20u);
        QVERIFY(form->IsEditing());
        // The editor is now that of row 0, so the 500 lands in the batch period while row 1 keeps
        // its 20.
        QTest::keyClicks(form->ActiveEdit(), QStringLiteral("500"));
        QTest::keyClick(form->ActiveEdit(), Qt::Key_Return);
        settle();
        QCOMPARE(form->Row(0).cycleMs, 500u);
        form->EndEdit(true);

        // Two hex digits in d3 go on to d4; from d8 Enter goes to the description.
        form->BeginEdit(1, kColumnData1 + 2);
        QTest::keyClicks(form->ActiveEdit(), QStringLiteral("ab"));
        settle();
        // d3 is the third data byte, hence index 2. The digits are typed in lower case and shown
        // in upper case.
        QCOMPARE(form->Row(1).frame.data[2], 0xAB);
        QVERIFY(form->IsEditing());
        QCOMPARE(cell(*form, 1, kColumnData1 + 2), QStringLiteral("AB"));
        form->EndEdit(true);
        // A single digit does not fill the cell, so the Return sent by type() is what moves on to
        // the description.
        type(*form, 1, kColumnData8, QStringLiteral("7"));
        QCOMPARE(form->ActiveEdit()->objectName(), QStringLiteral("control1216"));
        QTest::keyClicks(form->ActiveEdit(), QStringLiteral("Engine"));
        QTest::keyClick(form->ActiveEdit(), Qt::Key_Return);
        settle();
        // The cell shows the row number in three digits before the text that was typed.
        QCOMPARE(cell(*form, 1, kColumnDescription), QStringLiteral("001:Engine"));
        QVERIFY(form->IsModified());
    }

    // First drives a bar on its own, through its values, boxes and keys, then the bar that a form
    // opens over a row's attribute cell, where applying has to change the row.
    void theAttributeBarEditsTheFrameKind()
    {
        CSendAttrBar bar(nullptr, false);
        bar.SetValues({false, false, true, true, false, 0});
        QCOMPARE(bar.typeBox()->currentText(), QStringLiteral("FD-B"));
        AttributeValues values = bar.GetValues();
        QVERIFY(values.isFd && values.noBrs && !values.isRtr);

        // The counter is chosen before the type, so that the change of type has something to
        // switch off.
        bar.counterBox()->setCurrentIndex(5);
        bar.typeBox()->setCurrentIndex(1);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test emits it itself to run the bar's reaction.
        Q_EMIT bar.typeBox()->activated(1);
        QCOMPARE(bar.counterBox()->currentText(), QStringLiteral("Count OFF"));
        QVERIFY(!bar.counterBox()->isEnabled());
        QCOMPARE(bar.GetValues().counterMode, 0);

        std::vector<int> codes;
        connect(&bar, &CSendAttrBar::done, [&](int code) { codes.push_back(code); });
        bar.show();
        // Both keys report through done, but only the second sets closing: Escape gives 27 and
        // leaves it false, Shift+Tab gives 14 and makes it true.
        QTest::keyClick(bar.ext29Box(), Qt::Key_Escape);
        QVERIFY(!bar.closing());
        QTest::keyClick(bar.ext29Box(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(bar.closing());
        QCOMPARE(codes, (std::vector<int>{27, 14}));

        // In the list: a counter needs its bytes.
        auto form = makeForm();
        form->InsertFrame(CapturedFrame{0x10, 2, 0, 0, 0, {5, 6}}, 2, -1, false);
        form->BeginEdit(1, kColumnAttributes);
        QVERIFY(form->AttrBar()->isVisible());
        // The 32-bit counter fills four bytes and the row has two, so applying it must raise the
        // length from 2 to 4.
        form->AttrBar()->counterBox()->setCurrentIndex(5);
        QTest::mouseClick(form->AttrBar()->applyButton(), Qt::LeftButton);
        settle();
        QCOMPARE(cell(*form, 1, kColumnLength), QStringLiteral("4"));
        QCOMPARE(cell(*form, 1, kColumnAttributes), QStringLiteral("-c32LE"));
        QVERIFY(!form->AttrBar()->isVisible());
    }

    void theContextMenuGreysWhatDoesNotApply()
    {
        auto form = makeForm();
        form->InsertFrame(CapturedFrame{0x10, 1, 0, 0, 0, {}}, 1, -1, false);
        CapturedFrame fd{0x11, 0x80 | 9, 0, 0, 0, {}};
        form->InsertFrame(fd, static_cast<std::uint16_t>(kTimeFd | 12), -1, false);
        // Builds the menu anew on each call, so the answer reflects the selection and online state
        // of that moment. Three results are needed to tell a greyed command (0) from one that is
        // left out (-1).
        auto enabled = [&](int id) {
            const auto menu = form->BuildContextMenu();
            for (QAction* action : menu->actions())
                if (action->data().toInt() == id)
                    return action->isEnabled() ? 1 : 0;
            return -1;  // not in the menu
        };
        form->List()->clearSelection();
        for (int id : {kCommandSendSelected, kCommandCopyToSendBar, kCommandDeleteSelected, kCommandDuplicate,
                       kCommandShowInSignalView, kCommandEnableId, kCommandDisableId})
            QCOMPARE(enabled(id), 0);
        QCOMPARE(enabled(kCommandInsertNew), 1);

        form->List()->selectRow(1);
        QCOMPARE(enabled(kCommandShowInSignalView), -1);
        QCOMPARE(enabled(kCommandSendSelected), 0);  // offline
        QCOMPARE(enabled(kCommandCopyToSendBar), 1);
        // Until a signal view is available its command is missing from the menu rather than
        // greyed, which is why the result goes from -1 to 1.
        form->SetSignalViewAvailable(true);
        QCOMPARE(enabled(kCommandShowInSignalView), 1);
        form->SetOnline(true);
        QCOMPARE(enabled(kCommandSendSelected), 1);

        form->List()->selectRow(2);
        QCOMPARE(enabled(kCommandCopyToSendBar), 0);  // a CAN FD row
        form->List()->selectAll();
        // selectAll takes in row 0 as well. Taking it out again leaves rows 1 and 2, so the
        // greying below comes from having two entries selected and not from the batch row.
        form->List()->selectionModel()->select(form->List()->model()->index(0, 0),
                                               QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(enabled(kCommandDuplicate), 0);
        QCOMPARE(enabled(kCommandCopyToSendBar), 0);

        // Row 0 first: only "Insert new".
        form->List()->selectRow(0);
        QCOMPARE(enabled(kCommandDeleteSelected), 0);
        QCOMPARE(enabled(kCommandInsertNew), 1);
    }

    // Showing 250 selected rows must hand over 201 frames at most, and clearing the selection must
    // then hand over an empty list. The callback notes the size of each call, so handed ends as
    // 201, 0.
    void theSignalViewGetsAtMost201FramesAndIsClearedWithTheSelection()
    {
        auto form = makeForm();
        std::vector<std::size_t> handed;
        SendListHost host;
        host.showInSignalView = [&](const std::vector<CapturedFrame>& frames,
                                    const std::vector<FrameTimeRecord>& times) {
            // Frames and time records belong together by index, so both lists must have the same
            // length.
            QCOMPARE(frames.size(), times.size());
            handed.push_back(frames.size());
        };
        form->SetHost(host);
        form->SetSignalViewAvailable(true);
        for (int i = 0; i < 250; ++i)
            form->InsertFrame(CapturedFrame{static_cast<std::uint32_t>(i), 1, 0, 0, 0, {}}, 1, -1, false);
        form->List()->selectAll();
        form->OnCommand(kCommandShowInSignalView);
        form->List()->clearSelection();
        // The clearing waits for a timer: the suite's safety net, not QtTest's five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), std::size_t{2},
                                  static_cast<int>(std::chrono::milliseconds(orvek::test::kPatience).count()));
        QCOMPARE(handed[0], std::size_t{201});
        QCOMPARE(handed[1], std::size_t{0});
    }

    void pluginColumnsShowWhatThePluginGives()
    {
        // Declared before the form and so destroyed after it. The form is given its address, and
        // the flag changed further down takes effect without adding the columns again.
        processing::ConversionPlugin plugin;
        plugin.entries.getDisplay = testDisplay;
        plugin.columns.display = {{"Signal", "", 80, 0, 0}, {"Value", "", 80, 0, 2}};
        auto form = makeForm();
        form->InsertFrame(CapturedFrame{0x21, 1, 0, 0, 0, {7}}, 1, -1, false);
        form->InsertFrame(CapturedFrame{0x22, 1, 0, 0, 0, {0xEE}}, 1, -1, false);
        form->InsertFrame(CapturedFrame{0x23, 0x80 | 9, 0, 0, 0, {1}}, static_cast<std::uint16_t>(kTimeFd | 12), -1,
                          false);
        form->AddPluginColumns(&plugin);
        QCOMPARE(form->List()->columnCount(), kFirstPluginColumn + 2);
        QCOMPARE(form->List()->horizontalHeaderItem(kFirstPluginColumn)->text(), QStringLiteral("Signal"));
        // Identifier 0x21 is 33 in decimal.
        QCOMPARE(cell(*form, 1, kFirstPluginColumn), QStringLiteral("id 33"));
        QCOMPARE(cell(*form, 1, kFirstPluginColumn + 1), QStringLiteral("byte 7"));
        QCOMPARE(cell(*form, 2, kFirstPluginColumn), QStringLiteral("id 34"));
        QCOMPARE(cell(*form, 2, kFirstPluginColumn + 1), QString());  // stopped at the record of the wrong size
        QCOMPARE(cell(*form, 3, kFirstPluginColumn), QString());  // a CAN FD row for a plug-in without CAN FD

        // Once the plug-in declares CAN FD, refreshing row 3 alone is enough to fill the cell that
        // was empty before.
        plugin.initFlags = LUMORA_INIT_CAN_FD;
        form->UpdatePluginCells(3);
        QCOMPARE(cell(*form, 3, kFirstPluginColumn), QStringLiteral("id 35"));
        form->RemovePluginColumns();
        QCOMPARE(form->List()->columnCount(), kFirstPluginColumn);
    }

    // Start needs both an online state and at least one entry, so it is checked after each of the
    // two is given. Going offline must end the sending without another toggle.
    void startAndStopFollowTheOnlineStateAndTheRows()
    {
        auto form = makeForm();
        std::vector<bool> transmitting;
        SendListHost host;
        host.transmitting = [&](bool on) { transmitting.push_back(on); };
        form->SetHost(host);
        auto* start = form->findChild<CSendListButton*>(QStringLiteral("control32798"));
        QVERIFY(start);
        form->SetOnline(true);
        QVERIFY(!start->isEnabled());  // no entries
        form->InsertFrame(CapturedFrame{0x10, 1, 0, 0, 0, {}}, 1, -1, false);
        QVERIFY(start->isEnabled());
        form->ToggleStart();
        QCOMPARE(start->text(), QStringLiteral("Stop"));
        QVERIFY(form->IsSending());
        QVERIFY(form->SendButton(0)->isEnabled());  // the batch runs once while repetition is off
        form->SetRowChecked(0, true);
        QVERIFY(!form->SendButton(0)->isEnabled());
        form->SetOnline(false);
        QCOMPARE(start->text(), QStringLiteral("Start"));
        QVERIFY(!start->isEnabled());
        // One report for the start and one for the end; the change of the batch's repetition in
        // between adds none.
        QCOMPARE(transmitting, (std::vector<bool>{true, false}));
    }

    // Starting from rows 1 and 3 checked, the first click clears all rows, the second checks all,
    // and the third gives the starting pattern again.
    void headerClicksCycleThroughTheirThreeStates()
    {
        auto form = makeForm();
        for (int i = 0; i < 4; ++i)
            form->InsertFrame(CapturedFrame{static_cast<std::uint32_t>(i), 0, 0, 0, 0, {}}, 0, -1, false);
        form->SetRowChecked(1, true);
        form->SetRowChecked(3, true);
        auto checks = [&] {
            std::vector<bool> states;
            for (int row = 1; row <= 4; ++row)
                states.push_back(form->Row(row).checked);
            return states;
        };
        form->ClickHeader(kColumnDescription);
        QCOMPARE(checks(), (std::vector<bool>{false, false, false, false}));
        form->ClickHeader(kColumnDescription);
        QCOMPARE(checks(), (std::vector<bool>{true, true, true, true}));
        form->ClickHeader(kColumnDescription);
        QCOMPARE(checks(), (std::vector<bool>{true, false, true, false}));
        // The engine's slots leave out the batch row: slot 0 is row 1, checked, and slot 1 is row
        // 2, unchecked.
        QVERIFY(form->Engine()->Slot(0).batchOn && !form->Engine()->Slot(1).batchOn);
    }

    // Writes a list file directly, loads it into a form and compares rows, buttons and engine
    // slots with what was written, then saves it again and tries a file that is missing.
    void filesLoadSaveAndRefuseWhatCannotBeRead()
    {
        const auto folder = orvek::test::makeScratchFolder("send_list_view");
        std::vector<SendListEntry> rows(1);
        rows[0].cycleMs = 100;
        rows[0].checked = true;
        SendListEntry entry;
        entry.frame.id = 0x321;
        entry.lengthFlags = 3;
        entry.frame.data[0] = 0x42;
        entry.counterMode = 1;
        entry.cyclicOn = true;
        entry.cycleMs = 10;
        entry.description = "row one";
        entry.checked = true;
        // Comes after the fields are filled in, as the length byte is built from the entry's own
        // values.
        BuildLengthByte(entry, false);
        rows.push_back(entry);
        const auto path = folder / "list.qrmsl";
        std::string error;
        QVERIFY(WriteSendListFile(path.string(), rows, error));

        auto form = makeForm();
        // Loading must leave the list unmodified although it fills rows, checks and cycles.
        form->LoadFromCommandLine(path.string());
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(form->FilePath(), path.string());
        QCOMPARE(form->FileName(), std::string("list.qrmsl"));
        QVERIFY(!form->IsModified());
        QCOMPARE(cell(*form, 1, kColumnAttributes), QStringLiteral("-c8"));
        QCOMPARE(form->CyclicButton(1)->text(), QStringLiteral("on"));
        // The batch row's button shows its repetition, which the file holds as the checked state
        // of row 0.
        QCOMPARE(form->CyclicButton(0)->text(), QStringLiteral("on"));
        QVERIFY(form->Engine()->Slot(0).cyclicOn);
        QVERIFY(form->Row(1).checked);
        QCOMPARE(form->List()->item(1, kColumnDescription)->checkState(), Qt::Checked);
        QVERIFY(form->Engine()->Slot(0).batchOn);
        QCOMPARE(form->Engine()->Slot(0).cycleMs, 10u);

        const auto copy = folder / "copy.qrmsl";
        QVERIFY(form->WriteFile(copy.string()));
        // Equal bytes show that loading and saving lose nothing of this list. Writing also makes
        // the copy the form's current file, which the later path checks rely on.
        QCOMPARE(readBytes(copy), readBytes(path));

        // Unreadable: reported, and the list and its file stay.
        QVERIFY(!form->LoadFile((folder / "missing.qrmsl").string()));
        QCOMPARE(form->RowCount(), 2);
        QCOMPARE(form->FilePath(), copy.string());

        // The path handed back is that of the copy, the file last written, not the one first
        // loaded.
        std::string asked;
        QVERIFY(form->QuerySaveModified(asked));
        QCOMPARE(asked, copy.string());
    }
};

// The class with Q_OBJECT is defined in a source file, so moc's output for it has to be included
// below the class.
QTEST_MAIN(SendListViewTest)
#include "send_list_view_test.moc"
