// The send list's context menu and its commands towards the main window,
// the columns of the active plug-in and the tool tips.
#include "send_list/send_list_form.h"

#include "form_texts.h"
#include "processing/cell_detail_text.h"
#include "processing/plugin_binding.h"
#include "send_list/send_list_button.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

#include <ctime>

namespace sendlist {

namespace {

struct MenuItem {
    int id;
    const char* text;
};

// A null text marks a separator. BuildContextMenu walks the table in order, and each id becomes
// the action's data.
const MenuItem kMenuItems[] = {
    {kCommandSendSelected, "Send selected"},
    {kCommandCopyToSendBar, "Copy to send bar"},
    {0, nullptr},
    {kCommandInsertNew, "Insert new"},
    {kCommandDeleteSelected, "Delete selected"},
    {kCommandDuplicate, "Duplicate"},
    {0, nullptr},
    {kCommandShowInSignalView, "Show in signal view"},
    {0, nullptr},
    {kCommandEnableId, "Enable ID"},
    {kCommandDisableId, "Disable ID"},
};

constexpr int kSignalViewLimit = 200;

}  // namespace

void CSendlistForm::OnSelectionChanged()
{
    // Acts only if the view still holds frames from this list, so an empty selection does not
    // clear it again and again.
    if (!list_->selectionModel()->hasSelection() && signalViewAvailable_ && signalViewHolds_ &&
        host_.showInSignalView) {
        // The signal view is cleared once the selection is gone.
        QTimer::singleShot(30, this, [this] {
            // Both conditions are tested again after the 30 ms, because a new row may have been
            // selected meanwhile, and then the view must keep its frames.
            if (!signalViewHolds_ || list_->selectionModel()->hasSelection())
                return;
            signalViewHolds_ = false;
            host_.showInSignalView({}, {});
        });
    }
}

// Builds a fresh menu from kMenuItems for the current selection and hands it to the caller, who
// owns it. Nothing is run here: the chosen action carries its command id as data, in the numbering
// OnCommand takes.
std::unique_ptr<QMenu> CSendlistForm::BuildContextMenu()
{
    auto menu = std::make_unique<QMenu>(list_);
    menu->setObjectName(QStringLiteral("PopupSendList"));
    const std::vector<int> selected = SelectedRows();
    // Row 0 is not a list entry. If it comes first in the selection, the commands that need an
    // entry stay disabled.
    const bool entrySelected = !selected.empty() && selected.front() > 0;
    const bool many = selected.size() > 1;
    const bool fdRow = entrySelected && rows_[static_cast<std::size_t>(selected.front())].isFd;
    // Starting with true suppresses a separator at the top. It also merges neighbouring ones: when
    // "Show in signal view" is left out, the separators before and after it become one.
    bool lastWasSeparator = true;
    for (const MenuItem& item : kMenuItems) {
        if (!item.text) {
            if (!lastWasSeparator)
                menu->addSeparator();
            lastWasSeparator = true;
            continue;
        }
        if (item.id == kCommandShowInSignalView && entrySelected && !signalViewAvailable_)
            continue;
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        action->setObjectName(QStringLiteral("control%1").arg(item.id));
        lastWasSeparator = false;
        // "Insert new" works without a selection; the others need an entry. The tests below then
        // take away commands that do not fit several rows, an FD frame or an offline list.
        bool enabled = item.id == kCommandInsertNew || entrySelected;
        if (entrySelected) {
            if (many && (item.id == kCommandDuplicate || item.id == kCommandCopyToSendBar))
                enabled = false;
            if (fdRow && item.id == kCommandCopyToSendBar)
                enabled = false;
            if (!online_ && item.id == kCommandSendSelected)
                enabled = false;
        }
        action->setEnabled(enabled);
    }
    return menu;
}

// Runs one command of the context menu; the Insert key arrives here as well. Commands that need an
// entry do nothing if none is selected.
void CSendlistForm::OnCommand(int command)
{
    // An open edit is committed first, so the command works on the values just typed and not on
    // the old ones.
    EndEdit(false);
    const std::vector<int> selected = SelectedRows();
    const bool entrySelected = !selected.empty() && selected.front() > 0;
    switch (command) {
    case kCommandInsertNew: {
        // Without a selection the last row serves as the reference. A negative result means no row
        // was made, and then nothing else may be updated.
        const int row = InsertRow(selected.empty() ? RowCount() - 1 : selected.front(), true);
        if (row < 0)
            return;
        if (lin_)
            UpdateButtonStates(row);
        UpdateControls();
        SelectOnly(row);
        return;
    }
    case kCommandDeleteSelected:
        DeleteSelected();
        return;
    case kCommandDuplicate:
        if (entrySelected) {
            // Taken by value, so the source stays intact while InsertFrame changes the list.
            const SendListEntry copy = rows_[static_cast<std::size_t>(selected.front())];
            InsertFrame(copy.frame, copy.lengthFlags, selected.front(), copy.darMark);
        }
        return;
    case kCommandSendSelected:
        // Rows are sent one by one, and a row whose Send button is disabled is passed over, so
        // this cannot send what a click could not.
        if (entrySelected)
            for (int row : selected)
                if (row > 0 && SendButton(row)->isEnabled())
                    engine_->SendSingle(row);
        return;
    case kCommandCopyToSendBar:
        if (entrySelected && host_.copyToSendBar) {
            // The handler gets a copy, so the length set for LIN below does not reach the row.
            CapturedFrame frame = rows_[static_cast<std::size_t>(selected.front())].frame;
            if (lin_)
                frame.len = kLinHeaderLen;
            host_.copyToSendBar(frame);
        }
        return;
    case kCommandEnableId:
    case kCommandDisableId:
        if (entrySelected && host_.enableIds) {
            std::vector<CapturedFrame> frames;
            for (int row : selected)
                frames.push_back(rows_[static_cast<std::size_t>(row)].frame);
            host_.enableIds(frames, command == kCommandEnableId);
        }
        return;
    case kCommandShowInSignalView:
        ShowInSignalView();
        return;
    default:
        return;
    }
}

// Passes the selected entries to the signal view as two lists that run in parallel: frames[i]
// belongs to times[i], so both must grow together.
void CSendlistForm::ShowInSignalView()
{
    if (!host_.showInSignalView)
        return;
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    for (int row : SelectedRows()) {
        if (row == 0)
            continue;
        const SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
        frames.push_back(entry.frame);
        FrameTimeRecord time{};
        // The frames were not received, so the time is the current clock in whole seconds, and the
        // row number stands in as the frame number.
        time.seconds = static_cast<std::int32_t>(std::time(nullptr));
        time.flags = entry.lengthFlags;
        time.frameNumber = static_cast<std::uint32_t>(row);
        times.push_back(time);
        if (frames.size() > kSignalViewLimit)
            break;
    }
    // An empty list would clear the view, so a selection without entries is not passed on.
    if (frames.empty())
        return;
    host_.showInSignalView(frames, times);
    // From now on OnSelectionChanged clears the view when the selection goes away.
    signalViewHolds_ = true;
}

// Replaces the columns of the previous plug-in with those of the given one; null just removes
// them. The pointer is kept, not the object, so the plug-in must stay alive until
// RemovePluginColumns or another call here drops it.
void CSendlistForm::AddPluginColumns(const processing::ConversionPlugin* plugin)
{
    RemovePluginColumns();
    if (!plugin)
        return;
    plugin_ = plugin;
    pluginColumnCount_ = static_cast<int>(plugin->columns.display.size());
    const bool edits = PluginEditorUsable();
    for (int i = 0; i < pluginColumnCount_; ++i) {
        const processing::PluginColumnLayout& c = plugin->columns.display[static_cast<std::size_t>(i)];
        const int column = kFirstPluginColumn + i;
        list_->insertColumn(column);
        QString title = toQt(c.longTitle.empty() ? c.title : c.longTitle);
        if (edits && (c.flags & LUMORA_COLUMN_EDITABLE))
            title += QStringLiteral(" [Editable]");
        auto* header = new QTableWidgetItem(title);
        // Alignment 1 is centred, 2 is right, and other values fall back to left.
        const int align = static_cast<int>(c.flags & LUMORA_COLUMN_ALIGN_MASK);
        header->setTextAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        list_->setHorizontalHeaderItem(column, header);
        list_->setColumnWidth(column, static_cast<int>(c.widthPixels));
        // Each row, including row 0, needs an item in the new column, because UpdatePluginCells
        // uses the item without a null test. Row 0 has no entry, so it stays blank and the fill
        // below starts at 1.
        for (int row = 0; row < RowCount(); ++row) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cell->setTextAlignment(header->textAlignment() | Qt::AlignVCenter);
            list_->setItem(row, column, cell);
        }
    }
    for (int row = 1; row < RowCount(); ++row)
        UpdatePluginCells(row);
}

