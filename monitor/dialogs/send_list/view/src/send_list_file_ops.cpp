// Opening, loading and saving send-list files, and the question about
// unsaved changes.
#include "send_list/send_list_form.h"

#include "form_texts.h"
#include "send_list/send_list_button.h"
#include "send_list/send_list_file.h"
#include "win/messagebox.h"

#include <QFileDialog>
#include <QLabel>
#include <QTableWidget>

#include <filesystem>

namespace sendlist {

namespace {

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

}  // namespace

void CSendlistForm::SetFile(const std::string& name, const std::string& folder)
{
    fileName_ = name;
    folder_ = folder;
}

void CSendlistForm::ShowFileTips(const std::string& text)
{
    const QString tip = toQt(text);
    setToolTip(tip);
    sendListLabel_->setToolTip(tip);
}

// Makes path the current file only after the write succeeded, so a failure leaves filePath_ as it
// was. The modified flag is left to the caller.
bool CSendlistForm::WriteFile(const std::string& path)
{
    std::string error;
    if (!WriteSendListFile(path, rows_, error)) {
        win::MessageBox(this, QStringLiteral("Cannot write file %1\n%2").arg(toQt(path), toQt(error)),
                        QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONERROR);
        return false;
    }
    filePath_ = path;
    ShowFileTips(path);
    return true;
}

bool CSendlistForm::ReadFile(const std::string& path, bool& imported)
{
    imported = false;
    SendListReadResult read = ReadSendListFile(path);
    if (!read.ok) {
        // The list and its file stay as they were.
        win::MessageBox(this, QStringLiteral("Cannot read file %1\n%2").arg(toQt(path), toQt(read.error)),
                        QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONERROR);
        return false;
    }
    ClearAll();
    imported = read.imported;
    ApplyReadRows(std::move(read.rows));
    // ClearAll and ApplyReadRows can both set the modified flag, so its final value comes after
    // them. An imported list counts as modified and gets no filePath_, so SaveAs does not propose
    // the source file as its target.
    SetModified(imported);
    filePath_ = imported ? std::string() : path;
    ShowFileTips(imported ? std::string("Send list") : path);
    UpdateControls();
    return true;
}

// Needs at least one element, because rows[0] is the batch row, and a list that ClearAll has cut
// down to its own batch row. The loop ends early when InsertRow reports a full list.
void CSendlistForm::ApplyReadRows(std::vector<SendListEntry> rows)
{
    rows_[0].cycleMs = rows[0].cycleMs;
    WriteCells(0);
    SetBatchRepeat(rows[0].checked);
    SyncRowToEngine(0, true);
    list_->setUpdatesEnabled(false);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const int row = InsertRow(RowCount() - 1, false);
        if (row < 0)
            break;
        SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
        const bool cyclic = rows[i].cyclicOn;
        entry = std::move(rows[i]);
        // The entry is stored and synced with cyclic off, then switched on through
        // OnCyclicToggled, which keeps one answer per identifier on LIN. If response rows 1 and 3
        // are both cyclic with identifier 0x10, row 3 ends up on and row 1 off.
        entry.cyclicOn = false;
        WriteCells(row);
        SyncRowToEngine(row, true);
        if (cyclic)
            OnCyclicToggled(row, true);
        if (lin_)
            UpdateButtonStates(row);
        UpdatePluginCells(row);
    }
    list_->setUpdatesEnabled(true);
}

// An empty path gives an empty, unnamed list. The flag is cleared after ClearAll, which can set
// it, and the result is false because no file was read.
bool CSendlistForm::LoadFile(const std::string& path)
{
    bool imported = false;
    if (path.empty()) {
        ClearAll();
        filePath_.clear();
        ShowFileTips("Send list");
        SetModified(false);
        UpdateControls();
        return false;
    }
    return ReadFile(path, imported);
}

void CSendlistForm::LoadFromCommandLine(const std::string& path)
{
    bool imported = false;
    if (ReadFile(path, imported) && !imported)
        SetFile(nameOf(path), folderOf(path));
}

// Name and folder are taken over only after a successful load, so a cancelled dialog or a failed
// read keeps the old ones.
bool CSendlistForm::OnOpen()
{
    std::string ignored;
    if (!QuerySaveModified(ignored))
        return false;
    const QString filter = lin_ ? QStringLiteral("Send List (*.linsl);;Text files (*.txt);;All files (*.*)")
                                : QStringLiteral("Send List (*.qrmsl);;Saved Frames (*.txt);;Text Log Files "
                                                 "(*.txt);;All files (*.*)");
    const std::string initial =
        (std::filesystem::path(folder_) / (fileName_.empty() ? nameOf(filePath_) : fileName_)).string();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Load list"), toQt(initial), filter);
    if (chosen.isEmpty())
        return false;
    const std::string path = chosen.toStdString();
    if (!LoadFile(path))
        return false;
    fileName_ = nameOf(path);
    folder_ = folderOf(path);
    return true;
}

bool CSendlistForm::SaveAs()
{
    EndEdit(false);
    const char* extension = lin_ ? ".linsl" : ".qrmsl";
    const QString filter = lin_ ? QStringLiteral("Send List (*.linsl);;All files (*.*)")
                                : QStringLiteral("Send List (*.qrmsl);;All files (*.*)");
    const std::string initial = filePath_.empty() ? (std::filesystem::path(folder_) / fileName_).string() : filePath_;
    QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save list"), toQt(initial), filter);
    if (chosen.isEmpty())
        return false;
    // A name without an extension gets the one of the list type: "list" becomes "list.linsl" on
    // LIN and "list.qrmsl" otherwise, while "list.txt" stays.
    if (std::filesystem::path(chosen.toStdString()).extension().empty())
        chosen += QString::fromLatin1(extension);
    const std::string path = chosen.toStdString();
    if (!WriteFile(path))
        return false;
    SetModified(false);
    fileName_ = nameOf(path);
    folder_ = folderOf(path);
    return true;
}

// Returns false when the caller must stop: after Cancel, or when SaveAs did not save. "No" counts
// as going on without saving. On true, path holds the list's file, or is empty if it has none.
bool CSendlistForm::QuerySaveModified(std::string& path)
{
    EndEdit(false);
    // With only the batch row and cycle 0 there is nothing to save, so no question comes up even
    // if modified_ is set. A batch cycle of 100 is enough to make a modified list count.
    const bool empty = RowCount() <= 1 && rows_[0].cycleMs == 0;
    if (modified_ && !empty) {
        path = filePath_;
        const int answer =
            win::MessageBox(this, QStringLiteral("Do you want to save the modified send list?"),
                            QString::fromLatin1(kSendListCaption), win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
        if (answer == win::IDCANCEL)
            return false;
        if (answer == win::IDNO)
            return true;
        if (!SaveAs())
            return false;
        // SaveAs may have picked another file, so the path is read again.
        path = filePath_;
        return true;
    }
    path = empty ? std::string() : filePath_;
    return true;
}

}  // namespace sendlist
