// The frame list's two context menus as the window's state shapes them.

#include "framelist/frame_columns.h"
#include "framelist/frame_sort_context.h"
#include "framelist/list_popup.h"

#include <QAction>
#include <QTest>

namespace {

QStringList entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        if (!action->isEnabled())
            text += QStringLiteral(" (gray)");
        if (action->isChecked())
            text += QStringLiteral(" (checked)");
        texts.append(text);
    }
    return texts;
}

}  // namespace

class ListPopupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headerMenuOffersSortTypesOnlyForTextColumns()
    {
        using namespace framelist;
        const struct {
            HeaderPopupState state;
            QStringList expected;
        } cases[] = {
            {{kColumnDescription, kSortHex, true, false},
             {"&Text", "&Number", "&Hex number (checked)", "-", "&Undo sort"}},
            {{kColumnText, kSortText, false, false},
             {"&Text (checked)", "&Number", "&Hex number", "-", "&Undo sort (gray)"}},
            {{kStandardColumns + 3, kSortNumber, false, false},
             {"&Text", "&Number (checked)", "&Hex number", "-", "&Undo sort (gray)"}},
            {{kColumnId, kSortText, true, false}, {"&Undo sort"}},
            {{kColumnRelTime, kSortText, true, true}, {"&Undo sort", "-", "Recalculate", "Display original"}},
            {{kColumnRelTime, kSortText, false, true}, {"&Undo sort (gray)"}},
        };
        for (const auto& c : cases) {
            QMenu menu;
            BuildHeaderPopup(menu, c.state);
            QCOMPARE(entries(menu), c.expected);
            QCOMPARE(menu.objectName(), QStringLiteral("PopupSortAs"));
        }
    }

    void listMenuFollowsTheSelectionAndTheView()
    {
        using namespace framelist;
        ListPopupState live;
        live.selectedRows = 2;
        live.nonEventFrames = 2;
        live.canSend = true;
        QMenu menu;
        BuildListPopup(menu, live);
        QCOMPARE(entries(menu),
                 (QStringList{"Toggle bookmark\tCtrl+F2", "Next bookmark\tF2", "Previous bookmark\tShift+F2",
                              "Bookmarks\tAlt+F2 (gray)", "-", "Copy to clipboard", "Save selected frames...", "-",
                              "Copy to send bar (gray)", "Add to send list", "Insert send list", "Send selected IDs",
                              "-", "Enable selected IDs", "Disable selected IDs"}));

        ListPopupState logView = live;
        logView.logView = true;
        logView.staticView = true;
        QMenu viewer;
        BuildListPopup(viewer, logView);
        QVERIFY(!entries(viewer).contains("Send selected IDs"));
        QCOMPARE(entries(viewer).last(), QStringLiteral("Save selected frames..."));
    }
};

QTEST_MAIN(ListPopupTest)
#include "list_popup_test.moc"
