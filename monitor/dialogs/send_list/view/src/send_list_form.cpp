/*
 * Builds the send-list widget and keeps three forms of each entry in step: rows_, the table cells
 * with their buttons, and the slots of engine_. Row 0 is the batch row, so table row n belongs to
 * slot n - 1. Clicks arrive through OnListButton, the itemChanged handler or ClickHeader, change
 * rows_ and go on to the engine. UpdateControls decides from the online state, the Start button
 * and the number of rows whether sending runs, and passes that to the engine. suppressChecks_
 * marks check box writes that itemChanged must not take for a click.
 */
#include "send_list/send_list_form.h"

#include "form_texts.h"
#include "send_list/send_attr_bar.h"
#include "send_list/send_list_button.h"
#include "win/messagebox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace sendlist {

namespace {

constexpr int kFixedColumns = kFirstPluginColumn;
const QColor kBatchRowFace(150, 180, 190);

// Title, alignment and width of one fixed column. A null linTitle means that LIN lists use the
// normal title too.
struct ColumnLayout {
    const char* title;
    const char* linTitle;
    Qt::Alignment alignment;
    int width;
};

// The index is the column number, so the order must match the kColumn constants.
const ColumnLayout kColumns[kFixedColumns] = {
    {"Batch | Description", nullptr, Qt::AlignLeft, 106},
    {"Single", nullptr, Qt::AlignHCenter, 42},
    {"Cyclic", "Data", Qt::AlignHCenter, 42},
    {"Cycle", nullptr, Qt::AlignRight, 50},
    {"Id", nullptr, Qt::AlignRight, 85},
    {"Attr.", nullptr, Qt::AlignHCenter, 63},
    {"L", nullptr, Qt::AlignRight, 28},
    {"d1", nullptr, Qt::AlignRight, 29},
    {"d2", nullptr, Qt::AlignRight, 29},
    {"d3", nullptr, Qt::AlignRight, 29},
    {"d4", nullptr, Qt::AlignRight, 29},
    {"d5", nullptr, Qt::AlignRight, 29},
    {"d6", nullptr, Qt::AlignRight, 29},
    {"d7", nullptr, Qt::AlignRight, 29},
    {"d8", nullptr, Qt::AlignRight, 29},
};

// One toolbar button. The id only goes into the object name, as in "control32805"; the code is
// what OnListButton receives. Codes are negative so that they cannot collide with the row numbers
// that the buttons in the table send.
struct ToolbarButton {
    int id;
    const char* text;
    int code;
    const char* tip;
};

const ToolbarButton kToolbarButtons[] = {
    {32805, "Up", -10, "Move selection up"},    {32806, "Down", -11, "Move selection down"},
    {32813, "Insert", -12, "Insert new entry"}, {32844, "Dup", -17, "Duplicate"},
    {32807, "Delete", -15, "Remove selection"},
};

}  // namespace

