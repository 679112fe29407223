/*
 * Builds the main window's widgets and layout and leaves nearly all behaviour to the derived
 * class. The constructor creates both lists first, places them in a grid beside their button
 * columns, then adds the status bar and the tab order. The widgets are kept in members, which the
 * derived class connects and updates, so they must all exist when this constructor returns. Only
 * About and Quit are connected here.
 */
#include "qnodix_mainwindow.h"

#include "about_text.h"

#include "win/messagebox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 10;
constexpr int kSpacing = 10;
constexpr int kPropertyColumnWidth = 200;
// Has to equal the highest progress the discovery object emits, also 10, or the bar would not fill
// at the end of a round.
constexpr int kProgressSteps = 10;
constexpr int kProgressBarWidth = 200;

// A small network: three nodes on a line.
const char* const kWindowIcon[] = {"16 16 3 1",        "  c None",         ". c #F0B020",      "# c #1F5FA0",
                                   "                ", "  ####          ", "  #..#          ", "  ####          ",
                                   "   ##           ", "   ##     ####  ", "   ##     #..#  ", "   ###########  ",
                                   "   ##     #..#  ", "   ##     ####  ", "   ##           ", "  ####          ",
                                   "  #..#          ", "  ####          ", "                ", "                "};

// Buttons, boxes and lists start without a parent; adding them to a layout whose widget is known,
// or later installed, hands them over. The object name repeats the member's name, so a widget can
// be found by it.
QPushButton* makeButton(const QString& name, const QString& text, const QString& toolTip = {})
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    return button;
}

QCheckBox* makeCheckBox(const QString& name, const QString& text, const QString& toolTip = {})
{
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    box->setToolTip(toolTip);
    return box;
}

QTreeWidget* makeList(const QString& name, const QStringList& columns, const QString& toolTip)
{
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setHeaderLabels(columns);
    list->setToolTip(toolTip);
    // Draws the focus across the whole row, as a click selects a device or property and not a
    // single cell.
    list->setAllColumnsShowFocus(true);
    return list;
}

}  // namespace

qnodix_mainwindow::qnodix_mainwindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("qnodix - Device Configuration Tool"));
    setWindowIcon(QPixmap(kWindowIcon));
    // The lists must exist before the grid takes them below, while the button columns are created
    // as they are added.
    setUpLists();

    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    grid->setSpacing(kSpacing);
    grid->addWidget(new QLabel(QStringLiteral("Device List")), 0, 0);
    grid->addWidget(listView_indians, 1, 0);
    // Column 1 holds the buttons, each group in the row of the list it acts on.
    grid->addWidget(deviceButtons(), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Property Editor")), 2, 0);
    grid->addWidget(listView_properties, 3, 0);
    grid->addWidget(propertyButtons(), 3, 1);
    setCentralWidget(central);
    setUpStatusBar();
    // Last of the set-up steps: it names widgets from both lists and both button columns, and Qt
    // accepts a tab order only between widgets of the same window, which they share once the
    // central widget is set.
    setUpTabOrder();

    connect(pushButton_about, &QPushButton::clicked, this, &qnodix_mainwindow::about_clicked);
    connect(pushButton_quit, &QPushButton::clicked, this, &QWidget::close);
    // At least 1000 by 650, and larger when the layout's minimum needs more in either direction.
    resize(minimumSizeHint().expandedTo(QSize(1000, 650)));
}

void qnodix_mainwindow::setUpLists()
{
    listView_indians = makeList(QStringLiteral("listView_indians"),
                                {QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Summary"),
                                 QStringLiteral("Last Discovered"), QStringLiteral("First Discovered")},
                                QStringLiteral("Discovered devices"));
    // Devices have no children, so the space for expand arrows is dropped; the property tree keeps
    // it for the extended properties.
    listView_indians->setRootIsDecorated(false);

    listView_properties = makeList(QStringLiteral("listView_properties"),
                                   {QStringLiteral("Property"), QStringLiteral("Current Value"),
                                    QStringLiteral("Configured Value"), QStringLiteral("(used for restore)")},
                                   QStringLiteral("Device property editor (doubleclick item to modify)"));
    listView_properties->setRootIsDecorated(true);
    // Editing starts only from a double-click or "Modify Property".
    listView_properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The first three columns get a fixed starting width; the fourth is hidden below and needs
    // none.
    for (int column = 0; column < 3; ++column)
        listView_properties->setColumnWidth(column, kPropertyColumnWidth);
    // Hidden but in use: it keeps the values as read from the device, which restoring copies back
    // into the visible column.
    listView_properties->setColumnHidden(3, true);
}

