/*
 * Ties the main window to the engine, which holds net, node, index and the object list. Button and
 * edit handlers push what was typed into the engine, run a read or scan there, and then copy its
 * state back into the controls. Long operations run on the GUI thread and pump events from a
 * callback, so handlers can be entered again while one is under way. The flag busy_ keeps them
 * from starting a second operation, and updatingControls_ keeps programmatic changes from being
 * taken for the user's.
 */
#include "dictora_dlg.h"

#include "about_dlg.h"
#include "bitrate_dlg.h"
#include "dictora/names.h"
#include "save_list.h"
#include "viewer_registry.h"
#include "win/messagebox.h"
#include "write_object_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace dictora;

namespace ids {
// AddControl() turns these numbers into object names, such as "control1017" for the Read button,
// and uses them as keys for Control(), so they must stay unique within the dialog.
constexpr int kExit = 3, kSaveList = 4, kNode = 1002, kNmtStart = 1003, kNmtStop = 1004, kNmtPreop = 1005;
constexpr int kNet = 1006, kNmtReset = 1007, kNmtComm = 1008, kAllNodes = 1010, kStructure = 1012, kIndex = 1013;
constexpr int kType = 1014, kRead = 1017, kScan = 1018, kUp = 1021, kDown = 1022, kWrite = 1024, kBitrate = 1033;
constexpr int kUnit = 1035, kList = 1039, kFindModules = 1044, kOptions = 1045, kDescription = 1046, kIcon = 1049;
}  // namespace ids

namespace {

constexpr int kMinimumWidth = 701;
constexpr int kMinimumHeight = 285;
constexpr int kDefaultHeight = 310;
// closeEvent() stores one of these three under "show". The constructor acts only on the maximized
// value, so a window closed while minimized opens normally.
constexpr int kShowMaximized = 3;
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;

// UpdateControlsFromEngine() searches for these texts and OnTypeChanged() turns them into type
// codes, so the spelling must agree with the type name table. Entry 0 is also the fallback for a
// name that isn't found.
const QStringList kTypeChoices{
    QStringLiteral("(gen)"),          QStringLiteral("BOOLEAN"),     QStringLiteral("INTEGER8"),
    QStringLiteral("INTEGER16"),      QStringLiteral("UNSIGNED8"),   QStringLiteral("UNSIGNED16"),
    QStringLiteral("UNSIGNED32"),     QStringLiteral("UNSIGNED64"),  QStringLiteral("FLOAT"),
    QStringLiteral("Visible String"), QStringLiteral("Octet String")};

// The cases follow the order of the entries BuildIndexRow() adds: VAR is 1, RECORD 2, ARRAY 3.
// Entry 0 and an empty selection, -1, both give General.
Structure structureOf(int comboIndex)
{
    switch (comboIndex) {
    case 1:
        return Structure::Var;
    case 2:
        return Structure::Record;
    case 3:
        return Structure::Array;
    default:
        return Structure::General;
    }
}

}  // namespace

// Names the widget, records it under its id and returns it with its own type, so that creating,
// registering and laying out fit in one expression. The map only refers to the widget; its Qt
// parent owns it.
template <typename Widget>
Widget* CDictoraDlg::AddControl(int id, Widget* widget)
{
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    controls_[id] = widget;
    return widget;
}

