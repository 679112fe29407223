// The signal view of the monitor's window on virtual net 42 with the DBC and
// CANopen plug-in of its profile: the details of the selected frames, the
// first 201 of a longer selection with the overflow line, and in the static
// view the identifiers added to and removed from it, from the frame list or
// the signal view's own popup.
#include "framelist/list_popup.h"
#include "framelist/virtual_list_ctrl.h"
#include "generated_logs.h"
#include "monitor_on_net.h"
#include "shell/control_ids.h"
#include "shell/main_menu.h"
#include "shell/monitor_dlg.h"
#include "signal_view/signal_view.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMenu>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

constexpr const char* kPluginSections =
    "[Hexmir Profile]\r\nPlugin=internal_class:CDbcPlugin\r\n[Lumora::Orvek::CLS_CDBCPlugin]\r\nCANopen=1\r\n";

void selectRows(CVirtualListCtrl& list, int first, int last)
{
    QAbstractItemModel& model = *list.model();
    list.selectionModel()->select(QItemSelection(model.index(first, 0), model.index(last, 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Chooses the command in the frame list's popup, as a right click would.
void chooseFromListPopup(CVirtualListCtrl& list, int command)
{
    QTimer::singleShot(0, [command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == command && action->isEnabled())
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    Q_EMIT list.customContextMenuRequested(QPoint(10, 10));
}

}  // namespace

class SignalViewWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheDetailsOfTheSelectedFrames()
    {
        MonitorOnNet monitor(42, 2, kPluginSections);
        CMonitorDlg& dialog = *monitor.dialog;
        QVERIFY(dialog.MenuState().signalViewAvailable);
        QVERIFY(dialog.MenuState().signalViewShown);
        auto* view = static_cast<CSignalView*>(dialog.Control(ids::kSignalView));
        QCOMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("select from frame list above"));

        static_cast<QAbstractButton*>(dialog.Control(ids::kStart))->click();
        orvek::test::ChildProcess sender(orvek::test::binPath("frame_sender"), {"42", "300", "0x181"});
        QCOMPARE(sender.waitForExit(60s).value_or(-1), 0);
        auto* list = static_cast<CVirtualListCtrl*>(dialog.Control(ids::kFrameList));
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() >= 302, 30000);
        static_cast<QAbstractButton*>(dialog.Control(ids::kStop))->click();

        // One frame: its message, expanded into its detail lines.
        selectRows(*list, 0, 0);
        QTRY_COMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("[Node 1/TX-PDO1]"));
        QCOMPARE(view->Items().GetMultiLineItemCount(), 1);
        QVERIFY(view->Items().GetRowKind(0) > 1);

        // 250 frames: the first 201 and the overflow line.
        selectRows(*list, 0, 249);
        QTRY_COMPARE(view->Items().GetMultiLineItemCount(), 202);
        QCOMPARE(view->Items().GetItemColumnLines(201, 0).value(0), QStringLiteral("(more than max.=200 selected)"));
        selectRows(*list, 0, 199);
        QTRY_COMPARE(view->Items().GetMultiLineItemCount(), 200);
        QVERIFY(dialog.ExitApplication());
    }

    // A sort puts other frames in the selected rows: the view follows them.
    void followsTheSelectedRowsThroughASort()
    {
        MonitorOnNet monitor(42, 2, kPluginSections);
        CMonitorDlg& dialog = *monitor.dialog;
        auto* view = static_cast<CSignalView*>(dialog.Control(ids::kSignalView));
        std::vector<processing::test::GeneratedFrame> frames = processing::test::makeFrames(2);
        frames[0].frame.id = 0x181;
        frames[1].frame.id = 0x705;
        const std::string log = (orvek::test::makeScratchFolder("signal_view_sort") / "two.qrmlog").string();
        processing::test::writeLog(log, frames);
        dialog.OnDropFiles({log});
        auto* list = static_cast<CVirtualListCtrl*>(dialog.Control(ids::kFrameList));
        QTRY_COMPARE(list->model()->rowCount(), 2);
        selectRows(*list, 0, 0);
        QTRY_COMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("[Node 1/TX-PDO1]"));

        QHeaderView* header = list->horizontalHeader();
        Q_EMIT header->sectionClicked(5);
        Q_EMIT header->sectionClicked(5);  // "Id" descending: 0x705 first
        QVERIFY(view->Items().GetItemColumnLines(0, 0).value(0).startsWith(QStringLiteral("[Node 5")));
        QVERIFY(dialog.ExitApplication());
    }

    void theStaticViewShowsTheIdentifiersAddedToIt()
    {
        MonitorOnNet monitor(42, 2, kPluginSections);
        CMonitorDlg& dialog = *monitor.dialog;
        dialog.OnMenuCommand(menu::kStaticView);
        auto* view = static_cast<CSignalView*>(dialog.Control(ids::kSignalView));
        QCOMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("right click frame list above:"));
        auto* list = static_cast<CVirtualListCtrl*>(dialog.Control(ids::kFrameList));
        static_cast<QAbstractButton*>(dialog.Control(ids::kStart))->click();
        orvek::test::ChildProcess sender(orvek::test::binPath("frame_sender"), {"42", "300", "0x181"});
        QCOMPARE(sender.waitForExit(60s).value_or(-1), 0);
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() >= 258, 30000);
        static_cast<QAbstractButton*>(dialog.Control(ids::kStop))->click();

        selectRows(*list, 0, 2);
        chooseFromListPopup(*list, framelist::list_commands::kAddToSignalView);
        QTRY_COMPARE(view->Items().GetMultiLineItemCount(), 3);
        QVERIFY(!view->Items().GetItemColumnLines(0, 0).value(0).isEmpty());
        QVERIFY(view->Items().GetItemColumnLines(0, 0).value(0) != QStringLiteral("right click frame list above:"));

        selectRows(*list, 1, 1);
        chooseFromListPopup(*list, framelist::list_commands::kRemoveFromSignalView);
        QTRY_COMPARE(view->Items().GetMultiLineItemCount(), 2);

        // The signal view's own popup: the list above selects the row of the
        // second message (row 2, as row 1 left), then the first message leaves.
        const QString second = view->Items().GetItemColumnLines(1, 0).value(0);
        Q_EMIT view->SelectMessageInListAbove(1);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().first().row(), 2);
        Q_EMIT view->RemoveMessagesFromView({0});
        QCOMPARE(view->Items().GetMultiLineItemCount(), 1);
        QCOMPARE(view->Items().GetItemColumnLines(0, 0).value(0), second);

        // Hiding the view empties the set: shown again it asks for identifiers.
        dialog.OnMenuCommand(menu::kShowSignalView);
        dialog.OnMenuCommand(menu::kShowSignalView);
        QCOMPARE(view->Items().GetMultiLineItemCount(), 1);
        QCOMPARE(view->Items().GetItemColumnLines(0, 0).value(0), QStringLiteral("right click frame list above:"));
        QVERIFY(dialog.ExitApplication());
    }
};

QTEST_MAIN(SignalViewWindowTest)
#include "signal_view_window_test.moc"
