#pragma once

#include "processing/trigger_settings.h"
#include "profiles/monitor_profile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCaptureBuffer;
class CStatisticsEngine;
class CVirtualListCtrl;
struct CapturedFrame;
struct FrameTimeRecord;
struct PluginDetailInfo;
class QObject;
class QComboBox;
class QWidget;

namespace framelist {
class CFrameRowCache;
class FrameListModel;
}  // namespace framelist

class AdvancedPluginsPage;

namespace processing {
struct ConversionPlugin;
class CTriggerSettings;
}  // namespace processing
namespace logview {
class CLogFileViewer;
class LogViewerHost;
}  // namespace logview

// The parts of the monitor that the start-up and the exit sequence call but
// that are built elsewhere: acquisition, profile files, log-file viewing,
// conversion queues, remote control, plug-ins, net enumeration and new
// instances. Each waits at most the limit it is given.

// What the title and the status line show of a run.
struct AcquisitionStatus {
    std::int32_t net = 0;
    std::string board;  // board identification of the open net
    std::uint32_t bitrateWord = 0xFFFFFFFF;
    bool listenOnly = false;
    bool paused = false;
    double busLoad = 0;  // per cent
    double frameRate = 0;
    std::uint32_t lost = 0;
    std::uint32_t fifoOverruns = 0;
    std::uint32_t controllerOverruns = 0;
    std::int64_t startTime = 0;  // time() at the start, 0 for none
    bool triggerMode = false;  // a trigger run
    bool fileLogging = false;  // logging to a file without trigger
    std::int32_t triggerState = 0;  // processing::TriggerState of a trigger run
};

// Reception, logging runs and the capture buffer.
class Acquisition {
public:
    virtual ~Acquisition() = default;
    virtual bool IsRunning() const = 0;
    // The current view (capture buffer or log files) holds frames.
    virtual bool HasFrames() const = 0;
    virtual void StartAcquisition() = 0;
    virtual void StopAcquisition() = 0;
    // The Start button while running: frames are counted, not stored.
    virtual void PauseResume() = 0;
    // The Clear button: the captured frames go, numbering starts again at 1.
    virtual void ClearFrames() = 0;
    // Ends the receive thread (closing its handle ends its read) and closes the net.
    virtual void StopReception(std::chrono::milliseconds limit) = 0;
    // A start with armed trigger and logging settings (none: reception
    // only); remote keeps every message in the remote error text. True
    // when running afterwards.
    virtual bool StartRun(const processing::CTriggerSettings* armed, bool remote) = 0;
    // Why the last remote start failed ("" when it gave no reason).
    virtual std::string RemoteErrorText() const = 0;
    virtual bool StopPreTriggerWriter(std::chrono::milliseconds limit) = 0;
    virtual void SetCaptureCapacity(std::uint32_t frames) = 0;
    // The live frame store the frame list shows; null without one.
    virtual CCaptureBuffer* Capture() { return nullptr; }
    // Called on the GUI thread for each frames-available notification.
    // By value: an override keeps the handler.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetFramesAvailable(std::function<void()> /*handler*/) { }
    virtual AcquisitionStatus Status() const { return {}; }
    // The bus statistics of the open net; null without an engine.
    virtual CStatisticsEngine* Statistics() { return nullptr; }
    // The net reported a new bit rate since the last call.
    virtual bool TakeBitrateChanged() { return false; }
    // While a log file is written: a record of the identifier enables.
    virtual void WriteIdFilterRecord(bool /*singleErrorEnabled*/) { }
    // What a log header written now says of the interface (none known: all
    // defaults).
    virtual processing::TriggerInterfaceCopy HeaderInterface() { return {}; }
};

// Profile files and the monitor INI file.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    // Lumora.ini (LumoraLin.ini) in the application-data folder.
    virtual std::string MonitorIniPath() const = 0;
    // Every section with its defaults (an empty path gives them all).
    virtual profiles::MonitorProfile ReadProfile(const std::string& path) = 0;
    // The sections in their order; false when the file could not be written.
    virtual bool WriteProfile(const std::string& path, const profiles::MonitorProfile& profile) = 0;
    // Offers to store unsaved bit-rate configurator changes; false on Cancel.
    virtual bool AskUnsavedBitrateChanges(bool forLoad) = 0;
    // The configurator changed the user's bit rates since they were last
    // stored or saved in a profile.
    virtual void SetBitrateChangesUnsaved(bool /*unsaved*/) { }
    virtual bool BitrateChangesUnsaved() const { return false; }
    // The window the question appears over, and what its two saving buttons
    // run (true when the settings were saved).
    // By value: an override keeps them.
    // NOLINTBEGIN(performance-unnecessary-value-param)
    virtual void SetUnsavedBitrateOwner(QWidget* /*owner*/, std::function<bool()> /*storeSettings*/,
                                        std::function<bool()> /*saveProfile*/)
    { }
    // NOLINTEND(performance-unnecessary-value-param)
};

// What a check of files for the log-file viewer found wrong.
struct DroppedFileProblems {
    bool unsupportedExtension = false;
    bool directory = false;
    bool any() const { return unsupportedExtension || directory; }
};

class LogFileViewer {
public:
    virtual ~LogFileViewer() = default;
    // Log files are shown (log-file viewer mode).
    virtual bool IsShown() const = 0;
    virtual DroppedFileProblems CheckFiles(const std::vector<std::string>& files) const = 0;
    // "Open logfiles" with the queued files (emptied), else with the files
    // the user picks; sortColumn is the command line's, applied once.
    virtual void OpenQueuedFiles(std::vector<std::string>& queuedFiles, std::int32_t sortColumn,
                                 logview::LogViewerHost& window) = 0;
    // Gives the frame list back to the capture buffer and deletes the log-view store.
    virtual void Close() = 0;
    // The viewer with its store and bookmarks; null without one.
    virtual logview::CLogFileViewer* Viewer() { return nullptr; }
};

