#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logview/bookmark_store.h"
#include "processing/log_view_store.h"

// Opening log files into the log-file viewer: the one-way switch of the
// main window from live work to browsing the frames of opened logs.
namespace logview {

// What opening log files needs of the main window.
class LogViewerHost {
public:
    virtual ~LogViewerHost() = default;
    // A message box: the button chosen (win::IDYES ...).
    virtual int Ask(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The send list offers to save its modified list and then forgets the
    // change; false on Cancel.
    virtual bool OfferSendListSave() = 0;
    virtual void LoadSendList(const std::string& path) = 0;
    // Unsaved bit-rate configurator changes; false on Cancel.
    virtual bool AskUnsavedBitrateChanges() = 0;
    virtual bool CaptureHasFrames() = 0;
    // "Save frames..." of the live frames; false when it did not complete.
    virtual bool SaveCapturedFrames() = 0;
    // The file dialog of "Open logfiles"; nothing on Cancel.
    virtual std::vector<std::string> ChooseLogFiles() = 0;
    virtual void ClearFrameList() = 0;
    // The first opening: everything of the live net goes and the window
    // takes the viewer's layout.
    virtual void EnterViewerMode() = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Asked every 1000 records while loading: true when the user wants the
    // loading to stop (Escape, then the question).
    virtual bool AskStopLoading() = 0;
    // The list shows the store's rows from now on.
    virtual void ShowFrames(CFrameStore& store, std::uint32_t count) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::int32_t ListColumnCount() = 0;
    virtual void SortByColumn(std::int32_t column) = 0;
    // The run state of the commands, the focus on the list, the bookmark
    // display and the signal view's placeholder.
    virtual void AfterOpening() = 0;
    virtual void BookmarksChanged() = 0;
};

struct OpenRequest {
    std::vector<std::string> queued;  // from the command line or a drop; empty: the file dialog
    std::int32_t sortColumn = -1;  // --sortcol, applied once
    bool linMode = false;
};

// The texts of the opening.
std::string ViewerTitle(const std::string& caption, const std::vector<std::string>& files);
std::string ImportSummary(int attempted, int loaded, int listed, bool incomplete);
std::string RefusedFilesText(bool otherFiles, bool folder);

class CLogFileViewer {
public:
    explicit CLogFileViewer(processing::ProgramVersion running = {processing::kLogFormatMajor,
                                                                  processing::kLogFormatMinor});
    ~CLogFileViewer();

    bool IsShown() const { return shown_; }
    // "&Open logfiles...": the queued files, else those the user picks.
    void OpenLogFiles(OpenRequest request, LogViewerHost& host);
    processing::CLogViewStore* Store() { return store_.get(); }
    CBookmarkStore& Bookmarks() { return bookmarks_; }
    const std::string& LastLogPath() const { return lastLogPath_; }
    std::uint8_t ControllerType() const { return controllerType_; }
    // Hands the bookmarks back to the live frames and drops the store.
    void Close(CFrameStore* liveStore);
    void SetTempNamePrefix(const std::string& prefix) { tempNamePrefix_ = prefix; }
    // The plug-in that may analyse the frames of the next opening, or none;
    // rows then keep its private memory. Set to none before it is unloaded.
    void SetAnalysisPlugin(const processing::AnalysisPlugin* plugin);

private:
    void loadBookmarksOfLogFile();

    processing::ProgramVersion running_;
    std::unique_ptr<processing::CLogViewStore> store_;
    CBookmarkStore bookmarks_;
    bool shown_ = false;
    std::string lastLogPath_;
    std::string pendingBookmarkPath_;
    std::string tempNamePrefix_ = "Lumora";
    std::uint8_t controllerType_ = 255;
    std::optional<processing::AnalysisPlugin> plugin_;
};

}  // namespace logview