// The order matters: the toolbar goes into the layout above the list, SetBatchRepeat needs the
// batch row that BuildList creates, and UpdateControls needs the Start button and that row.
CSendlistForm::CSendlistForm(bool lin, const sendengine::SendEntryPoints& vylan, QWidget* parent)
    : QWidget(parent), lin_(lin), vylan_(vylan), engine_(std::make_unique<sendengine::CSendEngine>(vylan))
{
    setObjectName(QStringLiteral("sendList"));
    engine_->SetOptions(false, nullptr, false, false, lin_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    BuildToolbar();
    BuildList();
    if (lin_)
        SetBatchRepeat(true);
    UpdateControls();
    // SetBatchRepeat marks a LIN list as modified. The flag is reset directly, so a new list
    // starts unmodified and no second signal goes out.
    modified_ = false;
}

// Shutdown runs while all members still exist, among them timestampFrequency_, whose address the
// engine may have been given.
CSendlistForm::~CSendlistForm()
{
    engine_->Shutdown();
}

void CSendlistForm::BuildToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sendListToolbar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    sendListLabel_ = new QLabel(QStringLiteral(" Send list:"), bar);
    sendListLabel_->setObjectName(QStringLiteral("control32800"));
    sendListLabel_->setMinimumWidth(80);
    layout->addWidget(sendListLabel_);
    // Start is a toggle with the code -1. OnListButton answers it with UpdateControls, which reads
    // the pressed state.
    startButton_ = new CSendListButton(QStringLiteral("Start"), -1, true, bar);
    startButton_->setObjectName(QStringLiteral("control32798"));
    startButton_->setToolTip(QStringLiteral("Start batch or cyclic"));
    startButton_->setFixedSize(80, 21);
    startButton_->setFocusPolicy(Qt::TabFocus);
    connect(startButton_, &CSendListButton::pressedCode, this, &CSendlistForm::OnListButton);
    layout->addWidget(startButton_);
    layout->addSpacing(8);
    for (const ToolbarButton& entry : kToolbarButtons) {
        auto* button = new CSendListButton(QString::fromLatin1(entry.text), entry.code, false, bar);
        button->setObjectName(QStringLiteral("control%1").arg(entry.id));
        button->setToolTip(QString::fromLatin1(entry.tip));
        button->setFixedSize(50, 21);
        connect(button, &CSendListButton::pressedCode, this, &CSendlistForm::OnListButton);
        layout->addWidget(button);
        // Kept so that OnSysColorChange can recolour the buttons.
        toolbarButtons_.push_back(button);
    }
    layout->addStretch();
    static_cast<QVBoxLayout*>(this->layout())->addWidget(bar);
}

// Creates the table, its signal handlers, the three cell editors and the batch row. The handlers
// are connected before the batch row exists, so its cells must be placed with suppressChecks_ set.
void CSendlistForm::BuildList()
{
    list_ = new QTableWidget(0, kFixedColumns, this);
    list_->setObjectName(QStringLiteral("control1206"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(22);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setMouseTracking(true);
    for (int column = 0; column < kFixedColumns; ++column) {
        const ColumnLayout& c = kColumns[column];
        auto* header = new QTableWidgetItem(QString::fromLatin1(lin_ && c.linTitle ? c.linTitle : c.title));
        header->setTextAlignment(static_cast<int>(c.alignment | Qt::AlignVCenter));
        list_->setHorizontalHeaderItem(column, header);
        list_->setColumnWidth(column, c.width);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(list_);

    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged comes for any change of an item, also for new text or a check box set by
        // code. Only a state that differs from rows_ is passed on; the batch row is passed on each
        // time.
        if (suppressChecks_ || item->column() != kColumnDescription)
            return;
        const bool checked = item->checkState() == Qt::Checked;
        if (checked != rows_[static_cast<std::size_t>(item->row())].checked || item->row() == 0)
            OnCheckChanged(item->row(), checked);
    });
    connect(list_, &QTableWidget::cellClicked, this, &CSendlistForm::OnCellClicked);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CSendlistForm::OnSelectionChanged);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu lives until the chosen command has run. exec returns null when the menu is
        // closed without a choice, otherwise the action carries its command number as data.
        const std::unique_ptr<QMenu> menu = BuildContextMenu();
        if (QAction* chosen = menu->exec(list_->viewport()->mapToGlobal(at) - QPoint(0, 10)))
            OnCommand(chosen->data().toInt());
    });
    list_->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSendlistForm::ClickHeader);
    // The editors are plain children of the viewport, not cell widgets, so the table does not fit
    // them to a resized column. The edit ends instead, and scrolling ends it too.
    connect(list_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { EndEdit(false); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { EndEdit(false); });
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { EndEdit(false); });
    // Mouse events of a table go to its viewport and those of the header to the header's viewport,
    // so a filter on the table alone would miss them.
    list_->viewport()->installEventFilter(this);
    list_->horizontalHeader()->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(list_->viewport());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setTextMargins(2, 0, 2, 0);
        edit->hide();
        edit->installEventFilter(this);
        return edit;
    };
    textEdit_ = makeEdit("control1216");
    numberEdit_ = makeEdit("control1217");
    idEdit_ = makeEdit("control1215");
    // Commits a data byte or a length as soon as two characters are typed: "1F" in d3 is taken at
    // once, a single "1" waits. The same editors serve other columns, so the column is checked as
    // well. textEdited comes only from the user, not from setText.
    for (QLineEdit* edit : {numberEdit_, idEdit_})
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            if (!editing_ || editRow_ <= 0 || text.size() != 2)
                return;
            const bool dataByte = edit == idEdit_ && editColumn_ >= kColumnData1 && editColumn_ <= kColumnData8;
            const bool length = edit == numberEdit_ && editColumn_ == kColumnLength;
            if (dataByte || length)
                CommitEdit(2);
        });

    // Row 0: the batch row.
    rows_.emplace_back();
    list_->insertRow(0);
    auto* item = new QTableWidgetItem(QStringLiteral("Batch Processing"));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // Placing the check item raises itemChanged. Its handler would go to OnCheckChanged for row 0,
    // which uses the cyclic button that is created only further down.
    suppressChecks_ = true;
    list_->setItem(0, kColumnDescription, item);
    for (int column = 1; column < kFixedColumns; ++column) {
        auto* cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setTextAlignment(static_cast<int>(kColumns[column].alignment | Qt::AlignVCenter));
        list_->setItem(0, column, cell);
    }
    suppressChecks_ = false;
    // Code 0 with no toggle reaches SendSingle(0), which asks the engine for the batch instead of
    // one entry.
    auto* batchRun = new CSendListButton(QStringLiteral("Batch"), 0, false, list_);
    batchRun->setColours(kBatchRowFace, kBatchRowFace);
    connect(batchRun, &CSendListButton::pressedCode, this, &CSendlistForm::OnListButton);
    list_->setCellWidget(0, kColumnSingle, batchRun);
    auto* batchRepeat = new CSendListButton(QStringLiteral("off"), 0, true, list_);
    batchRepeat->setColours(kBatchRowFace, palette().color(QPalette::Highlight));
    connect(batchRepeat, &CSendListButton::pressedCode, this, &CSendlistForm::OnListButton);
    list_->setCellWidget(0, kColumnCyclic, batchRepeat);
}