// The editor counts as usable when the plug-in exports the dialog function and has not opted out
// by its init flag. Header titles, tips and EditPluginCell all rely on this one test.
bool CSendlistForm::PluginEditorUsable() const
{
    return plugin_ && plugin_->entries.editSendlistDlg && !(plugin_->initFlags & LUMORA_INIT_NO_SENDLIST_EDITOR);
}

// Columns go from the right end, so the built-in ones keep their indexes. The plug-in pointer is
// dropped as well, which turns UpdatePluginCells and EditPluginCell into no-ops.
void CSendlistForm::RemovePluginColumns()
{
    while (list_->columnCount() > kFirstPluginColumn)
        list_->removeColumn(list_->columnCount() - 1);
    plugin_ = nullptr;
    pluginColumnCount_ = 0;
    signalViewAvailable_ = false;
}

namespace {

// One call of the plug-in's GetDisplay for a row; null when it has nothing.
const PluginColumnValue* pluginDisplay(const processing::ConversionPlugin& plugin, const SendListEntry& entry,
                                       std::uint32_t flags, std::uint32_t& count)
{
    // A plug-in that does not declare CAN FD support is not shown FD frames; its cells then stay
    // blank.
    if (entry.isFd && !(plugin.initFlags & LUMORA_INIT_CAN_FD))
        return nullptr;
    // The plug-in works on copies, so it cannot alter the entry. Being thread_local, they are
    // still there after the return, should the returned values point into them, but the next call
    // on this thread overwrites them.
    thread_local CapturedFrame frame;
    thread_local FrameTimeRecord time;
    frame = entry.frame;
    time = FrameTimeRecord{};
    time.flags = entry.lengthFlags;
    CPluginContext context{};
    context.size = sizeof context;
    context.contextValue = plugin.contextValues[LUMORA_CONTEXT_INDEX_SEND_LIST];
    context.flags = flags;
    context.frame = &frame;
    context.timeRecord = &time;
    PluginColumnValue* values = nullptr;
    count = 0;
    // A return of 0 or a null array counts as no values.
    if (!plugin.entries.getDisplay || plugin.entries.getDisplay(&context, &count, &values) == 0 || !values)
        return nullptr;
    return values;
}

}  // namespace

