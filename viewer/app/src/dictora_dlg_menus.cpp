// The Goto menu of the description button, the list's context menus and
// its double click.

#include "dictora/names.h"
#include "dictora_dlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

using namespace dictora;

namespace {

// The text is shown as it stands and is not derived from index, so the number at its start has to
// be kept equal to index by hand.
struct GotoItem {
    const char* text;
    int32_t index;
};

// The menu shows the entries in this order, which is not by number: 1018 stands before 1001.
constexpr GotoItem kGotoItems[] = {
    {"1000 Device type", 0x1000},
    {"1008 Manufacturer device name", 0x1008},
    {"1009 Manufacturer hardware version", 0x1009},
    {"100A Manufacturer software version", 0x100A},
    {"1018 Identity object", 0x1018},
    {"1001 Error register", 0x1001},
    {"1003 Pre-defined error field", 0x1003},
    {"1010 Store parameters", 0x1010},
    {"1011 Restore parameters", 0x1011},
    {"100C Guard time", 0x100C},
    {"1016 Consumer heartbeat time", 0x1016},
    {"1017 Producer heartbeat time", 0x1017},
    {"1400 Receive PDO communication", 0x1400},
    {"1600 Receive PDO mapping", 0x1600},
    {"1800 Transmit PDO communication", 0x1800},
    {"1A00 Transmit PDO mapping", 0x1A00},
    {"2000 Manufacturer-specific profile", 0x2000},
    {"6000 Standardized profile", 0x6000},
    {"A000 Standardized interface profile", 0xA000},
};

}  // namespace

// Builds a new menu on each call, so the recent entries and the scan ranges in the labels match
// the state at that moment. The caller has to show the menu or delete it.
QMenu* CDictoraDlg::BuildGotoMenu()
{
    auto* menu = new QMenu(this);
    // The dialog is the parent and would otherwise keep each menu until it is destroyed itself. A
    // menu that is never shown is never closed either, and so is not freed this way.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A counter other than 0 means at least one entry is in use, since add raises it and clear
    // sets it back to 0.
    if (recent_.counter() != 0) {
        QMenu* recent = menu->addMenu(QStringLiteral("Jump to index\tRecent"));
        for (uint32_t index : recent_.indexes()) {
            // The index is captured by value, because the action fires long after the loop
            // variable is gone. The label for 0x1018 starts with "1018 ".
            recent->addAction(QString::asprintf("%04X ", index) + StandardObjectName(index), this,
                              [this, index] { GotoIndex(int32_t(index)); });
        }
        recent->addSeparator();
        recent->addAction(QStringLiteral("Sort"), this, [this] { recent_.sort(); });
        recent->addAction(QStringLiteral("Clear"), this, [this] { recent_.clear(); });
    } else {
        // Without recent indexes a disabled entry takes the place of the submenu.
        menu->addAction(QStringLiteral("Jump to index          \t         "))->setEnabled(false);
    }
    menu->addSeparator();
    for (const GotoItem& item : kGotoItems) {
        const int32_t index = item.index;
        menu->addAction(QString::fromLatin1(item.text), this, [this, index] { GotoIndex(index); });
    }
    menu->addSeparator();
    // Clears the low 12 bits: a current index of 0x2345 gives 0x2000, so the labels read
    // 2000...2FFF and 2000...FFFF.
    const uint32_t start = engine_.index() & ~0xFFFu;
    menu->addAction(QString::asprintf("Index scan (current Index:) %04X...%04X", start, start + 0xFFF), this,
                    [this] { ScanIndexRange(false); });
    menu->addAction(QString::asprintf("Full scan (current Index:) %04X...FFFF", start), this,
                    [this] { ScanIndexRange(true); });
    menu->addAction(QStringLiteral("Fill empty subindex list for write only"), this,
                    [this] { ReadIndex(kReadPlaceholders); });
    return menu;
}