// The cast relies on BuildList and InsertRow putting a CSendListButton into this column in each
// row. Between inserting the table row and setting the widget the result is null.
CSendListButton* CSendlistForm::CyclicButton(int row) const
{
    return static_cast<CSendListButton*>(list_->cellWidget(row, kColumnCyclic));
}

CSendListButton* CSendlistForm::SendButton(int row) const
{
    return static_cast<CSendListButton*>(list_->cellWidget(row, kColumnSingle));
}

void CSendlistForm::SetGridLines(bool on)
{
    list_->setShowGrid(on);
}

// The list sends only while online, with Start pressed and at least one entry besides the batch
// row.
bool CSendlistForm::IsSending() const
{
    return online_ && startButton_->pressedState() && rows_.size() > 1;
}

// Call this after a change to the online state, the Start button, the batch row or the number of
// rows. It brings the buttons, the host and the engine in line, and may be called again without a
// change.
void CSendlistForm::UpdateControls()
{
    const bool run = IsSending();
    // Going offline or losing the last entry releases the Start button, so it does not start
    // sending by itself when the condition returns.
    if (!run && startButton_->pressedState())
        startButton_->setPressedState(false);
    const bool pressed = startButton_->pressedState();
    const char* text = pressed ? "Stop" : "Start";
    const bool enabled = online_ && rows_.size() > 1;
    startButton_->setText(QString::fromLatin1(text));
    startButton_->setEnabled(enabled);
    if (host_.startItemChanged)
        host_.startItemChanged(text, enabled);
    // A single batch run is offered only while sending and with repeat off.
    SendButton(0)->setEnabled(run && !rows_[0].checked);
    // Net, bit rate and batch period are handed over before Start, so that a run begins with the
    // current values.
    engine_->SetNet(net_);
    if (run)
        engine_->SetLinBitrate(bitrate_);
    engine_->SetSingleOnline(online_);
    engine_->SetBatchPeriod(rows_[0].cycleMs);
    engine_->UpdateBatchPeriod();
    engine_->Start(run);
    for (int row = 1; row < RowCount(); ++row)
        UpdateButtonStates(row);
    // The host hears only about changes between sending and not sending. wasSending_ is set before
    // the call, so a host that calls back into UpdateControls does not get the same change twice.
    if (run != wasSending_) {
        wasSending_ = run;
        if (host_.transmitting)
            host_.transmitting(run);
    }
}