// Gives null for an id that was never added. The uses in this dialog don't test for that, so an id
// must be built before it is asked for.
QWidget* CDictoraDlg::Control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// The order matters: the engine gets its bases, net and node first, because the controls show what
// it derives from them. BuildWindow() must come before Connect(), which looks the buttons up by id
// and needs the list's selection model.
CDictoraDlg::CDictoraDlg(const CommandLineSettings& settings, int32_t net, int32_t node, QWidget* parent)
    : QDialog(parent, Qt::Window), settings_(settings)
{
    setWindowTitle(QStringLiteral("Dictora - CANopen Object Viewer"));
    // Set before BuildWindow(), which copies the window icon onto the info button.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    engine_.session().setBases(settings.txBase, settings.rxBase);
    engine_.setFind255(settings.find255);
    engine_.setNet(net);
    engine_.setNode(node);
    launcher_ = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    BuildWindow();
    Connect();
    // The filter sits on the application, not on this window, because key and mouse events go to
    // the child controls first.
    qApp->installEventFilter(this);

    netEdit_->setText(QString::number(net));
    nodeEdit_->setText(QString::number(node));
    indexEdit_->setText(QStringLiteral("1000"));
    // The list starts with a single row that holds only this text, until a read or a change of net
    // or node replaces it.
    engine_.list().setText(engine_.list().addRow({}), kColText, QStringLiteral("Ready"));
    descriptionButton_->setText(engine_.description());
    ShowBitrate();
    UpdateColors();

    // The controls need more room in this toolkit's fonts than the sizes
    // the dialog was drawn for; neither size cuts them off.
    const QSize fitting = layout()->minimumSize();
    setMinimumSize(std::max(kMinimumWidth, fitting.width()), std::max(kMinimumHeight, fitting.height()));
    // A stored size smaller than the minimum is raised to it: a "cx" of 500 opens at least 701
    // wide.
    resize(std::max(int(viewer_registry::read("cx").value_or(kMinimumWidth)), minimumWidth()),
           std::max(int(viewer_registry::read("cy").value_or(kDefaultHeight)), minimumHeight()));
    // An index of 0 moves the window too, although showEvent() starts a read only from index 1 on.
    if (settings.index >= 0) {
        MoveToCursor();
    }
    if (viewer_registry::read("show").value_or(kShowNormal) == kShowMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

// Places the top left corner at the mouse, then pushes the window back onto that screen. On a
// screen with x from 0 to 1919, a 701 wide window at x = 1500 would end at 2200, so it moves left
// to 1219.
void CDictoraDlg::MoveToCursor()
{
    QRect frame(QCursor::pos(), size());
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect available = screen->availableGeometry();
        frame.moveRight(std::min(frame.right(), available.right()));
        frame.moveBottom(std::min(frame.bottom(), available.bottom()));
        // Left and top are corrected last so that they win: a window larger than the screen keeps
        // its top left corner visible.
        frame.moveTopLeft(QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
    }
    move(frame.topLeft());
}

CDictoraDlg::~CDictoraDlg()
{
    qApp->removeEventFilter(this);
    // Controls losing the focus as they are destroyed must not reach a
    // dialog that is half gone.
    for (QObject* child : findChildren<QObject*>()) {
        // The search is recursive, so it also reaches the list's selection model, which belongs to
        // the view and not directly to the dialog.
        child->disconnect(this);
    }
}

// Creates the controls and their layouts without connecting any signal. It relies on settings_ and
// the window icon being set already.
void CDictoraDlg::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(BuildCanGroup());
    top->addWidget(BuildModuleGroup());
    top->addWidget(BuildNmtGroup(), 1);
    auto* side = new QVBoxLayout;
    auto* icon = AddControl(ids::kIcon, new QPushButton(this));
    icon->setIcon(windowIcon());
    icon->setFlat(true);
    icon->setToolTip(QStringLiteral("Info about Dictora"));
    side->addWidget(icon, 0, Qt::AlignRight);
    side->addWidget(AddControl(ids::kExit, new QPushButton(QStringLiteral("E&xit"), this)));
    top->addLayout(side);
    layout->addLayout(top);
    layout->addLayout(BuildIndexRow());

    auto* descriptionRow = new QHBoxLayout;
    descriptionButton_ = AddControl(ids::kDescription, new QPushButton(this));
    descriptionButton_->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
    descriptionRow->addWidget(descriptionButton_, 1);
    auto* options = AddControl(ids::kOptions, new QLabel(this));
    // The label appears only when a start option differs from its default, as a reminder of
    // unusual settings.
    const bool showOptions =
        settings_.txBase != kDefaultTxBase || settings_.rxBase != kDefaultRxBase || settings_.find255;
    options->setText(QString::asprintf("Opts: SDO /Tx 0x%03X /Rx 0x%03X %s", unsigned(settings_.txBase),
                                       unsigned(settings_.rxBase), settings_.find255 ? "\t/xfind" : ""));
    options->setVisible(showOptions);
    descriptionRow->addWidget(options);
    layout->addLayout(descriptionRow);

    list_ = AddControl(ids::kList, new QTableView(this));
    // Setting the model also creates the selection model that Connect() and SelectedRow() use.
    list_->setModel(&engine_.list());
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setTextElideMode(Qt::ElideRight);
    // Column widths as drawn for an 8-point font with 5-pixel digits, scaled
    // to this font and never narrower than the title.
    const double scale = std::max(1.0, list_->fontMetrics().horizontalAdvance(QLatin1Char('0')) / 5.0);
    for (int column = 0; column < kColumnCount; ++column) {
        const int title = list_->fontMetrics().horizontalAdvance(columnTitle(column)) + 16;
        // With digits 8 pixels wide the scale is 1.6, so a column drawn 50 wide becomes 80, unless
        // its title plus 16 pixels needs more.
        list_->setColumnWidth(column, std::max(int(columnWidth(column) * scale), title));
    }
    layout->addWidget(list_, 1);
    layout->setContentsMargins(7, 7, 5, 7);
}

QWidget* CDictoraDlg::BuildCanGroup()
{
    auto* group = new QGroupBox(QStringLiteral("CAN"), this);
    auto* row = new QHBoxLayout(group);
    netEdit_ = AddControl(ids::kNet, new QLineEdit(group));
    netEdit_->setMaxLength(3);
    netEdit_->setFixedWidth(netEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
    bitrateButton_ = AddControl(ids::kBitrate, new QPushButton(QStringLiteral("change.."), group));
    unitLabel_ = AddControl(ids::kUnit, new QLabel(QStringLiteral("kbit/s"), group));
    row->addWidget(new QLabel(QStringLiteral("Net:"), group));
    row->addWidget(netEdit_);
    row->addWidget(bitrateButton_);
    row->addWidget(unitLabel_);
    return group;
}

QWidget* CDictoraDlg::BuildModuleGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Module"), this);
    auto* row = new QHBoxLayout(group);
    nodeEdit_ = AddControl(ids::kNode, new QLineEdit(group));
    nodeEdit_->setMaxLength(3);
    nodeEdit_->setFixedWidth(nodeEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
    allNodes_ = AddControl(ids::kAllNodes, new QCheckBox(QStringLiteral("All (NMT)"), group));
    row->addWidget(new QLabel(QStringLiteral("No:"), group));
    row->addWidget(nodeEdit_);
    row->addWidget(allNodes_);
    row->addWidget(AddControl(ids::kFindModules, new QPushButton(QStringLiteral("Find Modules"), group)));
    return group;
}

QWidget* CDictoraDlg::BuildNmtGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Network Management (NMT)"), this);
    auto* row = new QHBoxLayout(group);
    const std::pair<int, const char*> buttons[] = {{ids::kNmtStart, "Start"},
                                                   {ids::kNmtPreop, "Preop"},
                                                   {ids::kNmtReset, "Reset"},
                                                   {ids::kNmtComm, "Comm"},
                                                   {ids::kNmtStop, "Stop"}};
    for (const auto& [id, text] : buttons) {
        auto* button = AddControl(id, new QPushButton(QString::fromLatin1(text), group));
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
        row->addWidget(button);
    }
    return group;
}

QLayout* CDictoraDlg::BuildIndexRow()
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Index (Hex):"), this));
    indexEdit_ = AddControl(ids::kIndex, new QLineEdit(this));
    indexEdit_->setMaxLength(4);
    indexEdit_->setFixedWidth(indexEdit_->fontMetrics().horizontalAdvance(QStringLiteral("FFFFF")) + 10);
    row->addWidget(indexEdit_);
    const std::pair<int, const char*> buttons[] = {{ids::kUp, "&up"},     {ids::kDown, "&down"},
                                                   {ids::kRead, "&Read"}, {ids::kWrite, "&Write..."},
                                                   {ids::kScan, "&Scan"}, {ids::kSaveList, "Save list..."}};
    for (const auto& [id, text] : buttons) {
        auto* button = AddControl(id, new QPushButton(QString::fromLatin1(text), this));
        // Push buttons in a QDialog are auto-default, which would let Return press one of them.
        // Return has its own meanings here, given in keyPressEvent() and by the index field.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    typeCombo_ = AddControl(ids::kType, new QComboBox(this));
    typeCombo_->addItems(kTypeChoices);
    typeCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    structureCombo_ = AddControl(ids::kStructure, new QComboBox(this));
    structureCombo_->addItems(
        {QStringLiteral("(gen)"), QStringLiteral("VAR"), QStringLiteral("RECORD"), QStringLiteral("ARRAY")});
    structureCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(typeCombo_);
    row->addWidget(structureCombo_);
    row->addStretch();
    return row;
}

// Must run once, after BuildWindow(); a second run would make each handler act twice per signal.
void CDictoraDlg::Connect()
{
    // The cast is unchecked, so the ids passed to this helper must have been registered as push
    // buttons.
    auto button = [this](int id) { return static_cast<QPushButton*>(Control(id)); };
    connect(button(ids::kExit), &QPushButton::clicked, this, &QDialog::close);
    connect(button(ids::kRead), &QPushButton::clicked, this, &CDictoraDlg::OnRead);
    connect(button(ids::kScan), &QPushButton::clicked, this, &CDictoraDlg::OnScan);
    connect(button(ids::kUp), &QPushButton::clicked, this, &CDictoraDlg::OnUp);
    connect(button(ids::kDown), &QPushButton::clicked, this, &CDictoraDlg::OnDown);
    connect(button(ids::kWrite), &QPushButton::clicked, this, &CDictoraDlg::OnWrite);
    connect(button(ids::kSaveList), &QPushButton::clicked, this, &CDictoraDlg::OnSaveList);
    connect(button(ids::kFindModules), &QPushButton::clicked, this, &CDictoraDlg::OnFindModules);
    connect(button(ids::kIcon), &QPushButton::clicked, this, &CDictoraDlg::OnAbout);
    connect(bitrateButton_, &QPushButton::clicked, this, &CDictoraDlg::OnBitrate);
    connect(descriptionButton_, &QPushButton::clicked, this, &CDictoraDlg::OnDescriptionButton);
    const std::pair<int, uint8_t> nmt[] = {{ids::kNmtStart, kNmtStart},
                                           {ids::kNmtPreop, kNmtPreoperational},
                                           {ids::kNmtReset, kNmtReset},
                                           {ids::kNmtComm, kNmtResetCommunication},
                                           {ids::kNmtStop, kNmtStop}};
    for (const auto& [id, command] : nmt) {
        // The init-capture copies the command: a structured binding can't be captured by its plain
        // name in C++17, and the loop variable is gone by the time of the click.
        connect(button(id), &QPushButton::clicked, this, [this, command = command] { SendNmt(command); });
    }
    connect(netEdit_, &QLineEdit::editingFinished, this, &CDictoraDlg::OnNetEntered);
    connect(netEdit_, &QLineEdit::textChanged, this, &CDictoraDlg::UpdateColors);
    connect(nodeEdit_, &QLineEdit::editingFinished, this, &CDictoraDlg::OnNodeEntered);
    connect(nodeEdit_, &QLineEdit::textChanged, this, &CDictoraDlg::UpdateColors);
    // QLineEdit emits returnPressed before editingFinished, so the read starts from the raw text
    // and OnIndexEdited() tidies the field afterwards.
    connect(indexEdit_, &QLineEdit::returnPressed, this, [this] { ReadTypedIndex(true); });
    connect(indexEdit_, &QLineEdit::editingFinished, this, &CDictoraDlg::OnIndexEdited);
    connect(structureCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CDictoraDlg::OnStructureChanged);
    connect(typeCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, &CDictoraDlg::OnTypeChanged);
    // A click on the row that is already current doesn't change the current row, so clicks are
    // connected as well. A click on another row runs the handler twice, which must therefore stay
    // harmless to repeat.
    connect(list_, &QTableView::clicked, this, &CDictoraDlg::OnSelectionChanged);
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &CDictoraDlg::OnSelectionChanged);
    connect(list_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OnListDoubleClick(index.row(), index.column()); });
    connect(list_, &QTableView::customContextMenuRequested, this, &CDictoraDlg::OnContextMenu);
}

