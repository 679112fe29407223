/*
 * Lets the user pick a CAN net in a modal Qt dialog. The constructor builds the widgets and then
 * calls fill, which probes the net numbers by opening them and adds a table row and a combo entry
 * for those that answer. OK reads the net and board name back out of the combo entry's text, so
 * the format written in fill and the one parsed in takeSelection must change together.
 * runSelectionDialog wraps this for callers that may have no Qt application.
 */
#include "select_dialog.h"

#include "vylan/vylan.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

namespace tavrel {
namespace {

// One hex digit, one hex digit, then two: 0x1234 becomes 1.2.34.
QString versionText(uint16_t version)
{
    return QString::asprintf("%X.%X.%02X", version >> 12, (version >> 8) & 0xF, version & 0xFF);
}

// The top two nibbles become letters counted from A and the low 24 bits a decimal number:
// 0x12000005 becomes BC000005. A failed query and a serial of 0 both give N/A.
QString serialText(VYLAN_HANDLE handle)
{
    uint32_t serial = 0;
    if (canIoctl(handle, VYLAN_IOCTL_GET_SERIAL, &serial) != VYLAN_SUCCESS || serial == 0)
        return QStringLiteral("N/A");
    return QString::asprintf("%c%c%06d", 'A' + int(serial >> 28), 'A' + int((serial >> 24) & 0xF),
                             int(serial & 0xFFFFFF));
}

template <typename T>
T* named(T* widget, int id)
{
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    return widget;
}

}  // namespace

DialogSelectCanHardware::DialogSelectCanHardware(int currentNet, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogSelectCanHardware"));
    setWindowTitle(QStringLiteral("Orvek CAN Hardware"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Available CAN interfaces"), this);
    auto* groupLayout = new QVBoxLayout(group);
    list = named(new QTreeWidget(group), 1006);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Net"), QStringLiteral("Board"), QStringLiteral("Driver Version"),
                           QStringLiteral("Firmware Version"), QStringLiteral("Hardware Version"),
                           QStringLiteral("Serial #")});
    const int widths[] = {32, 80, 80, 96, 100, 72};
    // Multiplied before the integer division, so 32 becomes 41.
    for (int column = 0; column < 6; ++column)
        list->setColumnWidth(column, widths[column] * 13 / 10);
    // The table is for display only; the choice is made in the combo box.
    list->setEnabled(false);
    groupLayout->addWidget(list);
    layout->addWidget(group);

    layout->addWidget(new QLabel(QStringLiteral("Select active CAN interface here:"), this));
    combo = named(new QComboBox(this), 1007);
    layout->addWidget(combo);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(new QLabel(QStringLiteral("VYLAN-Library:"), this));
    auto* version = named(new QLabel(this), 1012);
    bottom->addWidget(version);
    bottom->addStretch(1);
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), 1003);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), 1004);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    // The selection is taken before accept, and only here, so Cancel or closing the window leaves
    // net at -1.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeSelection();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 300);
    // The library reports its own version in every status record.
    if (const auto libraryVersion = fill(currentNet))
        version->setText(versionText(*libraryVersion));
}

// Needs list and combo to exist. Returns the library version from the last status read, or nothing
// when no net gave one.
std::optional<uint16_t> DialogSelectCanHardware::fill(int currentNet)
{
    std::optional<uint16_t> libraryVersion;
    for (int candidate = 0; candidate < 256; ++candidate) {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        if (canOpen(candidate, 0, -1, -1, 0, 0, &handle) != VYLAN_SUCCESS)
            continue;
        CAN_IF_STATUS status{};
        if (canStatus(handle, &status) == VYLAN_SUCCESS) {
            libraryVersion = status.dll;
            // The length is bounded at 10 characters, so a board id without a terminator in them
            // is not read further.
            const QString board = QString::fromLatin1(status.boardid, int(strnlen(status.boardid, 10)));
            list->addTopLevelItem(
                new QTreeWidgetItem({QString::asprintf("%3d", candidate), board, versionText(status.driver),
                                     status.firmware ? versionText(status.firmware) : QStringLiteral("N/A"),
                                     versionText(status.hardware), serialText(handle)}));
            combo->addItem(QString::asprintf("Net %3d (%s)", candidate, status.boardid));
            // Without a match the combo stays on its first entry, which Qt selects by itself, so
            // OK then takes the lowest net listed.
            if (candidate == currentNet)
                combo->setCurrentIndex(combo->count() - 1);
        }
        canClose(handle);
    }
    return libraryVersion;
}

void DialogSelectCanHardware::takeSelection()
{
    if (combo->currentIndex() < 0)
        return;
    const QByteArray text = combo->currentText().toLatin1();
    int chosen = -1;
    char name[64] = {};
    // "Net   5 (Board)" gives 5 and "Board". One converted field is enough, so an empty board name
    // still selects the net; a name containing a closing bracket is cut there.
    if (std::sscanf(text.constData(), "Net %3d (%63[^)]", &chosen, name) >= 1) {
        net = chosen;
        boardName = name;
    }
}

// True means the dialog was shown, not that a net was chosen.
bool runSelectionDialog(int& net, std::string& boardName)
{
    // Declared before the dialog so that it is destroyed after it; Qt widgets need a living
    // QApplication.
    std::optional<QApplication> ownApplication;
    // QApplication keeps references to argc and argv, so they must outlive it; static storage
    // ensures that.
    static int argc = 1;
    static char name[] = "Tavrel";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        ownApplication.emplace(argc, argv);
    else if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;  // a host without widgets cannot show it
    DialogSelectCanHardware dialog(net);
    dialog.exec();
    if (dialog.net >= 0) {
        net = dialog.net;
        boardName = dialog.boardName;
    }
    return true;
}

}  // namespace tavrel