void CSendlistForm::SetOnline(bool online)
{
    online_ = online;
    UpdateControls();
}

// A disabled Start button keeps its state; the controls are refreshed either way.
void CSendlistForm::ToggleStart()
{
    if (startButton_->isEnabled())
        startButton_->setPressedState(!startButton_->pressedState());
    UpdateControls();
}

void CSendlistForm::SetNet(std::int32_t net)
{
    net_ = net;
    engine_->SetNet(net);
}

// Splits bits into three engine switches: with 5 the first and the third are on and the second is
// off. Bit 2 also decides in UpdateButtonStates whether FD rows can be sent.
void CSendlistForm::SetTimingOptions(std::uint32_t bits, std::uint64_t timestampFrequency)
{
    timingBits_ = bits;
    timestampFrequency_ = timestampFrequency;
    // The engine gets the address of the member, because the parameter is gone when this call
    // returns.
    engine_->SetOptions((bits & 1) != 0, &timestampFrequency_, (bits & 2) != 0, (bits & 4) != 0, lin_);
}

void CSendlistForm::SetBitrate(double bitsPerSecond)
{
    bitrate_ = bitsPerSecond;
    engine_->SetLinBitrate(bitsPerSecond);
}

std::uint32_t CSendlistForm::GetLinSpacing() const
{
    return engine_->LinSpacingMs();
}

// Changes only how identifiers are shown; the frames in rows_ stay the same.
void CSendlistForm::SetHexDisplay(bool on)
{
    EndEdit(false);
    hexIds_ = on;
    for (int row = 1; row < RowCount(); ++row)
        WriteCell(row, kColumnId, IdText(rows_[static_cast<std::size_t>(row)], hexIds_));
}

void CSendlistForm::OnSysColorChange()
{
    const QColor face = palette().color(QPalette::Button);
    const QColor highlight = palette().color(QPalette::Highlight);
    startButton_->setColours(face, face);
    for (CSendListButton* button : toolbarButtons_)
        button->setColours(face, face);
    for (int row = 1; row < RowCount(); ++row) {
        SendButton(row)->setColours(face, face);
        CyclicButton(row)->setColours(face, highlight);
    }
    // The batch row keeps its own face colour, so only the highlight of its toggle follows the
    // system colours.
    CyclicButton(0)->setColours(kBatchRowFace, highlight);
}

// Emits modifiedChanged only when the flag really changes, so callers may mark the list as often
// as they like.
void CSendlistForm::SetModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    Q_EMIT modifiedChanged(modified);
}

// Inserts an empty entry below row after and returns its row, or -1 when the list is full. rows_,
// the table and the engine each get the entry at the same place; leaving one out would shift all
// later rows against their slots.
int CSendlistForm::InsertRow(int after, bool renumber)
{
    if (RowCount() >= kMaxRows)
        return -1;
    // Nothing can go above the batch row: after = -1 gives row 1, and a value past the end
    // appends.
    const int row = std::clamp(after + 1, 1, RowCount());
    rows_.insert(rows_.begin() + row, SendListEntry{});
    suppressChecks_ = true;
    list_->insertRow(row);
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    list_->setItem(row, kColumnDescription, item);
    for (int column = 1; column < list_->columnCount(); ++column) {
        auto* cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (column < kFixedColumns)
            cell->setTextAlignment(static_cast<int>(kColumns[column].alignment | Qt::AlignVCenter));
        list_->setItem(row, column, cell);
    }
    suppressChecks_ = false;
    const QColor face = palette().color(QPalette::Button);
    auto* send = new CSendListButton(QStringLiteral("Send"), row, false, list_);
    send->setColours(face, face);
    send->setEnabled(online_);
    connect(send, &CSendListButton::pressedCode, this, &CSendlistForm::OnListButton);
    list_->setCellWidget(row, kColumnSingle, send);
    auto* cyclic = new CSendListButton(QStringLiteral("off"), row, true, list_);
    cyclic->setColours(face, palette().color(QPalette::Highlight));
    connect(cyclic, &CSendListButton::pressedCode, this, &CSendlistForm::OnListButton);
    list_->setCellWidget(row, kColumnCyclic, cyclic);
    // The rows below have moved down by one, so their button codes must follow: after inserting
    // row 3, the old row 3 gets code 4. Passing RowCount() skips this, which is right only for a
    // row appended at the end.
    RenumberFrom(renumber ? row + 1 : RowCount());
    engine_->InsertSlot(row - 1);
    ApplyCell("0", row, kColumnLength, rows_[static_cast<std::size_t>(row)], Context());
    WriteCells(row);
    UpdatePluginCells(row);
    SetModified();
    return row;
}

