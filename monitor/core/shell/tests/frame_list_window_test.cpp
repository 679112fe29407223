// The main window's frame list and send list over the real services on
// virtual net 42: the frame list's popup hands its selection to the send
// list and to the identifier enables, the send list hands frames back to
// the send bar, the enables and the signal view, the send bar's "^" adds its
// frame, typed characters in the frame list only toggle bookmarks, and a
// plug-in activated over received frames or opened logs empties the list.
#include "core/frame_records.h"
#include "framelist/frame_list.h"
#include "framelist/list_popup.h"
#include "generated_logs.h"
#include "monitor_on_net.h"
#include "processing/log_view_store.h"
#include "send_list/send_list_form.h"
#include "shell/control_ids.h"
#include "shell/monitor_dlg.h"
#include "signal_view/signal_view.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace cmd = framelist::list_commands;

// Another program on net 42.
class Peer {
public:
    Peer() { QVERIFY(canOpen(42, 0, 100, 100, 1000, 0, &handle_) == VYLAN_SUCCESS); }
    ~Peer() { canClose(handle_); }

    void send(std::int32_t id, std::uint8_t len, std::vector<std::uint8_t> data = {}) const
    {
        CMSG frame{};
        frame.id = id;
        frame.len = len;
        std::copy(data.begin(), data.end(), frame.data);
        std::int32_t count = 1;
        QVERIFY(canSend(handle_, &frame, &count) == VYLAN_SUCCESS);
    }

private:
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};