// Asks the plug-in for the row's texts and writes them to its columns. Must run after a change to
// the row's frame, since the texts are derived from it.
void CSendlistForm::UpdatePluginCells(int row)
{
    if (row <= 0 || !plugin_ || pluginColumnCount_ == 0)
        return;
    std::uint32_t count = 0;
    const PluginColumnValue* values = pluginDisplay(*plugin_, rows_[static_cast<std::size_t>(row)],
                                                    LUMORA_CONTEXT_SEND_LIST | LUMORA_CONTEXT_CELLS, count);
    for (int i = 0; i < pluginColumnCount_; ++i) {
        QTableWidgetItem* cell = list_->item(row, kFirstPluginColumn + i);
        const std::uint32_t flags = plugin_->columns.display[static_cast<std::size_t>(i)].flags;
        const std::uint32_t align = flags & LUMORA_COLUMN_ALIGN_MASK;
        cell->setTextAlignment(static_cast<int>((align == 1   ? Qt::AlignHCenter
                                                 : align == 2 ? Qt::AlignRight
                                                              : Qt::AlignLeft) |
                                                Qt::AlignVCenter));
        if (flags & LUMORA_COLUMN_FIXED_FONT) {
            QFont font = cell->font();
            font.setStyleHint(QFont::TypeWriter);
            font.setFamily(QStringLiteral("Courier"));
            cell->setFont(font);
        }
        // A plug-in may return fewer values than it has columns. With 5 columns and a count of 3,
        // columns 3 and 4 are blanked.
        if (!values || static_cast<std::uint32_t>(i) >= count) {
            cell->setText({});
            continue;
        }
        // A different size means the array has another element layout, so indexing further would
        // read at wrong offsets. The loop stops there.
        if (values[i].size != sizeof(PluginColumnValue))
            break;
        cell->setText(values[i].text ? QString::fromLatin1(values[i].text) : QString());
    }
}