// Buttons report their row as code, so a stale code would send or toggle the wrong entry.
void CSendlistForm::RenumberFrom(int first)
{
    for (int row = std::max(first, 1); row < RowCount(); ++row) {
        SendButton(row)->setCode(row);
        CyclicButton(row)->setCode(row);
        WriteCell(row, kColumnDescription, DescriptionText(row, rows_[static_cast<std::size_t>(row)]));
    }
}

// Ignores the batch row and rows out of range. After the removal, row names the entry that
// followed, so renumbering starts there.
void CSendlistForm::DeleteRow(int row)
{
    if (row <= 0 || RowCount() <= 1 || row >= RowCount())
        return;
    list_->removeRow(row);
    rows_.erase(rows_.begin() + row);
    engine_->RemoveSlot(row - 1);
    RenumberFrom(row);
    SetModified();
}

void CSendlistForm::DeleteSelected()
{
    EndEdit(false);
    std::vector<int> selected = SelectedRows();
    // The batch row can be selected but not deleted.
    selected.erase(std::remove(selected.begin(), selected.end(), 0), selected.end());
    if (selected.empty()) {
        win::MessageBox(this, QStringLiteral("Select one ore more items to delete!"),
                        QStringLiteral("Delete Send List"), win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    if (win::MessageBox(this, QStringLiteral("Do you want to delete the selected item(s)?"),
                        QStringLiteral("Delete Send List"), win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
        return;
    // Deletes from the bottom up, so the numbers still to come stay valid. With rows 2 and 4
    // selected, deleting 2 first would turn row 4 into row 3.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        DeleteRow(*it);
    // Deleting the last entry must also stop sending and disable Start.
    UpdateControls();
}

// Takes the entry out at from and puts it back so that it ends up at to. The table rows and their
// buttons stay where they are, with their codes; only the contents from the lower to the higher of
// the two rows are written again. Neither row may be 0.
void CSendlistForm::MoveRow(int from, int to)
{
    SendListEntry moved = rows_[static_cast<std::size_t>(from)];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, moved);
    engine_->MoveSlot(from - 1, to - 1);
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        WriteCells(row);
    SetModified();
}

// Shifts the selection by one row by moving its neighbour to the other side. With rows 3 and 4
// selected, up moves row 2 to row 4, and the two entries become rows 2 and 3. Unselected rows
// inside the range shift along.
void CSendlistForm::MoveSelection(bool up)
{
    EndEdit(false);
    std::vector<int> selected = SelectedRows();
    selected.erase(std::remove(selected.begin(), selected.end(), 0), selected.end());
    if (selected.empty())
        return;
    const int first = selected.front();
    const int last = selected.back();
    if (up) {
        // Row 1 is the highest place for an entry, since row 0 is the batch row.
        if (first < 2)
            return;
        MoveRow(first - 1, last);
    } else {
        if (last >= RowCount() - 1)
            return;
        MoveRow(last + 1, first);
    }
    const int shift = up ? -1 : 1;
    // The table's selection belongs to row numbers, not to entries, so it is set again on the
    // shifted rows.
    list_->clearSelection();
    for (int row : selected)
        list_->selectionModel()->select(list_->model()->index(row + shift, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list_->scrollToItem(list_->item(up ? first - 1 : last + 1, 0));
}

// Removes all entries but keeps the batch row, with repeat off and period 0. Switching repeat off
// can mark the list as modified, so callers that want a clean flag set it afterwards.
void CSendlistForm::ClearAll()
{
    EndEdit(true);
    while (RowCount() > 1) {
        list_->removeRow(RowCount() - 1);
        rows_.pop_back();
    }
    SetBatchRepeat(false);
    rows_[0].cycleMs = 0;
    WriteCells(0);
    engine_->ClearSlots();
    engine_->SetBatchActive(false);
    engine_->SetBatchPeriod(0);
    engine_->UpdateBatchPeriod();
}

void CSendlistForm::WriteCell(int row, int column, const std::string& text)
{
    QTableWidgetItem* item = list_->item(row, column);
    if (!item)
        return;
    const QString value = toQt(text);
    if (item->text() == value)
        return;
    // A new text is no click on the row's check box.
    const bool suppressed = suppressChecks_;
    suppressChecks_ = true;
    item->setText(value);
    suppressChecks_ = suppressed;
}

// Shows an entry of rows_ in its fixed columns. Single and Cyclic hold buttons, so they get no
// text; plugin columns are left to UpdatePluginCells.
void CSendlistForm::WriteCells(int row)
{
    const SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    for (int column = 0; column < kFixedColumns; ++column)
        if (column != kColumnSingle && column != kColumnCyclic)
            WriteCell(row, column, CellText(row, column, entry, hexIds_, lin_));
    suppressChecks_ = true;
    list_->item(row, kColumnDescription)->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    suppressChecks_ = false;
    if (row > 0) {
        CSendListButton* cyclic = CyclicButton(row);
        cyclic->setPressedState(entry.cyclicOn);
        cyclic->setText(entry.cyclicOn ? QStringLiteral("on") : QStringLiteral("off"));
        UpdateButtonStates(row);
    }
}

void CSendlistForm::UpdateButtonStates(int row)
{
    if (row <= 0)
        return;
    SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    const bool fdRow = IsFdFrame(entry);
    const bool header = IsLinHeader(entry);
    // Send needs the online state. An FD row also needs timing bit 2, and a LIN row must be a
    // header.
    SendButton(row)->setEnabled(online_ && !(fdRow && !(timingBits_ & 2)) && !(lin_ && !header));
    if (!lin_)
        return;
    CSendListButton* toggle = CyclicButton(row);
    toggle->setEnabled(!header);
    // A LIN header cannot be cyclic, so a row that has become a header is switched off in the
    // entry, the button and the engine together.
    if (header && entry.cyclicOn) {
        entry.cyclicOn = false;
        toggle->setPressedState(false);
        toggle->setText(QStringLiteral("off"));
        engine_->SetSlotCyclic(row - 1, false);
    }
    entry.savedCyclic = entry.cyclicOn;
}

// Copies the settings of a row into its engine slot; a negative row stands for all rows. The batch
// row has no slot and passes on only its period.
void CSendlistForm::SyncRowToEngine(int row, bool resetCounter)
{
    if (row < 0) {
        for (int r = 0; r < RowCount(); ++r)
            SyncRowToEngine(r, resetCounter);
        return;
    }
    const SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    if (row == 0) {
        engine_->SetBatchPeriod(entry.cycleMs);
        engine_->UpdateBatchPeriod();
        return;
    }
    sendengine::SlotSettings settings;
    // The captured frame must cover exactly the part of CMSG_X before timestamp. Only then does
    // the copy fill those fields and nothing beyond them.
    static_assert(sizeof(CapturedFrame) == offsetof(CMSG_X, timestamp));
    std::memcpy(&settings.frame, &entry.frame, sizeof entry.frame);
    // The copy brings along whatever the stored frame holds in these fields, so they are cleared
    // for sending.
    settings.frame.msg_lost = 0;
    settings.frame.reserved[0] = settings.frame.reserved[1] = 0;
    settings.cycleMs = entry.cycleMs;
    settings.counterFlags = CounterFlags(entry.counterMode);
    settings.resetCounter = resetCounter;
    engine_->SetSlotBatch(row - 1, entry.checked);
    engine_->SetSlotCyclic(row - 1, entry.cyclicOn);
    engine_->SyncSlot(row - 1, settings);
}

// Receives each button press of the form. Negative codes are toolbar commands; a code from 0 up is
// a row, where a toggle switches cyclic and a plain button sends once.
void CSendlistForm::OnListButton(int code, CSendListButton* button)
{
    EndEdit(false);
    if (code == -1) {
        UpdateControls();
        return;
    }
    switch (code) {
    case -10:
        MoveSelection(true);
        return;
    case -11:
        MoveSelection(false);
        return;
    case -12:
        OnCommand(kCommandInsertNew);
        return;
    case -15:
        DeleteSelected();
        return;
    case -17:
        OnCommand(kCommandDuplicate);
        return;
    default:
        break;
    }
    if (code < 0 || code >= RowCount())
        return;
    if (button->isToggle())
        OnCyclicToggled(code, button->pressedState());
    else
        engine_->SendSingle(code);
}

// Switches cyclic sending of one row and brings the button, the entry and the engine in line. On
// the batch row the button means repeat, which is stored as the check state, so the call goes on
// to SetRowChecked.
void CSendlistForm::OnCyclicToggled(int row, bool on)
{
    CSendListButton* toggle = CyclicButton(row);
    toggle->setPressedState(on);
    toggle->setText(on ? QStringLiteral("on") : QStringLiteral("off"));
    if (row == 0) {
        SetRowChecked(0, on);
        return;
    }
    SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    entry.cyclicOn = on;
    engine_->SetSlotCyclic(row - 1, on);
    SetModified();
    if (!lin_)
        return;
    entry.savedCyclic = on;
    if (on) {
        // One answer per identifier.
        for (int other = 1; other < RowCount(); ++other) {
            SendListEntry& o = rows_[static_cast<std::size_t>(other)];
            // The mask compares the lower 29 bits only, so 0x80000012 and 0x12 count as the same
            // identifier.
            if (other == row || IsLinHeader(o) || !o.cyclicOn ||
                (o.frame.id & 0x1FFFFFFF) != (entry.frame.id & 0x1FFFFFFF))
                continue;
            o.cyclicOn = o.savedCyclic = false;
            CyclicButton(other)->setPressedState(false);
            CyclicButton(other)->setText(QStringLiteral("off"));
            engine_->SetSlotCyclic(other - 1, false);
            engine_->UpdateTxObjectAt(other - 1, false, true);
        }
    }
    // Comes after the other rows with this identifier have been switched off and updated.
    engine_->UpdateTxObjectAt(row - 1, false, true);
}

void CSendlistForm::SetRowChecked(int row, bool checked)
{
    QTableWidgetItem* item = list_->item(row, kColumnDescription);
    // Setting a check box to the state it already has raises no itemChanged, so OnCheckChanged is
    // called directly. Otherwise the signal leads there.
    if (item->checkState() == (checked ? Qt::Checked : Qt::Unchecked))
        OnCheckChanged(row, checked);
    else
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Takes a new check state into rows_ and the engine. For the batch row the state is the repeat
// switch, so its button follows, and UpdateControls enables or disables the single batch run.
void CSendlistForm::OnCheckChanged(int row, bool checked)
{
    if (row == 0) {
        rows_[0].checked = checked;
        CSendListButton* repeat = CyclicButton(0);
        repeat->setPressedState(checked);
        repeat->setText(checked ? QStringLiteral("on") : QStringLiteral("off"));
        engine_->SetBatchActive(checked);
        SetModified();
        UpdateControls();
        return;
    }
    SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    if (lin_ && checked && !(entry.frame.len & kLenRemote)) {
        // A response is answered by the interface, never sent by the batch.
        suppressChecks_ = true;
        list_->item(row, kColumnDescription)->setCheckState(Qt::Unchecked);
        suppressChecks_ = false;
        return;
    }
    entry.checked = checked;
    engine_->SetSlotBatch(row - 1, checked);
    SetModified();
    engine_->UpdateBatchPeriod();
}

// Sets the box silently and then calls OnCheckChanged itself, so the work is done exactly once. It
// also runs when only the button disagrees with the wanted state.
void CSendlistForm::SetBatchRepeat(bool on)
{
    if (rows_[0].checked == on && CyclicButton(0)->pressedState() == on)
        return;
    suppressChecks_ = true;
    list_->item(0, kColumnDescription)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    suppressChecks_ = false;
    OnCheckChanged(0, on);
}

// A click on Description or Cyclic switches the whole column. With three CAN entries and only row
// 2 checked, the first click saves the states and clears all, the second checks all, and the third
// brings back row 2 alone.
void CSendlistForm::ClickHeader(int column)
{
    EndEdit(false);
    if (column == kColumnDescription || column == kColumnCyclic) {
        const bool checks = column == kColumnDescription;
        // The count must be complete before a row changes, because the target of each row depends
        // on the total.
        int on = 0;
        for (int row = 1; row < RowCount(); ++row) {
            const SendListEntry& e = rows_[static_cast<std::size_t>(row)];
            on += checks ? e.checked : e.cyclicOn;
        }
        const int entries = RowCount() - 1;
        for (int row = 1; row < RowCount(); ++row) {
            SendListEntry& e = rows_[static_cast<std::size_t>(row)];
            bool& state = checks ? e.checked : e.cyclicOn;
            bool& saved = checks ? e.savedCheck : e.savedCyclic;
            bool wanted = false;
            if (on == entries && entries > 0) {
                wanted = saved;
            } else if (on > 0) {
                saved = state;
                wanted = false;
            } else {
                wanted = checks || !lin_ || saved;
            }
            if (lin_ && !checks && IsLinHeader(e))
                wanted = false;
            if (checks)
                SetRowChecked(row, wanted);
            else if (state != wanted)
                OnCyclicToggled(row, wanted);
        }
        SetModified();
        return;
    }
    if (column == kColumnSingle) {
        if (!online_ || RowCount() <= 1)
            return;
        if (win::MessageBox(this, QStringLiteral("Single send all frames?"), QString::fromLatin1(kSendListCaption),
                            win::MB_OKCANCEL | win::MB_ICONQUESTION) != win::IDOK)
            return;
        for (int row = 1; row < RowCount(); ++row)
            engine_->SendSingle(row);
    }
}

// Sorted upwards, because MoveSelection takes the first and last element as the range and
// DeleteSelected walks it backwards.
std::vector<int> CSendlistForm::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CSendlistForm::SelectOnly(int row)
{
    list_->clearSelection();
    list_->selectRow(row);
    // NoUpdate moves the current cell without touching the row selection made just before. The
    // column is kept at 0 or above in case editColumn_ is negative.
    list_->setCurrentCell(row, std::max(editColumn_, 0), QItemSelectionModel::NoUpdate);
    list_->scrollToItem(list_->item(row, 0));
}

// Adds a frame below position and returns its row, or -1 when the list is full. With rows 0 to 3,
// position 2 gives row 3, while 0, -1 or 4 append as row 4.
int CSendlistForm::InsertFrame(const CapturedFrame& frame, std::uint16_t lengthFlags, int position, bool darMark)
{
    EndEdit(false);
    if (position <= 0 || position >= RowCount())
        position = RowCount() - 1;
    const int row = InsertRow(position, true);
    if (row < 0)
        return -1;
    SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    TakeFrame(entry, frame, lengthFlags, darMark);
    // InsertRow has shown and registered an empty entry, so cells, slot and plugin columns are
    // brought up to date once the frame is in.
    WriteCells(row);
    SyncRowToEngine(row, true);
    UpdatePluginCells(row);
    SelectOnly(row);
    UpdateControls();
    return row;
}

// Inserts below the first selected row. With no selection, or with the batch row selected, the
// frame goes to the end.
int CSendlistForm::InsertFrameAtSelection(const CapturedFrame& frame, std::uint16_t lengthFlags, bool darMark)
{
    const std::vector<int> selected = SelectedRows();
    return InsertFrame(frame, lengthFlags, selected.empty() ? -1 : selected.front(), darMark);
}

}  // namespace sendlist