// The two background conversion queues (main logs and pre-trigger files).
class ConversionQueues {
public:
    virtual ~ConversionQueues() = default;
    virtual bool IsBusy() const = 0;
    virtual bool HasExactlyOnePending() const = 0;
    virtual void Stop(std::chrono::milliseconds limit) = 0;
    // The plug-in whose columns the main logs' texts get from now on; none
    // before it is unloaded (a conversion already running keeps its own).
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetPlugin(std::shared_ptr<const processing::ConversionPlugin> /*plugin*/) { }
};

// The main window's side of remote control, called on the GUI thread.
class RemoteCommandHandler {
public:
    virtual ~RemoteCommandHandler() = default;
    // Executes a numbered remote command; the result selects the answer.
    virtual int OnRemoteCommand(int code, const std::string& text) = 0;
    // The reason the last failed start left.
    virtual std::string RemoteErrorText() const = 0;
};

class RemoteServer {
public:
    virtual ~RemoteServer() = default;
    virtual void SetPort(std::int32_t port) = 0;
    virtual void SetInterface(const std::string& listenAddress) = 0;
    // Listens and hands commands to the handler on window's thread.
    virtual bool Start(QObject* window, RemoteCommandHandler& handler) = 0;
    virtual bool IsRunning() const = 0;
    // A remote command is being executed (no questions are asked then).
    virtual bool IsCommandRunning() const = 0;
    virtual void StopAccept() = 0;
    virtual bool Stop(std::chrono::milliseconds limit) = 0;
};

// What the window shows and stores of the active plug-in.
struct ActivePluginInfo {
    std::string profileName;  // the profile's "Plugin" value: its file or built-in identity
    std::string name;
    std::string version;
    std::string displayName;  // "name (publisher)"
    bool signalView = false;  // it details frames for the signal view
    const void* identity = nullptr;  // another with every activation
};

class PluginHost {
public:
    virtual ~PluginHost() = default;
    // The profile (or monitor INI file) plug-ins read their settings from.
    virtual void SetSettingsFile(const std::string& /*path*/) { }
    // Refuses a name that is a path, with a message.
    virtual void ActivatePluginByName(const std::string& name) = 0;
    // The active plug-in; none without one.
    virtual std::optional<ActivePluginInfo> ActivePluginDetails() const { return std::nullopt; }
    // Unloads the active plug-in. A background conversion still running is
    // aborted once the user agrees; false when the user keeps the plug-in.
    virtual bool UnloadActivePlugin() { return true; }
    // After a profile was written: the active plug-in adds its own section.
    virtual void SaveSettings(const std::string& /*path*/) { }
    // Called on the GUI thread after the active plug-in came, changed or went.
    // By value: an override keeps the handler.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetChangeHandler(std::function<void()> /*handler*/) { }
    // Called on the GUI thread when an activation begins, before the plug-in
    // loads: the window empties the live frames and the opened logs.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetClearHandler(std::function<void()> /*handler*/) { }
    // The active plug-in's details of one frame for the signal view, source
    // 1 (frame list), 2 (static view) or 16 (send list), with the private
    // memory its analysis left with the frame (or null); null when it gives
    // none. Valid until the next call.
    virtual const PluginDetailInfo* SignalDetail(const FrameTimeRecord& /*time*/, const CapturedFrame& /*frame*/,
                                                 const std::uint8_t* /*privateMemory*/, std::int32_t /*source*/)
    {
        return nullptr;
    }
    // The active plug-in as the conversions to text on request call it;
    // null without one.
    virtual const processing::ConversionPlugin* ActiveConversionPlugin() const { return nullptr; }
    // A plug-in for the --convert batch run, loaded with the profile's
    // settings; null when it cannot be used (conversions run without it).
    virtual const processing::ConversionPlugin* LoadConversionPlugin(const std::string& name,
                                                                     const std::string& profile) = 0;
    // Notify (0x80000000, 0) to the active plug-in.
    virtual void NotifyExit() = 0;
    // The main window's frame list, which shows the active plug-in's
    // columns, headings, icons and fixed-pitch cells.
    virtual void AttachFrameList(framelist::CFrameRowCache& /*cache*/, framelist::FrameListModel& /*model*/,
                                 CVirtualListCtrl& /*list*/, QWidget* /*window*/)
    { }
    // The plug-ins page in a dialog of its own; locked while reception runs.
    virtual void ShowPluginsPage(QWidget* /*parent*/, bool /*receptionRunning*/) { }
    // The "Plugins" page of the advanced settings dialog, or none.
    virtual AdvancedPluginsPage* PluginsSettingsPage() { return nullptr; }
};

// The worker that lists the nets that answer in the Net box's drop-down.
class NetEnumeration {
public:
    virtual ~NetEnumeration() = default;
    // A drop-down: starts a scan, or has the running one start over.
    virtual void StartNetEnum(QComboBox* netBox) = 0;
    // Stops the scan at the next net; false when it did not end in time.
    virtual bool WaitForEnd(std::chrono::milliseconds limit) = 0;
};

// Starting another monitor: mode 0 keeps the present mode, 1 CAN, 2 LIN.
class InstanceStarter {
public:
    virtual ~InstanceStarter() = default;
    virtual bool StartNewInstance(QWidget* window, int mode, const std::vector<std::string>& arguments) = 0;
};
