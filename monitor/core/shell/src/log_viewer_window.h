/*
 * Declares the adapter through which the log-file viewer reaches the main dialog: prompts, file
 * choice, frame list, sorting and title all go through the host interface, so the viewer need not
 * know the dialog's class.
 */
#pragma once

#include "escape_watch.h"
#include "logview/log_file_viewer.h"

#include <memory>

class CMonitorDlg;

// The main window as the log-file viewer uses it while opening log files.
class LogViewerWindow final : public logview::LogViewerHost {
public:
    explicit LogViewerWindow(CMonitorDlg& dialog) : dialog_(dialog) { }

    int Ask(const std::string& text, const std::string& caption, unsigned flags) override;
    bool OfferSendListSave() override;
    void LoadSendList(const std::string& path) override;
    bool AskUnsavedBitrateChanges() override;
    bool CaptureHasFrames() override;
    bool SaveCapturedFrames() override;
    std::vector<std::string> ChooseLogFiles() override;
    void ClearFrameList() override;
    void EnterViewerMode() override;
    void SetWaitCursor(bool on) override;
    bool AskStopLoading() override;
    void ShowFrames(CFrameStore& store, std::uint32_t count) override;
    void SetTitle(const std::string& title) override;
    std::int32_t ListColumnCount() override;
    void SortByColumn(std::int32_t column) override;
    void AfterOpening() override;
    void BookmarksChanged() override;

private:
    // Held by reference and not owned, so the dialog must outlive this object.
    CMonitorDlg& dialog_;
    std::unique_ptr<EscapeWatch> escapeWatch_;  // while loading
};