// Lets the plug-in edit a row in its own dialog. The request carries copies of the frame and the
// description, and the row changes only after the dialog returns 0 and the result fits the bus
// mode.
void CSendlistForm::EditPluginCell(int row, int column)
{
    if (!plugin_ || row <= 0)
        return;
    SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    const bool edits = PluginEditorUsable();
    const bool pluginFd = (plugin_->initFlags & LUMORA_INIT_CAN_FD) != 0;
    if (!edits || (entry.isFd && !pluginFd))
        return;
    CapturedFrame frame = entry.frame;
    // The missing bitrate switch is already told by attributeFlags, so its mark is taken out of
    // the length byte of the copy.
    if (entry.lengthFlags & kTimeFdNoBitrateSwitch)
        frame.len &= static_cast<std::uint8_t>(~kLenNoBrs);
    std::string description = entry.description;
    // The plug-in writes its text into this buffer, which is at least 256 bytes and zero-filled. A
    // description of 10 bytes gets 256, one of 300 gets 301, so there is room for the closing
    // zero.
    description.resize(std::max<std::size_t>(description.size() + 1, 256), '\0');
    const std::string cellText = toBytes(list_->item(row, column)->text());
    const QRect listRect = list_->geometry();
    const QRect cell = list_->visualRect(list_->model()->index(row, column));
    PluginSendlistEntry request{};
    request.size = sizeof request;
    request.listWindow = list_;
    request.listLeft = listRect.left();
    request.listTop = listRect.top();
    request.listWidth = listRect.width();
    request.listHeight = listRect.height();
    request.cellLeft = cell.left();
    request.cellTop = cell.top();
    request.cellWidth = cell.width();
    request.cellHeight = cell.height();
    request.one = 1;
    request.attributeFlags = entry.lengthFlags;
    request.row = static_cast<std::uint32_t>(row);
    // The plug-in counts its own columns from 0, without the built-in ones before them.
    request.column = static_cast<std::uint32_t>(column - kFirstPluginColumn);
    request.cellText = cellText.c_str();
    request.frame = &frame;
    request.description = description.data();
    request.value = entry.cycleMs;
    // The call below returns when the dialog is finished. Until then these buttons are locked and
    // the main window is told; both are undone before the result is looked at, so a cancelled
    // dialog releases them too.
    for (int i : {0, 1, 2, 4})
        toolbarButtons_[static_cast<std::size_t>(i)]->setEnabled(false);
    if (host_.pluginEditOpen)
        host_.pluginEditOpen(true);
    const std::int32_t result = plugin_->entries.editSendlistDlg(&request);
    for (CSendListButton* button : toolbarButtons_)
        button->setEnabled(true);
    if (host_.pluginEditOpen)
        host_.pluginEditOpen(false);
    if (result != 0)
        return;
    // With a null frame the entry's frame and flags stay, and just the cycle time and the
    // description are taken over.
    if (request.frame) {
        const std::uint16_t flags = request.attributeFlags;
        CapturedFrame taken = *static_cast<const CapturedFrame*>(request.frame);
        const bool remote = (taken.len & kLenRemote) != 0;
        if (lin_) {
            // LIN has no FD, 29-bit identifiers or DAR. Such a result is refused as a whole,
            // before anything is written to the entry.
            if ((flags & kTimeFd) || (taken.id & kIdFlag29Bit) || (taken.len & kLenDarMark))
                return;
            if (remote) {
                taken.len = kLinHeaderLen;
                entry.counterMode = 0;
            } else {
                // A LIN response is not sent on a cycle of its own, so its cycle time and check
                // mark are cleared, and its length is capped at 8 bytes.
                request.value = 0;
                taken.len = static_cast<std::uint8_t>(std::min(taken.len & kLenDlcMask, 8));
                entry.checked = false;
            }
        }
        entry.frame = taken;
        entry.is29Bit = (taken.id & kIdFlag29Bit) != 0;
        entry.isFd = pluginFd && (flags & kTimeFd);
        entry.darMark = (taken.len & kLenDarMark) != 0;
        if (entry.isFd) {
            entry.isRtr = false;
            entry.noBrs = (flags & kTimeFdNoBitrateSwitch) != 0;
            const unsigned length = std::min<unsigned>(flags & kTimeLengthMask, 64);
            // The upper byte keeps the flags and the lower byte holds the length in bytes, at most
            // 64. The frame's own len holds a length code with the marks added, so the two must be
            // set together.
            entry.lengthFlags = static_cast<std::uint16_t>((flags & 0xFF00) | length);
            entry.frame.len = static_cast<std::uint8_t>(FdLengthCode(length) | (entry.noBrs ? kLenNoBrs : 0) | kLenFd |
                                                        (entry.darMark ? kLenDarMark : 0));
        } else {
            entry.noBrs = false;
            entry.isRtr = (taken.len & kLenRemote) != 0;
            // Drops the two top bits, so 0xC8 becomes 0x08. The length in lengthFlags is 0 for a
            // remote frame and otherwise at most 8.
            entry.frame.len &= 0x3F;
            entry.lengthFlags = entry.isRtr ? 0 : std::min(taken.len & kLenDlcMask, 8);
        }
    }
    entry.cycleMs = request.value;
    // Reads up to the first zero byte. An empty text leaves the old description in place, so the
    // dialog cannot clear it.
    const std::string returned(description.c_str());
    if (!returned.empty())
        entry.description = returned;
    // The entry is complete at this point; the cells, buttons, engine and plug-in texts are all
    // brought in line with it.
    WriteCells(row);
    UpdateButtonStates(row);
    SyncRowToEngine(row, false);
    UpdatePluginCells(row);
    SetModified();
}