// One button with two jobs: it stops a running scan, otherwise it opens the Goto menu. The scan is
// tested before busy_, so a click can still stop it when busy_ is set as well.
void CDictoraDlg::OnDescriptionButton()
{
    if (engine_.scanRunning()) {
        engine_.requestStop();
        return;
    }
    if (busy_) {
        return;
    }
    QMenu* menu = BuildGotoMenu();
    // geometry() is relative to the button's parent, so mapping the point through the dialog
    // relies on the button being a direct child of it.
    const QRect button = descriptionButton_->geometry();
    menu->popup(mapToGlobal(QPoint(button.left() - 1, button.bottom() - 25)));
}

void CDictoraDlg::OnContextMenu(const QPoint& position)
{
    // A click beside the rows gives an invalid model index, whose row is -1.
    const int row = list_->indexAt(position).row();
    if (busy_ || row < 0) {
        return;
    }
    // OnWrite takes no row, so the row under the mouse has to be selected before the menu can
    // offer it.
    SelectRow(row);
    const ObjectListModel& list = engine_.list();
    // A negative display type rules a row out unless a scan is shown; a row with an empty subindex
    // text never gets a menu.
    if ((list.DisplayType(row) < 0 && !engine_.scanShown()) || list.text(row, kColSub).isEmpty()) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (engine_.scanShown()) {
        menu->addAction(QStringLiteral("Open in new ObjectView"), this,
                        [this, row] { OnListDoubleClick(row, kColSub); });
        menu->addAction(QStringLiteral("Refresh scanned items"), this, [this] { engine_.RefreshScannedItems(); });
    } else {
        // The type is asked for when the action fires, not when the menu is built, so a change in
        // between is respected. Rows above 255 are left out, as a subindex is one byte.
        menu->addAction(QStringLiteral("Refresh this Item"), this, [this, row] {
            const int type = engine_.list().DisplayType(row);
            if (type >= 0 && row <= 255) {
                ReadIndex(kReadStopAtFailure, row, type != 0);
            }
        });
        menu->addAction(QStringLiteral("Write..."), this, &CDictoraDlg::OnWrite);
    }
    // Centres the menu on the mouse: with a width of 200 it opens 100 pixels to the left and 10
    // above.
    const QPoint at = QCursor::pos() - QPoint(menu->sizeHint().width() / 2, 10);
    menu->popup(at);
}

// Handles three cases in order: an index row of a scan starts a viewer copy, a 4-byte value
// clicked in the float column is first switched to FLOAT, and then the row goes to OnWrite.
void CDictoraDlg::OnListDoubleClick(int row, int column)
{
    const ObjectListModel& list = engine_.list();
    if (busy_ || row < 0 || row >= list.rowCount()) {
        return;
    }
    // The hex column is parsed with base 16, so "1018" becomes 4120. The return also covers a
    // running scan, so an index row never reaches OnWrite.
    if (list.text(row, kColSub) == QLatin1String("Idx")) {
        if (!engine_.scanRunning()) {
            LaunchViewerCopy(list.text(row, kColHex).toUInt(nullptr, 16));
        }
        return;
    }
    // 0x1010 and 0x1011 are left out because they take the signatures "save" and "load", not
    // numbers. The type and the combo are changed before OnWrite runs.
    if (column == kColFloat && list.text(row, kColSize) == QLatin1String("4") && engine_.index() != 0x1010 &&
        engine_.index() != 0x1011 && row < 255) {
        engine_.list().setDisplayType(row, kTypeFloat);
        UpdateControlsFromEngine();
        typeCombo_->setCurrentText(TypeNameTable(kTypeFloat));
    }
    SelectRow(row);
    OnWrite();
}

// The index travels in decimal: the tests expect "/o" and "4120" for 0x1018, after "/n" with the
// net and "/m" with the node.
void CDictoraDlg::LaunchViewerCopy(uint32_t index)
{
    // A copy that does not start is not reported.
    launcher_(QCoreApplication::applicationFilePath(),
              LaunchViewerCopyArguments(engine_.net(), engine_.node(), int32_t(index), settings_));
}
