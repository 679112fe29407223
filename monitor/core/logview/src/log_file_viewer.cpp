/*
 * Runs the opening of log files from the first question to the final sort, and keeps the store and
 * bookmarks of the opened logs. OpenLogFiles settles the file list, loads the files into the store
 * one by one, then has the host show the rows. The bookmark file is read only after the last
 * Attach, because Attach empties the bookmarks. The host does all window work, and shown_ decides
 * which questions about live work are asked.
 */
#include "logview/log_file_viewer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "logview/log_file_names.h"
#include "win/messagebox.h"

namespace logview {

namespace {

constexpr const char* kCaption = "Lumora";
constexpr std::uint32_t kMessageWarning = win::MB_OK | win::MB_ICONWARNING;

bool endsWithNoCase(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// The first call only measures. The extra character makes room for the terminating zero and is
// removed again; a failed measurement gives an empty text.
std::string format(const char* pattern, auto... values)
{
    const int size = std::snprintf(nullptr, 0, pattern, values...);
    std::string text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, values...);
    text.pop_back();
    return text;
}

// Loads the open list: step f of the opening.
struct LoadOutcome {
    int attempted = 0;
    int loaded = 0;
    bool incomplete = false;
};

}  // namespace

// Names at most two files; more are hinted at by the dots.
std::string ViewerTitle(const std::string& caption, const std::vector<std::string>& files)
{
    std::string title = caption + " - Log file viewer";
    if (files.empty())
        return title;
    title += " - [" + files[0] + "]";
    if (files.size() >= 2)
        title += ", [" + files[1] + "]";
    if (files.size() > 2)
        title += " ... ";
    return title;
}

// listed can exceed attempted, because loading may stop before the end of the list.
std::string ImportSummary(int attempted, int loaded, int listed, bool incomplete)
{
    std::string text =
        format("Error importing %d of %d file(s)!\n(%d selected)\n", attempted - loaded, attempted, listed);
    if (incomplete)
        text += "\n\nDisplayed data may be incomplete, corrupted or invalid!";
    return text;
}

std::string RefusedFilesText(bool otherFiles, bool folder)
{
    std::string text;
    if (otherFiles)
        text += "Unsupported file extension(s).\n";
    if (folder)
        text += "Directories not supported.\n";
    return text;
}

CLogFileViewer::CLogFileViewer(processing::ProgramVersion running) : running_(running)
{ }

CLogFileViewer::~CLogFileViewer() = default;

// Every return before the list is settled leaves store, bookmarks and shown_ as they were. Once
// the viewer is shown, the questions about captured frames no longer come up, and a further
// opening reuses the store.
void CLogFileViewer::OpenLogFiles(OpenRequest request, LogViewerHost& host)
{
    const std::int32_t sortColumn = request.sortColumn;
    std::vector<std::string> openList;
    if (!request.queued.empty()) {
        const char* sendList = request.linMode ? ".linsl" : ".qrmsl";
        // A single send list given before the viewer is shown goes to the send list and doesn't
        // open the viewer.
        if (!shown_ && request.queued.size() == 1 && endsWithNoCase(request.queued[0], sendList)) {
            if (host.OfferSendListSave())
                host.LoadSendList(request.queued[0]);
            return;
        }
        if (!shown_ && (!host.OfferSendListSave() || !host.AskUnsavedBitrateChanges()))
            return;
        const CollectedFiles collected = CollectLogFiles(request.queued, request.linMode);
        // One unsupported file or folder refuses the whole queue. Files picked in the dialog are
        // filtered without this message.
        if (collected.otherFiles || collected.folder) {
            host.Ask(RefusedFilesText(collected.otherFiles, collected.folder), "Open logfiles", kMessageWarning);
            return;
        }
        openList = collected.files;
    } else {
        // The first opening clears the frame list, so Cancel or an incomplete save has to end it
        // here.
        if (!shown_ && host.CaptureHasFrames()) {
            const int answer = host.Ask("List of CAN frames not empty.\nSave frames before opening log file?",
                                        "Lumora open logfiles", win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
            if (answer == win::IDCANCEL)
                return;
            if (answer == win::IDYES && !host.SaveCapturedFrames())
                return;
        }
        const std::vector<std::string> chosen = host.ChooseLogFiles();
        if (chosen.empty() || !host.OfferSendListSave() || !host.AskUnsavedBitrateChanges())
            return;
        openList = CollectLogFiles(chosen, request.linMode).files;
    }
    if (openList.empty())
        return;

    if (!shown_)
        host.ClearFrameList();
    if (!store_) {
        store_ = std::make_unique<processing::CLogViewStore>(running_);
        store_->SetBookmarkRows(&bookmarks_);
    }
    store_->SetLinMode(request.linMode);
    store_->SetTempNamePrefix(tempNamePrefix_);
    // Rows get private memory only when the plug-in has an analysis function.
    const std::uint32_t stride = plugin_ && plugin_->analyzePresent ? plugin_->privateMemorySize : 0;
    // If this fails, the window has not yet taken the viewer's layout and shown_ keeps its value.
    if (!store_->BeginLoad(stride, plugin_ ? &*plugin_ : nullptr)) {
        host.Ask("Cannot initialize temporary file!", kCaption, kMessageWarning);
        return;
    }
    if (!shown_)
        host.EnterViewerMode();
    shown_ = true;
    bookmarks_.Attach(store_.get());

    LoadOutcome outcome;
    host.SetWaitCursor(true);
    const processing::LoadAbortQuestion askStop = [&host] { return host.AskStopLoading(); };
    for (std::size_t i = 0; i < openList.size(); ++i) {
        bool aborted = false;
        std::string error;
        ++outcome.attempted;
        if (store_->AddLogFile(openList[i], &aborted, askStop, &error)) {
            // After several files the type of the last one loaded remains.
            controllerType_ = store_->ControllerType();
            ++outcome.loaded;
            continue;
        }
        // The stopped file was already counted as attempted, so the summary below appears without
        // a second error box.
        if (aborted)
            break;
        // The question makes sense only while files remain. If the second of three files fails and
        // the user stops, the summary reads 1 of 2, with 3 selected.
        if (i + 1 < openList.size()) {
            const int answer =
                host.Ask(format("Error importing file:\n%s\n\n%s\n\nDo you want to contine loading files?",
                                openList[i].c_str(), error.c_str()),
                         kCaption, win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2);
            if (answer != win::IDYES)
                break;
        }
        outcome.incomplete = true;
    }
    // Reached after a stop or an error as well, so the files loaded until then are still shown.
    if (!store_->EndLoad())
        host.Ask("An error occurred during processing files", kCaption, kMessageWarning);
    host.SetWaitCursor(false);

    lastLogPath_ = openList.front();
    // Bookmarks come from the first file of the sorted list only.
    pendingBookmarkPath_ = openList.front();
    host.SetTitle(ViewerTitle(kCaption, openList));
    bookmarks_.Attach(store_.get());
    host.ShowFrames(*store_, store_->GetCount());
    if (outcome.loaded < outcome.attempted)
        host.Ask(
            ImportSummary(outcome.attempted, outcome.loaded, static_cast<int>(openList.size()), outcome.incomplete),
            "Lumora open logfiles error", win::MB_OK | win::MB_ICONSTOP);
    host.AfterOpening();
    loadBookmarksOfLogFile();
    host.BookmarksChanged();
    // Sorting is left out when any attempted file failed, or when the column doesn't exist in the
    // list.
    if (sortColumn >= 0 && sortColumn < host.ListColumnCount() && outcome.loaded == outcome.attempted &&
        outcome.loaded > 0)
        host.SortByColumn(sortColumn);
}

void CLogFileViewer::loadBookmarksOfLogFile()
{
    // Taking the path empties the member, so one opening loads the bookmarks once.
    const std::string path = std::exchange(pendingBookmarkPath_, {});
    const std::string bookmarkPath = path.empty() ? std::string() : BookmarkPathOfLog(path);
    if (!bookmarkPath.empty())
        bookmarks_.Load(bookmarkPath, false);
}

// Keeps a copy of the description, and BeginLoad gets a pointer to that copy.
void CLogFileViewer::SetAnalysisPlugin(const processing::AnalysisPlugin* plugin)
{
    if (plugin)
        plugin_ = *plugin;
    else
        plugin_.reset();
}

void CLogFileViewer::Close(CFrameStore* liveStore)
{
    // Must come before the store is destroyed, so that the bookmarks never point to a store that
    // is gone. With no live store their methods find null and do nothing.
    bookmarks_.Attach(liveStore);
    store_.reset();
    shown_ = false;
}

}  // namespace logview