// Chooses the item of the given command in the popup menu that opens next,
// as the keyboard would.
void chooseInNextPopup(int command)
{
    QTimer::singleShot(0, [command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return chooseInNextPopup(command);
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == command && action->isEnabled() && action->isVisible()) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

std::vector<std::uint32_t> frameIdsOf(const sendlist::CSendlistForm& form)
{
    std::vector<std::uint32_t> ids;
    for (int row = 1; row < form.RowCount(); ++row)
        ids.push_back(form.Row(row).frame.id);
    return ids;
}

// Keeps the arguments of the monitors the window would start.
class RecordingInstances final : public InstanceStarter {
public:
    explicit RecordingInstances(std::vector<std::vector<std::string>>& started) : started_(started) { }
    bool StartNewInstance(QWidget*, int, const std::vector<std::string>& arguments) override
    {
        started_.push_back(arguments);
        return true;
    }

private:
    std::vector<std::vector<std::string>>& started_;
};

QStringList lines(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

}  // namespace

class FrameListWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MonitorOnNet> monitor;
    CMonitorDlg* dialog = nullptr;
    framelist::CFrameListCtrl* list = nullptr;
    sendlist::CSendlistForm* form = nullptr;

    void click(int id) { static_cast<QAbstractButton*>(dialog->Control(id))->click(); }

    // Selects the frame-list rows and runs a command of the list's popup.
    void runListCommand(const std::vector<int>& rows, int command)
    {
        list->selectionModel()->clear();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        chooseInNextPopup(command);
        Q_EMIT list->customContextMenuRequested(QPoint(4, 4));
    }

    void selectSendListRow(int row)
    {
        form->List()->clearSelection();
        form->List()->selectRow(row);
    }

    std::vector<std::vector<std::string>> started;

    // A window of its own for a test that needs further profile sections.
    void open(const std::string& furtherSections = {})
    {
        if (monitor) {
            QVERIFY(dialog->ExitApplication());
            monitor.reset();
        }
        started.clear();
        monitor = std::make_unique<MonitorOnNet>(42, 6, furtherSections, std::make_unique<RecordingInstances>(started));
        dialog = monitor->dialog.get();
        list = dialog->findChild<framelist::CFrameListCtrl*>();
        form = dialog->findChild<sendlist::CSendlistForm*>();
        QVERIFY(list && form);
    }

    void typeIntoSendBar(const QString& id, const QString& length, const QStringList& data)
    {
        static_cast<QLineEdit*>(dialog->Control(ids::kSendId))->setText(id);
        static_cast<QLineEdit*>(dialog->Control(ids::kSendLength))->setText(length);
        for (int byte = 0; byte < data.size(); ++byte)
            static_cast<QLineEdit*>(dialog->Control(ids::kSendData1 + byte))->setText(data[byte]);
    }

    // A run in which another program sends three frames without data.
    void receiveThreeFrames()
    {
        click(ids::kStart);
        QTRY_VERIFY(dialog->Control(ids::kStop)->isEnabled());
        {
            Peer peer;
            for (std::int32_t id : {0x10, 0x20, 0x30})
                peer.send(id, 0);
        }
        QTRY_COMPARE(list->model()->rowCount(), 3);
        click(ids::kStop);
    }

    void activatePluginFromProfile(const std::filesystem::path& folder)
    {
        const std::string profile = (folder / "plugin.qrmini").string();
        std::ofstream(profile, std::ios::binary) << "[Hexmir Profile]\r\nPlugin=internal_class:CDbcPlugin\r\n";
        QVERIFY(dialog->LoadProfile(profile, "plugin", false));
    }

private Q_SLOTS:
    void init() { open(); }

    void cleanup()
    {
        if (dialog->Control(ids::kStop)->isEnabled())
            click(ids::kStop);
        if (form->IsModified())
            SaveInNextFileDialog(
                QString::fromStdString((orvek::test::makeScratchFolder("send_list") / "window.qrmsl").string()));
        QVERIFY(dialog->ExitApplication());
        monitor.reset();
    }

    // Three frames received: a classic data frame, a 29-bit one and a
    // remote request; "Add to send list" appends them in order, "Insert send
    // list" puts one after the send list's selection.
    void frameListSelectionGoesIntoTheSendList()
    {
        click(ids::kStart);
        QTRY_VERIFY(dialog->Control(ids::kStop)->isEnabled());
        {
            Peer peer;
            peer.send(0x123, 2, {0xAB, 0xCD});
            peer.send(0x1ABCDE | VYLAN_IDFLAG_29BIT, 8, {1, 2, 3, 4, 5, 6, 7, 8});
            peer.send(0x7F0, 0x10 | 3);
        }
        QTRY_COMPARE(list->model()->rowCount(), 3);
        click(ids::kStop);

        runListCommand({0, 1, 2}, cmd::kAddToSendList);
        QTRY_COMPARE(form->RowCount(), 4);
        QCOMPARE(frameIdsOf(*form), (std::vector<std::uint32_t>{0x123, 0x1ABCDE | kIdFlag29Bit, 0x7F0}));
        QCOMPARE(int(form->Row(1).lengthFlags), 2);
        QCOMPARE(int(form->Row(1).frame.data[1]), 0xCD);
        QVERIFY(form->Row(2).is29Bit);
        QCOMPARE(int(form->Row(2).lengthFlags), 8);
        QVERIFY(form->Row(3).isRtr);
        QCOMPARE(int(form->Row(3).lengthFlags), 3);

        selectSendListRow(1);
        runListCommand({2}, cmd::kInsertSendList);
        QTRY_COMPARE(form->RowCount(), 5);
        QCOMPARE(frameIdsOf(*form), (std::vector<std::uint32_t>{0x123, 0x7F0, 0x1ABCDE | kIdFlag29Bit, 0x7F0}));

        // The frame list's own "Copy to send bar" fills the bar the same way.
        runListCommand({1}, cmd::kCopyToSendBar);
        QTRY_COMPARE(static_cast<QLineEdit*>(dialog->Control(ids::kSendId))->text(), QStringLiteral("1ABCDE"));
        QVERIFY(static_cast<QCheckBox*>(dialog->Control(ids::kSend29Bit))->isChecked());
        QCOMPARE(static_cast<QLineEdit*>(dialog->Control(ids::kSendData1 + 7))->text(), QStringLiteral("08"));
    }

    // "*" toggles the bookmark of the first selected row; other characters
    // neither search nor move the selection.
    void typedCharactersOnlyToggleBookmarks()
    {
        receiveThreeFrames();
        list->setFocus();
        list->selectionModel()->setCurrentIndex(list->model()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const auto bookmarked = [this](int row) {
            CFrameStore& store = *dialog->ShownStore();
            CapturedFrame frame{};
            FrameTimeRecord time{};
            std::uint32_t count = 1;
            store.Lock();
            store.GetFrames(std::uint32_t(row), false, &frame, &time, nullptr, nullptr, count, nullptr);
            store.Unlock();
            return (frame.attributes & kAttributeBookmark) != 0;
        };
        QTest::keyClick(list, '3');
        QTest::keyClick(list, 'x');
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(!bookmarked(1));
        QTest::keyClick(list, '*');
        QVERIFY(bookmarked(1));
        QVERIFY(!bookmarked(0) && !bookmarked(2));
        QTest::keyClick(list, '*');
        QVERIFY(!bookmarked(1));
    }

    // A click on a column of the running live view pauses it, saves its
    // frames and opens them in a new monitor sorted by that column, with the
    // active plug-in.
    void columnClickReopensTheLiveFramesSorted()
    {
        open("[Hexmir Profile]\r\nPlugin=internal_class:CDbcPlugin\r\n");
        click(ids::kStart);
        QTRY_VERIFY(dialog->Control(ids::kStop)->isEnabled());
        {
            Peer peer;
            for (std::int32_t id : {0x30, 0x10, 0x20})
                peer.send(id, 0);
        }
        QTRY_COMPARE(list->model()->rowCount(), 3);
        const std::filesystem::path folder = orvek::test::makeScratchFolder("sorting");
        SaveInNextFileDialog(QString::fromStdString((folder / "live").string()));
        QHeaderView* header = list->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(framelist::kColumnId) + 4, header->height() / 2));
        QVERIFY(dialog->MenuState().running);
        QVERIFY2(dialog->MenuState().listBrowsable, "paused");
        const std::string saved = (folder / "live.qrmlog").string();
        QCOMPARE(started.size(), std::size_t(1));
        QCOMPARE(started[0],
                 (std::vector<std::string>{"--sortcol", std::to_string(framelist::kColumnId), "--id2description", "",
                                           "--plugin", "internal_class:CDbcPlugin", saved}));
        processing::CLogViewStore store;
        store.BeginLoad();
        bool aborted = false;
        QVERIFY(store.AddLogFile(saved, &aborted, {}, nullptr));
        store.EndLoad();
        QCOMPARE(store.GetCount(), 3u);
    }

    // While running, "Disable selected IDs" takes the identifier off the
    // receive handle: the next frames of it no longer arrive.
    void frameListSelectionSwitchesIdentifiersOnTheRunningNet()
    {
        click(ids::kStart);
        QTRY_VERIFY(dialog->Control(ids::kStop)->isEnabled());
        Peer peer;
        peer.send(0x100, 1, {1});
        peer.send(0x101, 1, {2});
        QTRY_COMPARE(list->model()->rowCount(), 2);

        runListCommand({0}, cmd::kDisableSelectedIds);
        auto* ranges = static_cast<QListWidget*>(dialog->Control(ids::kIdRangeList));
        QTRY_VERIFY(lines(*ranges).contains(QStringLiteral("000 - 0FF")));
        QVERIFY(lines(*ranges).contains(QStringLiteral("101 - 7FF")));
        peer.send(0x100, 1, {3});
        peer.send(0x101, 1, {4});
        QTRY_COMPARE(list->model()->rowCount(), 3);
        peer.send(0x102, 1, {5});
        QTRY_COMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->model()->index(2, framelist::kColumnId).data().toString().trimmed(), QStringLiteral("101"));

        runListCommand({0}, cmd::kEnableSelectedIds);
        QTRY_COMPARE(lines(*ranges).join("|"), QStringLiteral("000 - 7FF|00000000 - 1FFFFFFF"));
        peer.send(0x100, 1, {6});
        QTRY_COMPARE(list->model()->rowCount(), 5);
    }

    // The send list's "Copy to send bar", "Disable ID" and "Enable ID" act
    // on the window; the send bar's "^" appends its frame.
    void sendListCommandsReachTheWindow()
    {
        auto* id = static_cast<QLineEdit*>(dialog->Control(ids::kSendId));
        typeIntoSendBar(QStringLiteral("2A5"), QStringLiteral("2"), {QStringLiteral("11"), QStringLiteral("22")});
        click(ids::kAddToSendList);
        static_cast<QCheckBox*>(dialog->Control(ids::kSendRtr))->click();
        click(ids::kAddToSendList);
        QCOMPARE(form->RowCount(), 3);
        QCOMPARE(form->Row(1).frame.id, 0x2A5u);
        QCOMPARE(int(form->Row(1).lengthFlags), 2);
        QCOMPARE(int(form->Row(1).frame.data[1]), 0x22);
        QVERIFY(form->Row(2).isRtr);

        static_cast<QAbstractButton*>(dialog->Control(ids::kClearSendBar))->click();
        static_cast<QAbstractButton*>(dialog->Control(ids::kClearSendBar))->click();
        selectSendListRow(1);
        form->OnCommand(sendlist::kCommandCopyToSendBar);
        QCOMPARE(id->text(), QStringLiteral("2A5"));
        QCOMPARE(static_cast<QLineEdit*>(dialog->Control(ids::kSendData1 + 1))->text(), QStringLiteral("22"));

        auto* ranges = static_cast<QListWidget*>(dialog->Control(ids::kIdRangeList));
        form->OnCommand(sendlist::kCommandDisableId);
        QCOMPARE(lines(*ranges).join("|"), QStringLiteral("000 - 2A4|2A6 - 7FF|00000000 - 1FFFFFFF"));
        form->OnCommand(sendlist::kCommandEnableId);
        QCOMPARE(lines(*ranges).join("|"), QStringLiteral("000 - 7FF|00000000 - 1FFFFFFF"));
    }

    // With a plug-in that details frames, "Show in signal view" shows the
    // selected entries; once the selection is gone the view is cleared.
    void sendListEntriesShowInTheSignalView()
    {
        open("[Hexmir Profile]\r\nPlugin=internal_class:CDbcPlugin\r\n"
             "[Lumora::Orvek::CLS_CDBCPlugin]\r\nCANopen=1\r\n");
        typeIntoSendBar(QStringLiteral("181"), QStringLiteral("2"), {QStringLiteral("01"), QStringLiteral("02")});
        click(ids::kAddToSendList);
        typeIntoSendBar(QStringLiteral("701"), QStringLiteral("1"), {QStringLiteral("05")});
        click(ids::kAddToSendList);
        form->List()->selectAll();
        std::unique_ptr<QMenu> menu = form->BuildContextMenu();
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("control%1").arg(sendlist::kCommandShowInSignalView)));
        form->OnCommand(sendlist::kCommandShowInSignalView);

        auto* view = dialog->findChild<CSignalView*>();
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->Items().GetMultiLineItemCount(), 2);
        QCOMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("[Node 1/TX-PDO1]"));

        form->List()->clearSelection();
        QTRY_COMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("select from frame list above"));
    }

    // The received rows carry no memory or columns of the new plug-in.
    void activatingAPluginEmptiesTheLiveFrames()
    {
        receiveThreeFrames();

        activatePluginFromProfile(orvek::test::makeScratchFolder("plugin_over_live"));
        QVERIFY(!dialog->MenuState().logView);
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(dialog->ShownStore()->GetCount(), 0u);
    }

    // A long log view is sorted on a worker, by the texts the plug-in gives
    // for the column: the second column of the test plug-in shows the
    // first data byte in decimal, which the generated frames count up.
    void sortingByAPluginColumnOrdersItsTexts()
    {
        const std::filesystem::path folder = orvek::test::makeScratchFolder("sort_plugin_column");
        const std::string profile = (folder / "plugin.qrmini").string();
        std::ofstream(profile, std::ios::binary) << "[Hexmir Profile]\r\nPlugin=tp_context.so\r\n";
        QVERIFY(dialog->LoadProfile(profile, "plugin", false));
        const std::string log = (folder / "long.qrmlog").string();
        processing::test::writeLog(log, processing::test::makeFrames(256 * 80));
        dialog->OnDropFiles({log});
        QTRY_COMPARE(list->model()->rowCount(), 256 * 80);
        const auto cells = [this](std::initializer_list<int> rows) {
            QStringList texts;
            for (int row : rows) {
                Q_EMIT list->cacheHint(row, row);  // as the list asks before it draws a row
                texts << list->model()->index(row, 18).data().toString();
            }
            return texts;
        };
        QCOMPARE(cells({0, 1, 255}), (QStringList{"0", "1", "255"}));

        Q_EMIT list->horizontalHeader()->sectionClicked(18);
        QCOMPARE(cells({0, 79, 80, 160, 240, 256 * 80 - 1}), (QStringList{"0", "0", "1", "10", "100", "99"}));
        Q_EMIT list->horizontalHeader()->sectionClicked(18);
        QCOMPARE(cells({0, 256 * 80 - 1}), (QStringList{"99", "0"}));
    }

    // The opened rows carry no memory or columns of the new plug-in: they go,
    // and so do their bookmarks.
    void activatingAPluginEmptiesTheOpenedLogs()
    {
        const std::filesystem::path folder = orvek::test::makeScratchFolder("plugin_over_logs");
        const std::string log = (folder / "run.qrmlog").string();
        processing::test::writeLog(log, processing::test::makeFrames(5));
        dialog->OnDropFiles({log});
        QTRY_COMPARE(list->model()->rowCount(), 5);
        QVERIFY(dialog->MenuState().logView);
        list->setFocus();
        list->SelectOnly(1);
        QTest::keyClick(list, '*');
        QVERIFY(dialog->MenuState().bookmarkFramesAvailable);

        activatePluginFromProfile(folder);
        QVERIFY(dialog->MenuState().logView);
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(dialog->ShownStore()->GetCount(), 0u);
        QVERIFY(!dialog->MenuState().bookmarkFramesAvailable);
        QVERIFY(!dialog->MenuState().storeHasFrames);
    }
};

QTEST_MAIN(FrameListWindowTest)
#include "frame_list_window_test.moc"
