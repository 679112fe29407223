// The signal view's limits, texts and static set, the list showing them,
// its context menu and what the menu copies.
#include "signal_view/signal_view.h"
#include "signal_view/signal_view_copy.h"
#include "signal_view/signal_view_popup.h"
#include "signal_view/static_signal_set.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QtTest>

#include <functional>

namespace {

using namespace signalview;

// A plug-in detail of two columns.
struct Detail {
    // The record keeps only pointers: info points to the two column members of this same object,
    // and the rows point to the caller's texts. A copy would still point to the columns of the
    // original, so the tests use each object where it was made. The first column has two lines and
    // the second has one.
    Detail(const char* name, const char* value, std::uint32_t lines = 0)
    {
        signal.rowCount = 2;
        signal.rows[0] = name;
        signal.rows[1] = "second";
        values.rowCount = 1;
        values.rows[0] = value;
        info.size = sizeof(PluginDetailInfo);
        info.columnCount = 2;
        info.lineCount = lines;
        info.columns[0] = &signal;
        info.columns[1] = &values;
    }
    PluginDetailColumn signal{};
    PluginDetailColumn values{};
    PluginDetailInfo info{};
};

// A column of the given lines.
struct Lines {
    explicit Lines(std::initializer_list<const char*> lines)
    {
        // The row count is also the next free place, so it grows with each line stored.
        for (const char* line : lines)
            column.rows[column.rowCount++] = line;
    }
    PluginDetailColumn column{};
};

// Two messages: a frame with a description line and three signals, and one
// whose raw column has a line more than its names and values.
struct TwoMessages {
    // The members below are initialised before this body runs, so the columns already hold their
    // lines when their addresses are taken. The local details array may end with the constructor,
    // because Fill asks for each detail before it returns and copies the texts.
    TwoMessages()
    {
        setUp(first, {&engine.column, &names.column, &values.column, &raws.column});
        setUp(second, {&brake.column, &brakeNames.column, &brakeValues.column, &brakeRaws.column});
        const PluginDetailInfo* details[] = {&first, &second};
        content.Fill(signalview::kScrollingList, true, 2, [&details](std::size_t i) { return details[i]; });
    }
    // Relies on a zeroed record: columnCount starts at 0 and serves as the index of the next
    // column.
    static void setUp(PluginDetailInfo& info, std::initializer_list<const PluginDetailColumn*> columns)
    {
        info.size = sizeof(PluginDetailInfo);
        for (const PluginDetailColumn* column : columns)
            info.columns[info.columnCount++] = column;
    }
    Lines engine{"[Engine]", "ID 0x100"};
    // The longest column decides the height, so this message takes three rows although its
    // description has two lines.
    Lines names{"rpm", "temp", "flags"};
    Lines values{"900 1/min", "  85 degC", "on"};
    Lines raws{"0x384", "0x55", "1"};
    Lines brake{"[Brake]"};
    Lines brakeNames{"pressure"};
    Lines brakeValues{"  12"};
    // The second raw value has no name or value beside it; it gives this message a second row
    // whose other cells are empty.
    Lines brakeRaws{"0x0C", "0x00"};
    PluginDetailInfo first{};
    PluginDetailInfo second{};
    signalview::SignalViewContent content;
};

// Opens the view's popup on a row and chooses the command, or closes the
// popup when the command is 0; gives the popup's commands.
QList<int> rightClick(CSignalView& view, int row, int command)
{
    QList<int> offered;
    // The menu blocks in its own event loop while the event is being sent, so the choice has to be
    // queued beforehand and runs inside that loop. When no popup opens, the timer fires in
    // processEvents below, finds no menu and leaves the list empty, which is how callers see that
    // no popup came.
    QTimer::singleShot(0, [&offered, command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // A separator is reported as 0. It is left out of the search for the command, so
            // command 0 chooses nothing.
            offered << (action->isSeparator() ? 0 : action->data().toInt());
            if (!action->isSeparator() && action->data().toInt() == command)
                chosen = action;
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without this the menu would stay open and the blocked call would not return.
            menu->close();
        }
    });
    const QRect cell = view.visualRect(view.Items().index(row, 0));
    // The position is relative to the viewport, as indexAt expects it, and the event is sent to
    // the viewport for the same reason.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), view.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(view.viewport(), &event);
    // Runs a timer that no menu has taken, while the captured list still exists.
    QCoreApplication::processEvents();
    return offered;
}

}  // namespace

class SignalViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectionsBeyondTwoHundredShowTwoHundredAndOne()
    {
        // The first selection beyond the limit shows 201 frames and not 200; exactly 200 is still
        // a selection without overflow.
        QCOMPARE(LimitSelection(250).frames, std::size_t(201));
        QVERIFY(LimitSelection(250).overflow);
        QCOMPARE(LimitSelection(200).frames, std::size_t(200));
        QVERIFY(!LimitSelection(200).overflow);

        Detail detail("speed", "12 km/h");
        SignalViewContent content;
        // All 201 messages can share one detail because their texts are copied.
        content.Fill(kScrollingList, true, 201, [&detail](std::size_t) { return &detail.info; });
        content.ShowOverflowLine();
        // 201 messages and the overflow line make 202 items, with the overflow line at index 201
        // and the last message at 200.
        QCOMPARE(content.itemCount(), std::size_t(202));
        QVERIFY(content.IsOverflowItem(201));
        QVERIFY(!content.OffersPopup(201));
        QVERIFY(content.OffersPopup(200));

        CSignalView view;
        view.ShowContent(content);
        const CMultiLineListModel& items = view.Items();
        QCOMPARE(items.GetMultiLineItemCount(), 202);
        QCOMPARE(items.GetItemColumnLines(201, 0), QStringList{"(more than max.=200 selected)"});
        QCOMPARE(items.GetItemColumnLines(0, 1).value(0), QStringLiteral("12 km/h"));
        // Row 1 is the second line of message 0, as the items are shown expanded.
        QCOMPARE(items.index(1, 0).data().toString(), QStringLiteral("second"));
        // No popup on the overflow line; one on the last message.
        QVERIFY(!view.PreparePopup(items.ItemToRow(201)));
        QVERIFY(view.PreparePopup(items.ItemToRow(200)));
    }

    void placeholdersAndFramesWithoutDetails()
    {
        SignalViewContent content;
        // A new content is already in the state of Reset(false), so it shows the hint for the
        // scrolling list.
        QVERIFY(content.placeholder());
        QVERIFY(!content.OffersPopup(0));
        QCOMPARE(content.messages()[0].columns[0][0], std::string("select from frame list above"));
        content.Reset(true);
        QCOMPARE(content.messages()[0].columns[0][0], std::string("right click frame list above:"));
        QCOMPARE(content.messages()[0].columns[1][0], std::string("-> Add to signal view"));

        Detail detail("rpm", "900", 5);
        Detail broken("x", "y");
        // Any size but that of PluginDetailInfo makes the record invalid; the rest of it stays as
        // in a good one, so only the size can be the reason.
        broken.info.size = 92;
        QVERIFY(IsValidDetail(1, &detail.info));
        QVERIFY(!IsValidDetail(0, &detail.info));
        QVERIFY(!IsValidDetail(1, &broken.info));
        // A CAN FD frame that the plug-in cannot decode gets no detail.
        const std::vector<const PluginDetailInfo*> details = {&detail.info, nullptr};
        content.Fill(kStaticView, true, details.size(), [&details](std::size_t i) { return details[i]; });
        QCOMPARE(content.messages()[1].columns[0][0], std::string("(no details available)"));
        QCOMPARE(content.messages()[0].lineCount, 5u);

        // A partial fill redraws only the changed messages.
        Detail newer("rpm", "1200");
        // Message 0 is marked unchanged and keeps "900". Message 1 had no details and now gets the
        // new ones, although the function would have given them for both.
        const std::vector<bool> unchanged = {true, false};
        content.Fill(
            kStaticView, false, 2, [&newer](std::size_t) { return &newer.info; }, &unchanged);
        QCOMPARE(content.messages()[0].columns[1][0], std::string("900"));
        QCOMPARE(content.messages()[1].columns[1][0], std::string("1200"));
    }

    // A column too narrow for the view's own hints and notes in the list's
    // font is widened to show them whole; a wider one stays as it is.
    void theViewsOwnTextsFitTheirColumns()
    {
        CSignalView view;
        // A large fixed-width font makes the hints wider than the 100 pixels asked for. The style
        // hint finds a similar font where this one is not installed.
        QFont font(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(16);
        view.setFont(font);
        for (int column = 0; column < kColumns; ++column) {
            view.SetColumnWidthFittingOwnTexts(column, 100);
            for (const char* text : SignalViewContent::OwnTexts(column))
                QVERIFY2(view.columnWidth(column) >= view.ColumnWidthFor(column, QString::fromLatin1(text)), text);
            view.SetColumnWidthFittingOwnTexts(column, 900);
            QCOMPARE(view.columnWidth(column), 900);
        }
        QVERIFY(view.columnWidth(0) > 100);
    }

    void theStaticSetKeepsTheFirstTwoHundred()
    {
        // The entries hold the addresses of these elements, so the vector has its full size from
        // the start and must not grow later.
        std::vector<int> records(250);
        std::vector<StaticEntry> entries;
        for (std::size_t i = 0; i < records.size(); ++i)
            entries.push_back({i, &records[i]});
        StaticSignalSet set;
        const SetChange added = set.Add(entries);
        QCOMPARE(added.changed, std::size_t(200));
        QVERIFY(added.overflow);
        // The records 0 to 199 stay and the last 50 are turned away, so the set keeps what came
        // first.
        QCOMPARE(set.entries().back().record, static_cast<const void*>(&records[199]));
        QVERIFY(!set.Add({entries[0]}).changed);

        // Record 5 is in the set and record 220 never got in, so only one removal counts and 199
        // entries are left.
        const SetChange removed = set.Remove({entries[5], entries[220]});
        QCOMPARE(removed.changed, std::size_t(1));
        QCOMPARE(set.entries().size(), std::size_t(199));
        // The entries behind the gap move up by one, so place 5 now holds record 6.
        QCOMPARE(set.entries()[5].record, static_cast<const void*>(&records[6]));
        // With 199 entries there is room for one more. The record goes to the end and does not
        // return to its old place.
        QVERIFY(!set.Add({entries[5]}).overflow);
        QCOMPARE(set.entries().back().record, static_cast<const void*>(&records[5]));
    }

    void valuesSplitIntoNumberAndUnit()
    {
        // The cases cover leading blanks that stay with the value, a unit that itself contains a
        // blank, a double blank whose second one goes to the unit, and an empty text.
        const struct {
            const char* text;
            const char* value;
            const char* unit;
        } cases[] = {
            {"12 km/h", "12", "km/h"}, {"   5", "   5", ""}, {"  85 deg C", "  85", "deg C"},
            {"12  V", "12", " V"},     {"", "", ""},
        };
        for (const auto& c : cases) {
            const ValueAndUnit split = SplitValueAndUnit(QString::fromLatin1(c.text));
            QCOMPARE(split.value, QString::fromLatin1(c.value));
            QCOMPARE(split.unit, QString::fromLatin1(c.unit));
        }
    }

    void copiedTextsKeepColumnsAndLineEnds()
    {
        // Two messages: one empty line between them, none at the end; a
        // signal step ends when all three columns are empty.
        const std::vector<MessageLines> messages = {
            {QStringList{"[Engine]", "", "ID 0x100"}, {"rpm", "temp"}, {"900 1/min", "  85"}, {"0x384", "0x55", ""}},
            {QStringList{"[Brake]"}, {"pressure", "", "late"}, {"12 bar"}, {}},
        };
        QCOMPARE(FullMessagesText(messages), QStringLiteral("[Engine]\r\nID 0x100\r\nMessage\tSignal\tValue\tRaw\r\n"
                                                            "[Engine]\trpm\t900\t1/min\t0x384\r\n"
                                                            "[Engine]\ttemp\t  85\t\t0x55\r\n"
                                                            "\r\n"
                                                            "[Brake]\r\nMessage\tSignal\tValue\tRaw\r\n"
                                                            "[Brake]\tpressure\t12\tbar\t\r\n"));
        QCOMPARE(FullMessagesText({}), QString());

        const std::vector<SelectedRow> rows = {
            {QStringLiteral("[Engine]"), {QStringLiteral("rpm"), QStringLiteral("900 1/min"), QStringLiteral("0x384")}},
            {QStringLiteral("[Engine]"), {}},
            {QString(), {QString(), QString(), QStringLiteral("0x1")}},
        };
        // The second row has a message but no texts and is dropped; the third has no message but a
        // raw value and is kept. Its empty value adds a single tab, where "900 1/min" adds one
        // inside and one behind.
        QCOMPARE(SelectedRowsText(rows), QStringLiteral("[Engine]\trpm\t900\t1/min\t0x384\t\r\n\t\t\t0x1\t\r\n"));
    }

    void thePopupOffersTheStaticCommandsInTheStaticViewOnly()
    {
        using namespace popup_commands;
        TwoMessages two;
        CSignalView view;
        view.resize(800, 300);
        view.show();
        view.ShowContent(two.content);
        const QList<int> common = {kExpandMessage,     kCollapseMessage, kExpandAll,        kCollapseAll,
                                   kSelectFullMessage, kCopyFullMessage, kCopySelectedLines};
        // Command 0 only opens and closes the popup. It opens although no row is selected, because
        // the clicked row alone decides that.
        QCOMPARE(rightClick(view, 0, 0), common);
        view.SetStaticView(true);
        // The 0 in the list is the separator between the static commands and the common ones.
        QCOMPARE(rightClick(view, 0, 0), QList<int>({kSelectMessageInListAbove, kRemoveMessageFromView, 0}) + common);
        QMenu menu;
        BuildSignalViewPopup(menu, false);
        QCOMPARE(menu.actions()[5]->text(), QStringLiteral("Copy full message"));

        // Both go to the window with the remembered messages.
        QList<int> removed;
        int selected = -1;
        QObject::connect(&view, &CSignalView::RemoveMessagesFromView, [&removed](const QList<int>& m) { removed = m; });
        QObject::connect(&view, &CSignalView::SelectMessageInListAbove, [&selected](int m) { selected = m; });
        view.SelectMultiLineItem(0, true);
        view.SelectMultiLineItem(1, true);
        // Both selected messages are sent, while the jump to the list above uses only the first of
        // them, message 0.
        rightClick(view, 0, kRemoveMessageFromView);
        QCOMPARE(removed, QList<int>({0, 1}));
        rightClick(view, 0, kSelectMessageInListAbove);
        QCOMPARE(selected, 0);
    }

    void noPopupOnTheHintOrTheOverflowLine()
    {
        CSignalView view;
        view.show();
        // Left as constructed, so it holds the placeholder hint as its single message.
        SignalViewContent hint;
        view.ShowContent(hint);
        QVERIFY(rightClick(view, 0, 0).isEmpty());
        TwoMessages two;
        two.content.ShowOverflowLine();
        view.ShowContent(two.content);
        // The two messages are the items 0 and 1, so item 2 is the overflow line. The row above it
        // is the last line of the second message, where the popup must open again.
        const int overflowRow = view.Items().ItemToRow(2);
        QVERIFY(rightClick(view, overflowRow, 0).isEmpty());
        QVERIFY(!rightClick(view, overflowRow - 1, 0).isEmpty());
    }

    void popupCommandsWorkOnTheRememberedMessages()
    {
        using namespace popup_commands;
        TwoMessages two;
        CSignalView view;
        view.resize(800, 300);
        view.show();
        view.ShowContent(two.content);
        CMultiLineListModel& items = view.Items();
        // Three rows for the first message and two for the second, whose raw column is its
        // longest.
        QCOMPARE(items.rowCount(), 3 + 2);

        // The remembered messages are those selected when the popup opened.
        view.selectRow(items.ItemToRow(1));
        // The click is on row 0 of the first message while the second one is selected. Only the
        // second collapses, from two rows to one, so the command follows the selection and not the
        // clicked row.
        rightClick(view, 0, kCollapseMessage);
        QCOMPARE(items.rowCount(), 3 + 1);
        rightClick(view, 0, kExpandMessage);
        QCOMPARE(items.rowCount(), 3 + 2);
        rightClick(view, 0, kCollapseAll);
        // Collapsed, each message takes one row.
        QCOMPARE(items.rowCount(), 2);
        rightClick(view, 0, kExpandAll);
        QCOMPARE(items.rowCount(), 3 + 2);

        // Row 1 is the middle line of the first message; selecting the full message must extend
        // the selection to all three of its rows.
        view.selectRow(1);
        rightClick(view, 1, kSelectFullMessage);
        QCOMPARE(view.selectionModel()->selectedRows().size(), 3);
        // The remembered message is the first one as a whole, so the copy includes its description
        // lines and the title line.
        rightClick(view, 1, kCopyFullMessage);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("[Engine]\r\nID 0x100\r\nMessage\tSignal\tValue\tRaw\r\n"
                                "[Engine]\trpm\t900\t1/min\t0x384\r\n"
                                "[Engine]\ttemp\t  85\tdegC\t0x55\r\n"
                                "[Engine]\tflags\ton\t\t1\r\n"));

        // Selected lines of both messages, top to bottom, whatever the order
        // they were selected in.
        view.clearSelection();
        // Rows 0 to 2 belong to the first message and 3 to 4 to the second, so row 4 is the line
        // with only a raw value. It is selected before row 1 so that the copy has to put them in
        // order.
        view.selectionModel()->select(items.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.selectionModel()->select(items.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        rightClick(view, 1, kCopySelectedLines);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("[Engine]\ttemp\t  85\tdegC\t0x55\t\r\n[Brake]\t\t\t0x00\t\r\n"));
    }
};

// Creates the QApplication that the views, menus and clipboard need; the moc include belongs to
// the Q_OBJECT class defined above.
QTEST_MAIN(SignalViewTest)
#include "signal_view_test.moc"