// Starts the read of the index given on the command line, once, at the first showing. The flag is
// set before the call is queued, so hiding and showing the window again doesn't repeat it.
void CDictoraDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (openedFromCommandLine_ || settings_.index < 1) {
        return;
    }
    openedFromCommandLine_ = true;
    // Queued so that the window is shown first and the read, which may take long or open a message
    // box, runs from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { GotoIndex(settings_.index); }, Qt::QueuedConnection);
}

void CDictoraDlg::keyPressEvent(QKeyEvent* event)
{
    // A plain dialog closes on Escape; this one only stops a read or a scan.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Return on the list opens the write dialog for the selected row, the same path as the Write
    // button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && list_->hasFocus()) {
        OnWrite();
        return;
    }
    // The arrow keys step the index while its field has the focus; a single-line edit has no use
    // of its own for them.
    if (indexEdit_->hasFocus() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->key() == Qt::Key_Up ? OnUp() : OnDown();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        return;  // no default button to press
    }
    QDialog::keyPressEvent(event);
}

// Sees the events of the whole application but acts only while busy_ is set. Returning true
// consumes the event before it reaches its widget.
bool CDictoraDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Comes before the general block below, which would otherwise swallow Escape and leave no key
    // to stop a read.
    if (busy_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        engine_.requestStop();
        return true;
    }
    if (busy_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
                  event->type() == QEvent::KeyPress)) {
        // While a read or a scan runs, only the description button (which
        // stops a scan) and closing act.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The window comparison leaves other windows alone, so the message box that closeEvent()
        // opens during a scan can still be clicked.
        if (widget != nullptr && window() == widget->window() && widget != descriptionButton_) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A scan is tested before busy_ because it sets that flag too, and only a scan offers to be
// aborted; during other operations the close is just refused. Size and state are written to the
// registry only once the window really closes.
void CDictoraDlg::closeEvent(QCloseEvent* event)
{
    if (engine_.scanRunning()) {
        event->ignore();
        if (win::MessageBox(this, QStringLiteral("Abort index scan?"), windowTitle(),
                            win::MB_YESNO | win::MB_ICONWARNING) == win::IDYES) {
            // The scan is still on the call stack below this handler, so the window can't go yet.
            // The flag makes ScanIndexRange() close it once the engine has returned.
            closeAfterScan_ = true;
            engine_.stopScanForClose();
        }
        return;
    }
    if (busy_) {
        event->ignore();
        return;
    }
    const int show = isMaximized() ? kShowMaximized : isMinimized() ? kShowMinimized : kShowNormal;
    viewer_registry::write("show", uint32_t(show));
    viewer_registry::write("cx", uint32_t(width()));
    viewer_registry::write("cy", uint32_t(height()));
    engine_.session().SdoSessionClose();
    QDialog::closeEvent(event);
}

// Has the engine work out the texts anew, so it must be called after each change of net or of bit
// rate.
void CDictoraDlg::ShowBitrate()
{
    const BitrateView& view = engine_.ShowBitrate();
    bitrateButton_->setText(view.buttonText);
    unitLabel_->setText(view.unitText);
    unitLabel_->setEnabled(view.unitEnabled);
}

// Paints text red when it is no number or out of range. It only warns: a net of 300 turns red, but
// OnNetEntered() still takes it.
void CDictoraDlg::UpdateColors()
{
    auto paint = [](QLineEdit* edit, int low, int high) {
        bool ok = false;
        const int value = edit->text().toInt(&ok);
        QPalette palette = edit->palette();
        // The normal colour comes from the application's palette, since the field's own palette
        // may still hold the red of an earlier call.
        palette.setColor(QPalette::Text, ok && value >= low && value <= high
                                             ? QApplication::palette(edit).color(QPalette::Text)
                                             : QColor(Qt::red));
        edit->setPalette(palette);
    };
    paint(netEdit_, 0, 255);
    paint(nodeEdit_, 1, 255);
}

void CDictoraDlg::OnNetEntered()
{
    if (busy_) {
        return;
    }
    // Text that is no number counts as 0.
    const int32_t net = netEdit_->text().toInt();
    // editingFinished also comes when the field merely loses the focus, so the list is cleared
    // only for a different net; its rows belong to the old one.
    if (net != engine_.net()) {
        engine_.list().clear();
        engine_.setNet(net);
    }
    ShowBitrate();
    viewer_registry::write("net", uint32_t(net));
}

void CDictoraDlg::OnNodeEntered()
{
    if (busy_) {
        return;
    }
    const int32_t node = nodeEdit_->text().toInt();
    // As with the net, rows read from another node must not stay, while leaving the field
    // unchanged keeps the list.
    if (node != engine_.node()) {
        engine_.list().clear();
        engine_.setNode(node);
    }
    viewer_registry::write("module", uint32_t(node));
}

// Brings the field to four hex digits: "1a" becomes "001A", and text that is not hex becomes
// "0000". The engine's index stays as it is until a read.
void CDictoraDlg::OnIndexEdited()
{
    const uint32_t index = indexEdit_->text().toUInt(nullptr, 16) & 0xFFFF;
    indexEdit_->setText(QString::asprintf("%04X", index));
}

// Sends nothing while the net's bit rate is unknown. In CANopen network management node 0
// addresses all nodes, which is what the check box selects.
void CDictoraDlg::SendNmt(uint8_t command)
{
    if (!engine_.bitrate().known) {
        return;
    }
    SendNmtCommand(engine_.net(), allNodes_->isChecked() ? 0 : uint8_t(engine_.node()), command);
}

void CDictoraDlg::OnStructureChanged()
{
    if (updatingControls_) {
        return;
    }
    engine_.setStructure(structureOf(structureCombo_->currentIndex()));
    UpdateControlsFromEngine();
}

void CDictoraDlg::OnTypeChanged()
{
    if (updatingControls_) {
        return;
    }
    // The type belongs to the selected row, not to the whole list; without a selection the choice
    // has no effect.
    const int row = SelectedRow();
    if (row >= 0) {
        engine_.list().setDisplayType(row, TypeCodeFromName(typeCombo_->currentText()));
    }
}

void CDictoraDlg::OnSelectionChanged()
{
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // When the engine answers true, its node is stored as the start value for the next run, as
    // OnNodeEntered() does for a typed one.
    if (engine_.UpdateFromSelection(row)) {
        viewer_registry::write("module", uint32_t(engine_.node()));
    }
    UpdateControlsFromEngine();
}

// Copies the engine's node, index, type and description into the controls. Setting the combo box
// emits its change signal, and without the flag OnTypeChanged() would write the shown type back
// into the selected row as if the user had picked it.
void CDictoraDlg::UpdateControlsFromEngine()
{
    updatingControls_ = true;
    nodeEdit_->setText(QString::number(engine_.node()));
    indexEdit_->setText(QString::asprintf("%04X", engine_.index()));
    const int type = typeCombo_->findText(TypeNameTable(engine_.typeComboCode()));
    // findText() gives -1 for a name the combo box lacks; entry 0, "(gen)", is shown instead.
    typeCombo_->setCurrentIndex(type < 0 ? 0 : type);
    descriptionButton_->setText(engine_.description());
    updatingControls_ = false;
}

int CDictoraDlg::SelectedRow() const
{
    const QModelIndex current = list_->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Ignores rows outside the list, so ReadIndex() may ask for row 0 even when a read has left the
// list empty.
void CDictoraDlg::SelectRow(int row)
{
    if (row >= 0 && row < engine_.list().rowCount()) {
        list_->selectRow(row);
        list_->setCurrentIndex(engine_.list().index(row, 0));
    }
}

void CDictoraDlg::ShowMessages(const std::vector<Message>& messages)
{
    for (const Message& message : messages) {
        win::MessageBox(this, message.text, windowTitle(), win::MB_OK | message.icon);
    }
}

// Returns true when the caller may replace the list: no scan is shown, or the user agreed to lose
// it. Agreeing already makes the engine forget the scan. Callers test busy_ first, so the question
// never comes up in the middle of an operation.
bool CDictoraDlg::ConfirmDropScan()
{
    if (!engine_.scanShown()) {
        return true;
    }
    if (win::MessageBox(this, QStringLiteral("Index scan will be erased. Do you want to continue?"), windowTitle(),
                        win::MB_OKCANCEL | win::MB_ICONWARNING) != win::IDOK) {
        return false;
    }
    engine_.forgetScan();
    return true;
}

// The one way from this dialog into the engine's read. It holds busy_ for the whole call, since
// the row callback pumps events and so lets other handlers run in between. It returns the engine's
// result, by which callers decide whether to remember the index.
bool CDictoraDlg::ReadIndex(int mode, int row, bool keepTypes, const WrittenSubindexRecord* written)
{
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every row lets the window paint and take Escape, so a long read never
    // holds it for more than one SDO timeout.
    const bool read = engine_.ReadIndex(mode, row, keepTypes, written,
                                        [](int) { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    QApplication::restoreOverrideCursor();
    busy_ = false;
    // A whole read starts the selection at the top; refreshing a single row leaves the selection
    // where it was.
    if (row == kWholeIndex) {
        SelectRow(0);
    }
    UpdateControlsFromEngine();
    return read;
}

void CDictoraDlg::ReadTypedIndex(bool addRecent)
{
    if (busy_) {
        return;
    }
    engine_.setIndex(indexEdit_->text().toUInt(nullptr, 16));
    // An index goes into the recent list only after a successful read, so mistyped ones don't
    // collect there.
    if (ReadIndex(kReadStopAtFailure) && addRecent) {
        recent_.add(engine_.index());
    }
}

void CDictoraDlg::OnRead()
{
    if (busy_ || !ConfirmDropScan()) {
        return;
    }
    ReadTypedIndex(true);
}

void CDictoraDlg::OnScan()
{
    if (busy_ || !ConfirmDropScan()) {
        return;
    }
    engine_.setIndex(indexEdit_->text().toUInt(nullptr, 16));
    ReadIndex(kReadAllSubindices);
}

void CDictoraDlg::OnUp()
{
    if (busy_ || !ConfirmDropScan()) {
        return;
    }
    // Stops at the top of the 16-bit range: 1000 goes to 1001, while FFFF stays FFFF instead of
    // wrapping to 0.
    engine_.setIndex(std::min<uint32_t>((indexEdit_->text().toUInt(nullptr, 16) & 0xFFFF) + 1, 0xFFFF));
    indexEdit_->setText(QString::asprintf("%04X", engine_.index()));
    ReadIndex(kReadStopAtFailure);
}

void CDictoraDlg::OnDown()
{
    if (busy_ || !ConfirmDropScan()) {
        return;
    }
    const uint32_t index = indexEdit_->text().toUInt(nullptr, 16) & 0xFFFF;
    // Index 0 stays 0; subtracting from the unsigned value would wrap around.
    engine_.setIndex(index == 0 ? 0 : index - 1);
    indexEdit_->setText(QString::asprintf("%04X", engine_.index()));
    ReadIndex(kReadStopAtFailure);
}

void CDictoraDlg::GotoIndex(int32_t index)
{
    if (busy_ || !ConfirmDropScan()) {
        return;
    }
    // A negative index is raised to 0 before the conversion to unsigned would make it a huge
    // number.
    engine_.setIndex(uint32_t(std::max(index, 0)));
    indexEdit_->setText(QString::asprintf("%04X", engine_.index()));
    if (ReadIndex(kReadStopAtFailure)) {
        recent_.add(engine_.index());
    }
}

void CDictoraDlg::OnFindModules()
{
    if (busy_ || engine_.scanRunning() || !ConfirmDropScan()) {
        return;
    }
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<Message> messages = engine_.FindModules();
    QApplication::restoreOverrideCursor();
    busy_ = false;
    // Shown only after busy_ is cleared, because the event filter would otherwise take Escape away
    // from the message box.
    ShowMessages(messages);
}

// Runs the scan to its end within this call, while the engine's progress callback updates the
// description button and pumps events. Presses on that button and a request to close the window
// get through meanwhile, the latter by way of closeEvent().
void CDictoraDlg::ScanIndexRange(bool full)
{
    if (busy_) {
        return;
    }
    busy_ = true;
    Control(ids::kExit)->setEnabled(false);
    // Only widens the two columns to 62 pixels; a larger width set earlier is kept.
    for (int column : {kColHiUns, kColLowUns}) {
        list_->setColumnWidth(column, std::max(list_->columnWidth(column), 62));
    }
    const ScanOutcome outcome = engine_.ScanIndexRange(full, [this](const QString& description) {
        descriptionButton_->setText(description);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
    descriptionButton_->setText(outcome.description);
    Control(ids::kExit)->setEnabled(true);
    busy_ = false;
    ShowMessages(outcome.messages);
    // Set by closeEvent() when the user agreed to abort. By now busy_ is cleared, so this second
    // close isn't refused on its account.
    if (closeAfterScan_) {
        close();
    }
}

// Needs an existing row with a display type of 0 or more, and turns away the row whose item data
// is 255, which OnRefreshSubindex() treats as a special last row.
bool CDictoraDlg::WriteDialogCanOpen(int row) const
{
    return row >= 0 && row < engine_.list().rowCount() && engine_.list().DisplayType(row) >= 0 &&
           engine_.list().itemData(row) != 255;
}

void CDictoraDlg::OnWrite()
{
    if (busy_ || !engine_.bitrate().known) {
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        win::MessageBox(this, QStringLiteral("Choose a 'sub' entry with double click."), windowTitle(),
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }
    if (!WriteDialogCanOpen(row)) {
        return;
    }
    const ObjectListModel& list = engine_.list();
    // The subindex comes from the row's item data, not from the row number.
    const int sub = list.itemData(row);
    const write_object::Prepared prepared = write_object::prepare(
        list.text(row, kColHex), list.text(row, kColText), engine_.index(), uint32_t(sub), list.DisplayType(row));
    CWriteObjectDlg::Callbacks callbacks;
    // Queued so that the read starts after the write dialog's callback has returned, not in the
    // middle of it. The dialog's own event loop can deliver it while the dialog is still open.
    callbacks.refreshSubindex = [this](int written) {
        QMetaObject::invokeMethod(
            this, [this, written] { OnRefreshSubindex(written, nullptr); }, Qt::QueuedConnection);
    };
    callbacks.writtenSubindex = [this](int written, const WrittenSubindexRecord& record) {
        // The record is passed by reference and may be gone when the queued call runs. The shared
        // copy lives as long as the lambda, so the raw pointer stays valid throughout the read.
        auto copy = std::make_shared<WrittenSubindexRecord>(record);
        QMetaObject::invokeMethod(
            this, [this, written, copy] { OnRefreshSubindex(written, copy.get()); }, Qt::QueuedConnection);
    };
    CWriteObjectDlg dialog(engine_, sub, prepared, readBack_, callbacks, this);
    dialog.exec();
}

// Reads one row again after a write. With a written record the mode is kReadWritten and the record
// goes along to the engine; without one it is an ordinary read of that row.
void CDictoraDlg::OnRefreshSubindex(int sub, const WrittenSubindexRecord* written)
{
    const ObjectListModel& list = engine_.list();
    // The subindex serves as the row number, except for 255: that means the last row, and only if
    // its item data is 255 as well. Otherwise the row becomes -1 and nothing is read.
    int row = sub;
    if (sub == 255) {
        row = list.rowCount() > 0 && list.itemData(list.rowCount() - 1) == 255 ? list.rowCount() - 1 : -1;
    }
    if (row < 0 || row >= list.rowCount()) {
        return;
    }
    const int type = list.DisplayType(row);
    // A row with a definite type keeps it; type codes -1 and 0 let the read choose again. Subindex
    // 3 with type 7 keeps its type, with type 0 it doesn't.
    const bool keepTypes = !(sub > 255 || type == -1 || type == 0);
    ReadIndex(written != nullptr ? kReadWritten : kReadStopAtFailure, row, keepTypes, written);
}

void CDictoraDlg::OnSaveList()
{
    if (busy_ || engine_.list().rowCount() == 0) {
        return;
    }
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension, such as "list", is saved as "list.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        SaveList(dialog.selectedFiles().first());
    }
}

// Apart from the file dialog, so a list can be written to a known path directly; a failure is
// shown in a message box.
void CDictoraDlg::SaveList(const QString& path)
{
    if (!saveListFile(path, engine_.list())) {
        win::MessageBox(this, QStringLiteral("Cannot write the file:\n") + path, windowTitle(),
                        win::MB_OK | win::MB_ICONERROR);
    }
}

void CDictoraDlg::OnAbout()
{
    if (engine_.scanRunning()) {
        return;
    }
    CDictoraAboutDlg about(this);
    about.exec();
}

void CDictoraDlg::OnBitrate()
{
    if (busy_) {
        return;
    }
    CBitrateDlg dialog(engine_.net(), engine_.bitrate().kbit, this);
    dialog.exec();
    // Runs after Cancel too. The dialog's result isn't looked at; the engine is simply asked for
    // the net's rate again.
    ShowBitrate();
}