QWidget* qnodix_mainwindow::deviceButtons()
{
    pushButton_discover = makeButton(QStringLiteral("pushButton_discover"), QStringLiteral("Discover"),
                                     QStringLiteral("Start device discovery"));
    checkBox_continous = makeCheckBox(QStringLiteral("checkBox_continous"), QStringLiteral("Continuous Discovery"));
    pushButton_clearlist = makeButton(QStringLiteral("pushButton_clearlist"), QStringLiteral("Clear Device List"),
                                      QStringLiteral("Clear list of discovered devices"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    // The grid already provides the outer margin, so the column adds none and lines up with its
    // list.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pushButton_discover);
    layout->addWidget(checkBox_continous);
    layout->addWidget(pushButton_clearlist);
    // Takes up the spare height, so the controls stay together at the top.
    layout->addStretch();
    return column;
}

QWidget* qnodix_mainwindow::propertyButtons()
{
    pushButton_modify = makeButton(QStringLiteral("pushButton_modify"), QStringLiteral("Modify Property"));
    // Modify and Restore begin disabled, as no property is selected or changed yet. Apply is left
    // to the derived class, which works out its state from the session and the reset box.
    pushButton_modify->setEnabled(false);
    pushButton_restore = makeButton(QStringLiteral("pushButton_restore"), QStringLiteral("Restore Settings"));
    pushButton_restore->setEnabled(false);
    checkBox_reset = makeCheckBox(QStringLiteral("checkBox_reset"), QStringLiteral("Reset Device"),
                                  QStringLiteral("Reset device after configuration"));
    pushButton_apply = makeButton(QStringLiteral("pushButton_apply"), QStringLiteral("Apply Changes"));
    pushButton_about =
        makeButton(QStringLiteral("pushButton_about"), QStringLiteral("About"), QStringLiteral("About qnodix"));
    pushButton_quit =
        makeButton(QStringLiteral("pushButton_quit"), QStringLiteral("Quit"), QStringLiteral("Leave qnodix"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // The explicit list type is needed because buttons and a check box have no common type to
    // deduce.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{pushButton_modify, pushButton_restore, checkBox_reset, pushButton_apply})
        layout->addWidget(widget);
    // The stretch sits between the two groups, pushing About and Quit to the bottom of the window.
    layout->addStretch();
    layout->addWidget(pushButton_about);
    layout->addWidget(pushButton_quit);
    return column;
}

void qnodix_mainwindow::setUpStatusBar()
{
    progressBar = new QProgressBar;
    // The range includes 0, so the bar has eleven positions, 0 being the empty one shown when
    // discovery is idle.
    progressBar->setRange(0, kProgressSteps);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setMaximumWidth(kProgressBarWidth);
    deviceCountLabel = new QLabel;
    // Permanent widgets sit at the right and are not covered by temporary messages such as the one
    // shown after an edit.
    statusBar()->addPermanentWidget(progressBar);
    statusBar()->addPermanentWidget(deviceCountLabel);
}

void qnodix_mainwindow::setUpTabOrder()
{
    const QWidget* order[] = {listView_indians,    pushButton_discover, checkBox_continous, pushButton_clearlist,
                              listView_properties, pushButton_modify,   pushButton_restore, checkBox_reset,
                              pushButton_apply,    pushButton_about,    pushButton_quit};
    // Links each widget to its successor, so eleven entries take ten calls; the condition i + 1
    // keeps the last step inside the array. A new widget only needs its place in the list above.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void qnodix_mainwindow::about_clicked()
{
    win::MessageBox(this, aboutText(), QStringLiteral("About qnodix"), win::MB_OK | win::MB_ICONINFORMATION);
}