std::string CSendlistForm::HeaderTip(int column) const
{
    // Both tables are indexed by column, 0 to 3, and must stay the same length.
    static const char* const kCan[] = {"Check/uncheck all / mixed", "Send single all", "Enable/disable all / mixed",
                                       "Cycle time / batch pause"};
    static const char* const kLin[] = {"Check/uncheck all commands", "Send single all commands",
                                       "Enable/disable responses", "Batch pause"};
    if (column >= 0 && column <= 3)
        return (lin_ ? kLin : kCan)[column];
    if (column >= kFirstPluginColumn && plugin_ && column - kFirstPluginColumn < pluginColumnCount_) {
        const auto& c = plugin_->columns.display[static_cast<std::size_t>(column - kFirstPluginColumn)];
        std::string tip = c.longTitle.empty() ? c.title : c.longTitle;
        if (PluginEditorUsable() && (c.flags & LUMORA_COLUMN_EDITABLE))
            tip += " [Editable plugin column]\nClick into a cell below to access a value input dialog (optional).";
        return tip;
    }
    return {};
}

// Gives the tip for a cell, or an empty text for none. Plug-in columns ask the plug-in anew with
// the tool tip flag; built-in columns are formatted from the entry, and cellTips_ switches off
// just those.
std::string CSendlistForm::CellTip(int row, int column)
{
    if (row <= 0 || row >= RowCount())
        return {};
    const SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    if (column >= kFirstPluginColumn) {
        if (!plugin_)
            return {};
        std::uint32_t count = 0;
        const PluginColumnValue* values =
            pluginDisplay(*plugin_, entry, LUMORA_CONTEXT_SEND_LIST | LUMORA_CONTEXT_TOOL_TIP, count);
        const std::uint32_t index = static_cast<std::uint32_t>(column - kFirstPluginColumn);
        if (!values || index >= count)
            return {};
        // Reaching values[index] is right only if the elements before it have the expected size
        // too, so all of them are checked.
        for (std::uint32_t i = 0; i <= index; ++i)
            if (values[i].size != sizeof(PluginColumnValue))
                return {};
        const char* tip = values[index].toolTip ? values[index].toolTip : values[index].text;
        return tip ? tip : "";
    }
    if (!cellTips_)
        return {};
    // Selects the text FormatCellDetailText makes: 5 for the ID, 6 for the attributes, and from 8
    // upwards for the data bytes, so the third data column gives 8 + 2 = 10.
    int kind = -1;
    if (column == kColumnId)
        kind = 5;
    else if (column == kColumnAttributes)
        kind = 6;
    else if (column >= kColumnData1 && column <= kColumnData8)
        kind = 8 + column - kColumnData1;
    if (kind < 0)
        return {};
    processing::CellDetailOptions options;
    options.linMode = lin_;
    std::string tip = processing::FormatCellDetailText(kind, entry.lengthFlags, entry.frame, options).value_or("");
    if (column == kColumnAttributes && entry.darMark)
        tip += "\nd: disable retransmission (frame-based DAR)";
    return tip;
}

}  // namespace sendlist
